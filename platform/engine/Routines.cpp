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

// Single place where a task's frames are destroyed. The flags are set and the handle is taken out
// first, because destructors of the routine's locals may call back into StopRoutine; such a call
// then finds the task finished and returns.
static void FinishTask(const std::shared_ptr<RoutineTask>& t) {
  if (t->finished) return;
  t->finished = true;
  t->stopped = true;
  if (auto top = std::exchange(t->top, {})) top.destroy();  // nested frames die with the frames that await them
  t->current = {};
  std::erase(W().tasks, t);
}

// A routine may stop itself, and a coroutine frame must not be destroyed while it executes. A
// running task is therefore only flagged, and ResumeTask finishes it after the body has suspended
// or ended.
void KillTask(const std::shared_ptr<RoutineTask>& t) {
  if (!t || t->finished) return;
  t->stopped = true;
  if (!t->running) FinishTask(t);
}

bool FramesAlive(const RoutineTask& t) {
  auto owner = t.ownerLife.lock();
  if (!owner || !owner->alive) return false;
  // Goes from the innermost frame outwards. If A's routine awaits a routine of B, destroying
  // either object ends the whole task. hasSelf separates a frame that never had an object from one
  // whose object is gone, as both leave the weak_ptr empty.
  for (Routine::handle_type h = t.current; h; h = h.promise().parent) {
    if (!h.promise().hasSelf) continue;
    auto self = h.promise().self.lock();
    if (!self || !self->alive) return false;
  }
  return true;
}

void ResumeTask(const std::shared_ptr<RoutineTask>& t) {
  // Liveness is tested before resuming, since the body would otherwise run on a destroyed object.
  // The task is then treated like a stopped one and finished just below.
  if (t && !t->finished && !t->running && !FramesAlive(*t)) t->stopped = true;
  if (!t || t->finished || t->stopped || !t->current) {
    if (t && t->stopped && !t->running) FinishTask(t);
    return;
  }
  // While this is set, KillTask only flags the task and a nested ResumeTask on it returns without
  // resuming it again.
  t->running = true;
  t->current.resume();
  t->running = false;
  // Only the outermost frame counts as the end, because a nested routine that ends hands control
  // straight to its parent within the same resume(). A task that merely reached its next wait
  // meets neither condition and stays listed.
  if (t->stopped || (t->top && t->top.done())) FinishTask(t);
}

void KillRoutinesOf(const Component& c) {
  // Iterates over a copy: KillTask can erase from W().tasks, which would invalidate the loop. The
  // copied pointers also keep each task object valid during the call.
  auto tasks = W().tasks;
  for (auto& t : tasks)
    if (t->owner == &c) KillTask(t);
}

// The entries are shared with W().due, so the flag is set on the object itself before it leaves
// the invokes list; the pointer in the due list still shows the cancellation.
void CancelInvokesOf(const Component& c) {
  for (auto& e : W().invokes)
    if (e->owner == &c) e->cancelled = true;
  std::erase_if(W().invokes, [](const auto& e) { return e->cancelled; });
}

std::shared_ptr<DueEntry> NewDueEntry() {
  auto& pool = W().duePool;
  // Pooled entries were reset to a default DueEntry when they were recycled, so either way the
  // caller gets blank fields.
  if (pool.empty()) return std::make_shared<DueEntry>();
  auto e = std::move(pool.back());
  pool.pop_back();
  return e;
}

void RecycleDueEntry(std::shared_ptr<DueEntry>&& e) {
  constexpr std::size_t kPoolLimit = 4096;
  auto& pool = W().duePool;
  // Only an entry with no other holder may be reused; one still listed in W().invokes, for
  // example, would change under that list. Beyond 4096 pooled entries the rest are simply
  // released.
  if (!e || e.use_count() != 1 || pool.size() >= kPoolLimit) {
    e.reset();
    return;
  }
  *e = DueEntry{};
  pool.push_back(std::move(e));
}

