// Routines (coroutines owned by components) and delayed calls by name.
#include <algorithm>
#include <exception>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/detail/World.h"

namespace engine {

using detail::W;

namespace detail {

// A missing task counts as stopped, so callers need no null check of their own.
bool RoutineStopped(const RoutineTask* task) { return !task || task->stopped; }

// Only sets the flag, since the failing frame is still executing; ResumeTask sees it once control
// returns and destroys the frames.
void RoutineFailed(RoutineTask* task) {
  if (task) task->stopped = true;
}

static void ClearWait(RoutineTask& t) {
  if (!t.holdsWait) return;
  t.holdsWait = false;
  t.pred = nullptr;
  t.op.reset();
  t.other.reset();
}

static void FinishTask(RoutineTask* t) {
  if (t->finished) return;
  TaskRef hold(t);
  t->finished = true;
  t->stopped = true;
  if (auto top = std::exchange(t->top, {})) top.destroy();  // nested frames die with the frames that await them
  t->current = {};
  ClearWait(*t);
  // Ended tasks leave the list in sweeps, so ending n tasks costs O(n), not O(n^2).
  auto& w = W();
  ++w.tasksFinished;
  if (++w.finishedInTasks * 2 > w.tasks.size()) {
    std::erase_if(w.tasks, [](const TaskRef& r) { return r->finished; });
    w.finishedInTasks = 0;
  }
}

void KillTask(RoutineTask* t) {
  if (!t || t->finished) return;
  t->stopped = true;
  if (!t->running) FinishTask(t);
}

bool FramesAlive(const RoutineTask& t) {
  // The owner's death or deactivation stops its tasks at once (KillRoutinesOf), so only the objects whose
  // member functions the frames are need a look; a routine of its owner's own is a pointer comparison.
  const Life* owner = t.ownerLife.get();
  for (Routine::handle_type h = t.current; h; h = h.promise().parent) {
    const Life* self = h.promise().self.get();
    if (self && self != owner && !self->alive) return false;
  }
  return true;
}

void ResumeTask(RoutineTask* t) {
  if (!t) return;
  if (!t->finished && !t->running && !FramesAlive(*t)) t->stopped = true;
  ResumeLiveTask(t);
}

void ResumeLiveTask(RoutineTask* t) {
  if (t->finished || t->stopped || !t->current) {
    if (t->stopped && !t->running) FinishTask(t);
    return;
  }
  ClearWait(*t);
  t->running = true;
  t->current.resume();
  t->running = false;
  if (t->stopped || (t->top && t->top.done())) FinishTask(t);
}

// The tasks of `c` that have not ended, so stopping one cannot disturb the walk.
template <class Match>
static std::vector<TaskRef> TasksOf(const Component& c, Match match) {
  std::vector<TaskRef> found;
  for (auto& t : W().tasks)
    if (t->owner == &c && !t->finished && match(*t)) found.push_back(t);
  return found;
}

void KillRoutinesOf(const Component& c) {
  for (auto& t : TasksOf(c, [](const RoutineTask&) { return true; })) KillTask(t.get());
}

// The entries are shared with W().due, so the flag is set on the object itself before it leaves
// the invokes list; the pointer in the due list still shows the cancellation.
void CancelInvokesOf(const Component& c) {
  for (auto& e : W().invokes)
    if (e->owner == &c) e->cancelled = true;
  std::erase_if(W().invokes, [](const auto& e) { return e->cancelled; });
}

void SuspendRoutine(RoutineTask* task, std::coroutine_handle<> h, WaitSpec& waitOn) {
  if (!task) return;
  task->current = Routine::handle_type::from_address(h.address());
  if (task->stopped) return;
  World& w = W();
  task->waitKind = waitOn.kind;
  task->regFrame = w.frameCount;
  switch (waitOn.kind) {
    case WaitKind::FixedStep:
      task->regPass = w.fixedPass;
      w.fixedWaiters.emplace_back(task);
      return;
    case WaitKind::EndOfFrame:
      w.endOfFrameWaiters.emplace_back(task);
      return;
    case WaitKind::Seconds:
      task->deadline = w.time + waitOn.seconds;
      break;
    case WaitKind::RealSeconds:
      task->deadline = w.unscaledTime + waitOn.seconds;
      break;
    case WaitKind::Until:
      task->pred = std::move(waitOn.pred);
      task->holdsWait = true;
      break;
    case WaitKind::Async:
      task->op = std::move(waitOn.op);
      task->holdsWait = true;
      break;
    case WaitKind::Task:
      task->other = std::move(waitOn.other);
      task->holdsWait = true;
      break;
    case WaitKind::NextFrame:
      break;
  }
  w.due.push_back(DueEntry{TaskRef(task), {}});
}

}  // namespace detail

void Routine::promise_type::unhandled_exception() {
  std::string who =
      task && task->owner && task->ownerLife && !task->ownerLife->freed ? task->owner->name() : std::string("?");
  std::string name = task && !task->name.empty() ? " '" + task->name + "'" : std::string();
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("Exception in routine" + name + " of '" + who + "': " + e.what());
  } catch (...) {
    Log::Error("Exception in routine" + name + " of '" + who + "'");
  }
  detail::RoutineFailed(task);
}

bool RoutineHandle::IsRunning() const {
  const detail::RoutineTask* t = task_.get();
  return t && !t->finished && !t->stopped;
}

// ---------------- Component: routines ----------------

RoutineHandle Component::StartRoutine(Routine routine) { return StartRoutine(std::string(), std::move(routine)); }

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
  if (!routine.valid()) return {};
  if (!IsAlive() || !gameObject_ || !gameObject_->IsAlive()) {
    Log::Error("Routine" + (name.empty() ? std::string() : " '" + name + "'") +
               " not started: its component was destroyed");
    return {};
  }
  if (!gameObject_->activeInHierarchy()) {
    Log::Error("Routine" + (name.empty() ? std::string() : " '" + name + "'") + " not started: object '" +
               gameObject_->name() + "' is inactive");
    return {};
  }
  detail::TaskRef t(new detail::RoutineTask);
  t->owner = this;
  t->ownerLife = life();
  t->name = std::move(name);
  t->top = routine.release();
  t->top.promise().task = t.get();
  t->current = t->top;
  W().tasks.push_back(t);
  RoutineHandle handle(t);
  detail::ResumeTask(t.get());  // runs up to its first wait
  return handle;
}

void Component::StopRoutine(std::string_view name) {
  auto named = detail::TasksOf(*this, [name](const detail::RoutineTask& t) { return t.name == name; });
  for (auto& t : named) detail::KillTask(t.get());
}

void Component::StopRoutine(const RoutineHandle& handle) {
  detail::RoutineTask* t = handle.task().get();
  if (t && t->owner == this) detail::KillTask(t);
}

void Component::StopAllRoutines() { detail::KillRoutinesOf(*this); }

bool Component::IsRoutineRunning(std::string_view name) const {
  for (auto& t : W().tasks)
    if (t->owner == this && t->name == name && !t->stopped) return true;
  return false;
}

// ---------------- Component: delayed calls ----------------

void Component::RegisterMethod(std::string name, std::function<void()> fn) { methods_[std::move(name)] = std::move(fn); }

// The negative rate means "once" and, unlike 0, logs no warning.
void Component::Invoke(std::string_view method, float delaySeconds) { InvokeRepeating(method, delaySeconds, -1.0f); }

void Component::InvokeRepeating(std::string_view method, float delaySeconds, float repeatRate) {
  if (!IsAlive()) return;
  if (!methods_.contains(method)) {
    Log::Error("Invoke: no method '" + std::string(method) + "' on '" + name() + "'");
    return;
  }
  auto e = std::make_shared<detail::TimedCall>();
  e->kind = detail::TimedCall::Kind::Invoke;
  e->owner = this;
  e->life = life();
  e->method = std::string(method);
  e->regFrame = W().frameCount;
  e->deadline = W().time + std::max(0.0f, delaySeconds);
  e->repeating = repeatRate > 0.0f;
  e->rate = repeatRate;
  if (repeatRate == 0.0f) Log::Warning("InvokeRepeating: rate 0 for '" + e->method + "', called once");
  W().invokes.push_back(e);
  W().due.push_back(detail::DueEntry{{}, std::move(e)});
}

void Component::CancelInvoke(std::string_view method) {
  for (auto& e : W().invokes)
    if (e->owner == this && e->method == method) e->cancelled = true;
  std::erase_if(W().invokes, [](const auto& e) { return e->cancelled; });
}

void Component::CancelInvoke() { detail::CancelInvokesOf(*this); }

bool Component::IsInvoking(std::string_view method) const {
  for (auto& e : W().invokes)
    if (e->owner == this && !e->cancelled && e->method == method) return true;
  return false;
}

bool Component::IsInvoking() const {
  for (auto& e : W().invokes)
    if (e->owner == this && !e->cancelled) return true;
  return false;
}

}  // namespace engine