void SuspendRoutine(RoutineTask* task, std::coroutine_handle<> h, WaitSpec waitOn) {
  if (!task) return;
  // Remembers the innermost suspended frame, which is where ResumeTask continues. Rebuilding the
  // typed handle from the address is valid because Wait::await_suspend accepts only Routine
  // handles.
  task->current = Routine::handle_type::from_address(h.address());
  // No wait is registered for a routine stopped during its own run; control falls back to
  // ResumeTask, which destroys it.
  if (task->stopped) return;
  auto self = task->shared_from_this();
  World& w = W();
  switch (waitOn.kind) {
    // These two waits have lists of their own and use no DueEntry; the other kinds go through
    // W().due.
    case WaitKind::FixedStep:
      w.fixedWaiters.push_back({self, w.fixedPass});
      return;
    case WaitKind::EndOfFrame:
      w.endOfFrameWaiters.push_back(self);
      return;
    default:
      break;
  }
  auto e = NewDueEntry();
  e->kind = DueEntry::Kind::Routine;
  // The entry shares ownership, so the task object outlives its removal from W().tasks for as long
  // as the wait is queued.
  e->task = std::move(self);
  e->regFrame = w.frameCount;
  // Deadlines are absolute: Seconds(0.5) begun at time 10 gives 10.5. The kind must be read before
  // waitOn is moved away below.
  if (waitOn.kind == WaitKind::Seconds) e->deadline = w.time + waitOn.seconds;
  if (waitOn.kind == WaitKind::RealSeconds) e->deadline = w.unscaledTime + waitOn.seconds;
  e->waitOn = std::move(waitOn);
  w.due.push_back(std::move(e));
}

}  // namespace detail

// Called while the exception is being handled, so the bare throw rethrows it to reach its message.
// Marking the task failed also keeps FinalAwaiter from resuming the parent: an exception in a
// nested routine ends the whole task, and the awaiting routine cannot catch it.
void Routine::promise_type::unhandled_exception() {
  std::string who = task && task->owner && task->ownerLife.lock() ? task->owner->name() : std::string("?");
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
  auto t = task_.lock();
  return t && !t->finished && !t->stopped;
}

// ---------------- Component: routines ----------------

RoutineHandle Component::StartRoutine(Routine routine) { return StartRoutine(std::string(), std::move(routine)); }

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
  // On each early return the routine parameter destroys its frame. The body has not run by then,
  // because a Routine starts suspended.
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
  auto t = std::make_shared<detail::RoutineTask>();
  t->owner = this;
  t->ownerLife = life();
  t->name = std::move(name);
  t->top = routine.release();
  // Must be set before the first resume: waits and nested routines find their task through the
  // promise, and SuspendRoutine ignores a null one.
  t->top.promise().task = t.get();
  t->current = t->top;
  W().tasks.push_back(t);
  // The handle is weak, so a routine that ends during the call below yields a handle that reads as
  // not running.
  RoutineHandle handle(t);
  detail::ResumeTask(t);  // runs up to its first wait
  return handle;
}

void Component::StopRoutine(std::string_view name) {
  auto tasks = W().tasks;
  for (auto& t : tasks)
    if (t->owner == this && t->name == name) detail::KillTask(t);
}

void Component::StopRoutine(const RoutineHandle& handle) {
  auto t = handle.task().lock();
  // A handle to another component's routine is ignored.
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
  auto e = std::make_shared<detail::DueEntry>();
  e->kind = detail::DueEntry::Kind::Invoke;
  e->owner = this;
  e->life = life();
  e->method = std::string(method);
  e->regFrame = W().frameCount;
  // A negative delay counts as 0: at time 12, a delay of -3 gives a deadline of 12.
  e->deadline = W().time + std::max(0.0f, delaySeconds);
  e->repeating = repeatRate > 0.0f;
  e->rate = repeatRate;
  if (repeatRate == 0.0f) Log::Warning("InvokeRepeating: rate 0 for '" + e->method + "', called once");
  // One entry in two lists: invokes serves cancelling and IsInvoking, due serves the timing.
  W().invokes.push_back(e);
  W().due.push_back(std::move(e));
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
