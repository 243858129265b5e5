// The frame loop, its phases, and the clocks.
#include "engine/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Time.h"
#include "engine/detail/World.h"

namespace engine {

using detail::W;
using detail::WorldAccess;

namespace {

constexpr double kEpsilon = 1e-6;  // so 30 frames of 1/60 s reach a 0.5 s deadline, and float delays their frame

// Taken during static initialisation and left alone by Reset, so realtimeSinceStartup runs on
// across resets.
const auto gStartup = std::chrono::steady_clock::now();

// A component gets frame callbacks once started, while enabled and active.
bool Ticks(Component& c) {
  return c.IsAlive() && WorldAccess::started(c) && c.enabled() && c.gameObject()->activeInHierarchy();
}

// The components that tick, in creation order, kept between frames: walking this short list touches each
// component once instead of its liveness, flags and object chain. It is made again whenever the hierarchy
// changed (activation, enabling, creation, destruction) or a component started.
void RebuildTicking() {
  auto& w = W();
  auto& t = w.ticking;
  t.list.clear();
  const auto& list = w.components;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (Ticks(*list[i].first)) t.list.push_back({i, list[i].first});
  t.version = w.hierarchyVersion;
  t.starts = w.starts;
  t.components = list.size();
}

template <class F>
void ForEachTicking(const char* what, F call) {
  auto& w = W();
  // Nothing is freed before the cleanup phase and the list only grows meanwhile; what is added during the
  // phase has not started yet, so the count at the start bounds the walk.
  auto& list = w.components;
  const std::size_t n = list.size();
  auto& t = w.ticking;
  if (t.version != w.hierarchyVersion || t.starts != w.starts || t.components != n) RebuildTicking();
  const auto version = t.version;
  const auto starts = t.starts;
  for (const auto& [i, c] : t.list) {
    detail::SafeInvoke(what, c, [&] { call(*c); });
    if (w.hierarchyVersion != version || w.starts != starts) {
      // The callback changed what ticks: the rest of the walk asks each component, as a fresh walk would.
      for (std::size_t j = i + 1; j < n; ++j) {
        Component* other = list[j].first;
        if (Ticks(*other)) detail::SafeInvoke(what, other, [&] { call(*other); });
      }
      return;
    }
  }
}

void RunStarts() {
  auto& q = W().pendingStarts;
  while (!q.empty()) {
    auto [c, life] = q.front();
    q.pop_front();
    auto l = life.lock();
    if (!l || !l->alive) continue;
    WorldAccess::startQueued(*c) = false;
    if (WorldAccess::started(*c)) continue;
    if (!c->enabled() || !c->gameObject()->activeInHierarchy()) continue;  // queued again on the next enable
    WorldAccess::started(*c) = true;
    ++W().starts;
    detail::SafeInvoke("Start", c, [&] { c->Start(); });
  }
}

// Resumes the tasks of `list` for which `due` holds; the others stay, ahead of those that began waiting
// meanwhile. `spare` is the list's other buffer, kept so that a frame does not allocate.
template <class Due>
void RunWaiters(std::vector<detail::TaskRef>& list, std::vector<detail::TaskRef>& spare, Due due) {
  spare.swap(list);  // waits begun from here on go into the emptied list
  std::size_t kept = 0;
  for (std::size_t i = 0; i < spare.size(); ++i) {
    detail::RoutineTask* t = spare[i].get();
    if (t->stopped || t->finished) continue;
    if (due(*t)) {
      detail::ResumeTask(t);
    } else if (kept != i) {
      spare[kept++] = std::move(spare[i]);
    } else {
      ++kept;
    }
  }
  spare.resize(kept);
  for (auto& t : list) spare.push_back(std::move(t));
  list.clear();
  list.swap(spare);
}

void RunFixedWaiters() {
  auto& w = W();
  ++w.fixedPass;
  const auto pass = w.fixedPass;
  RunWaiters(w.fixedWaiters, w.fixedSpare, [pass](const detail::RoutineTask& t) { return t.regPass < pass; });
}

// Works off the scaled time built up since the last step. With fixedTime 0, time 0.05 and a step
// of 0.02 it runs two steps, up to 0.04, and leaves 0.01 for later frames. The guard ends the loop
// after 100000 steps in one frame.
void RunFixedSteps() {
  auto& w = W();
  int guard = 0;
  while (w.fixedTime + w.fixedDeltaTime <= w.time + kEpsilon && guard++ < 100000) {
    w.fixedTime += w.fixedDeltaTime;
    // While this is set, Time::time and Time::deltaTime report the fixed clock to callbacks, hooks
    // and routines.
    w.inFixedStep = true;
    ForEachTicking("FixedUpdate", [](Component& c) { c.FixedUpdate(); });
    detail::RunHooks(Phase::FixedStep);
    RunFixedWaiters();
    w.inFixedStep = false;
  }
}

// Whether a routine's wait is over; a failing condition stops the routine.
bool RoutineReady(detail::RoutineTask& t) {
  auto& w = W();
  using detail::WaitKind;
  bool later = w.frameCount > t.regFrame;
  switch (t.waitKind) {
    case WaitKind::Seconds:
      return later && w.time + kEpsilon >= t.deadline;
    case WaitKind::RealSeconds:
      return later && w.unscaledTime + kEpsilon >= t.deadline;
    case WaitKind::NextFrame:
      return later;
    case WaitKind::Until: {
      if (!later) return false;
      if (!t.pred) return true;
      auto pred = std::move(t.pred);  // the condition may stop its own routine, which clears the wait
      try {
        bool met = pred();
        if (!t.finished) t.pred = std::move(pred);
        return met;
      } catch (const std::exception& ex) {
        Log::Error(std::string("Exception in a routine's wait condition: ") + ex.what());
      } catch (...) {
        Log::Error("Exception in a routine's wait condition");
      }
      detail::KillTask(&t);
      return false;
    }
    case WaitKind::Async: {
      auto op = t.op;  // as above
      return !op || op->IsDone();
    }
    case WaitKind::Task:
      return !t.other || t.other->finished || t.other->stopped;
    default:
      return true;
  }
}

void RunInvoke(const std::shared_ptr<detail::TimedCall>& e) {
  auto& w = W();
  Component* c = e->owner;
  if (!e->repeating) e->cancelled = true;  // a one-shot is no longer "invoking" while it runs
  if (const auto* fn = WorldAccess::method(*c, e->method)) {
    auto call = *fn;  // the method may re-register itself
    detail::SafeCall(e->method.c_str(), c, call);
  }
  if (e->repeating && !e->cancelled && c->IsAlive()) {
    e->deadline += e->rate;
    e->regFrame = w.frameCount;
    w.due.push_back(detail::DueEntry{{}, e});
  }
}

// One entry of the routine phase; false when it is spent.
bool RunDueEntry(detail::DueEntry& e) {
  auto& w = W();
  if (detail::RoutineTask* t = e.task.get()) {
    if (t->stopped || t->finished) return false;
    if (!detail::FramesAlive(*t)) {  // its wait condition may refer to the dead object
      detail::KillTask(t);
      return false;
    }
    if (!RoutineReady(*t)) return !t->stopped;
    detail::TaskRef run = std::move(e.task);
    // Only a wait condition runs game code between the check above and here.
    if (t->waitKind == detail::WaitKind::Until) detail::ResumeTask(t);
    else detail::ResumeLiveTask(t);
    return false;
  }
  auto& call = *e.call;
  if (call.cancelled) return false;
  auto life = call.life.lock();
  if (!life || !life->alive) {
    call.cancelled = true;
    return false;
  }
  if (w.frameCount <= call.regFrame || w.time + kEpsilon < call.deadline) return true;
  if (call.kind == detail::TimedCall::Kind::Invoke) RunInvoke(e.call);
  else Destroy(call.target);
  return false;
}

void RunDue() {
  auto& w = W();
  auto& batch = w.dueSpare;
  batch.swap(w.due);  // waits begun from here on go into the emptied list
  const auto finishedBefore = w.tasksFinished;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!RunDueEntry(batch[i])) continue;
    if (kept != i) batch[kept] = std::move(batch[i]);
    ++kept;
  }
  batch.resize(kept);
  // A routine awaiting another that ended in this pass goes on in this pass too.
  for (bool resumed = w.tasksFinished != finishedBefore; resumed;) {
    resumed = false;
    for (auto it = batch.begin(); it != batch.end(); ++it) {
      detail::RoutineTask* t = it->task.get();
      if (!t || t->waitKind != detail::WaitKind::Task) continue;
      if (t->stopped || t->finished || !RoutineReady(*t)) continue;
      detail::TaskRef run = std::move(it->task);
      batch.erase(it);
      detail::ResumeTask(t);
      resumed = true;
      break;
    }
  }
  for (auto& e : w.due) batch.push_back(std::move(e));
  w.due.clear();
  w.due.swap(batch);
  std::erase_if(w.invokes, [](const auto& e) { return e->cancelled; });
}

void RunEndOfFrame() {
  auto& w = W();
  RunWaiters(w.endOfFrameWaiters, w.endOfFrameSpare, [](const detail::RoutineTask&) { return true; });
}

void SetPhase(Phase p) { W().phase = static_cast<int>(p); }

}  // namespace

namespace detail {

void RunHooks(Phase p) {
  auto& hooks = W().hooks;
  // Hooks added meanwhile wait for the next run of the phase.
  std::size_t n = hooks.size();
  for (std::size_t i = 0; i < n && i < hooks.size(); ++i) {
    if (hooks[i].phase != p || hooks[i].removed) continue;
    // Copied before the call: a hook that adds another may reallocate the list and with it the
    // function being run.
    auto fn = hooks[i].fn;
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in a frame hook: ") + e.what());
    } catch (...) {
      Log::Error("Exception in a frame hook");
    }
  }
  std::erase_if(hooks, [](const Hook& h) { return h.removed; });
}

}  // namespace detail

HookId AddFrameHook(Phase phase, std::function<void()> fn) {
  auto& w = W();
  w.hooks.push_back({++w.nextHookId, phase, std::move(fn), false});
  return w.nextHookId;
}

void RemoveFrameHook(HookId id) {
  for (auto& h : W().hooks)
    if (h.id == id) h.removed = true;
  // During a frame the hook is only marked, since RunHooks may be walking the list; the erase at
  // the end of RunHooks removes it.
  if (W().phase == 0) std::erase_if(W().hooks, [](const detail::Hook& h) { return h.removed; });
}

int CurrentPhase() { return W().phase; }

void RunFrame(double dt) {
  auto& w = W();
  // A nested frame would run the phases over lists that the outer one is still walking.
  if (w.phase != 0) {
    Log::Error("RunFrame called from inside a frame; ignored");
    return;
  }
  dt = std::max(0.0, dt);
  // Raised before the phases, so a wait registered between frames already counts as a later frame
  // in this one.
  ++w.frameCount;
  w.unscaledDeltaTime = dt;
  w.unscaledTime += dt;
  // With dt 0.1 and time scale 0.5, unscaledTime moves by 0.1 and time by 0.05.
  w.deltaTime = dt * w.timeScale;
  w.time += w.deltaTime;

  SetPhase(Phase::Start);
  RunStarts();
  detail::RunHooks(Phase::Start);
  RunStarts();  // hooks may activate objects

  SetPhase(Phase::FixedStep);
  RunFixedSteps();

  SetPhase(Phase::Input);
  detail::RunHooks(Phase::Input);
  SetPhase(Phase::ServicePump);
  detail::RunHooks(Phase::ServicePump);

  SetPhase(Phase::Update);
  ForEachTicking("Update", [](Component& c) { c.Update(); });
  detail::RunHooks(Phase::Update);

  SetPhase(Phase::Routines);
  RunDue();
  detail::RunHooks(Phase::Routines);

  SetPhase(Phase::LateUpdate);
  ForEachTicking("LateUpdate", [](Component& c) { c.LateUpdate(); });
  detail::RunHooks(Phase::LateUpdate);

  SetPhase(Phase::Layout);
  detail::RunHooks(Phase::Layout);
  SetPhase(Phase::Render);
  detail::RunHooks(Phase::Render);

  SetPhase(Phase::EndOfFrame);
  RunEndOfFrame();
  detail::RunHooks(Phase::EndOfFrame);

  SetPhase(Phase::Cleanup);
  detail::ProcessDestroyQueue();
  detail::SceneLoadTick();
  detail::RunHooks(Phase::Cleanup);
  // Takes what the scene load and the cleanup hooks queued, so it does not linger into the next
  // frame.
  detail::ProcessDestroyQueue();
  w.phase = 0;
}

void RunFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) RunFrame(dt);
}

void RunFor(double seconds, double dt) {
  // A step of zero or less would never bring the clock to the end.
  if (dt <= 0) return;
  double end = W().unscaledTime + seconds - kEpsilon;
  while (W().unscaledTime < end) RunFrame(dt);
}

bool RunUntil(const std::function<bool()>& done, double maxSeconds, double dt) {
  // The clock cannot move here, so the condition is asked once and no frame runs. Otherwise it is
  // asked before the first frame too, and a condition that already holds costs none.
  if (dt <= 0) return done();
  double end = W().unscaledTime + maxSeconds - kEpsilon;
  while (!done()) {
    if (W().unscaledTime >= end) return done();
    RunFrame(dt);
  }
  return true;
}

void RunWallClock(double targetFps) {
  using clock = std::chrono::steady_clock;
  // A target of zero or less gives a zero frame length, so the loop runs without sleeping.
  auto frameLength = std::chrono::duration<double>(targetFps > 0 ? 1.0 / targetFps : 0.0);
  const auto step = std::chrono::duration_cast<clock::duration>(frameLength);
  auto last = clock::now();
  auto deadline = last;  // absolute deadlines, so oversleeping one frame does not slow the next
  while (!W().quit) {
    auto begin = clock::now();
    double dt = std::chrono::duration<double>(begin - last).count();
    last = begin;
    RunFrame(std::min(dt, 1.0 / 3.0));  // a stall must not flood the game with one huge step
    deadline += step;
    auto now = clock::now();
    // A lag of up to one step is made up by shorter sleeps; at 60 fps, more than about 16.7 ms
    // behind moves the deadline to now.
    if (now < deadline) std::this_thread::sleep_until(deadline);
    else if (now - deadline > step) deadline = now;  // fell behind: no burst of frames to catch up
  }
}

void Quit() { W().quit = true; }
bool QuitRequested() { return W().quit; }

void Reset() {
  auto& w = W();
  if (w.phase != 0) {
    Log::Error("Reset called from inside a frame; ignored");
    return;
  }
  for (int round = 0; round < 4; ++round) {
    auto tasks = w.tasks;
    for (auto& t : tasks) detail::KillTask(t.get());
    detail::DestroyEverything(false);
    if (w.roots.empty() && std::ranges::all_of(w.tasks, [](const auto& t) { return t->finished; })) break;
  }
  w.owned.clear();
  w.roots.clear();
  ++w.hierarchyVersion;
  w.components.clear();
  w.ticking = {};
  w.pendingStarts.clear();
  w.destroyQueue.clear();
  w.tasks.clear();
  w.finishedInTasks = 0;
  w.due.clear();
  w.dueSpare.clear();
  w.invokes.clear();
  w.fixedWaiters.clear();
  w.fixedSpare.clear();
  w.endOfFrameWaiters.clear();
  w.endOfFrameSpare.clear();
  w.fixedPass = 0;
  w.buildDepth = 0;
  w.pendingWake.clear();
  w.time = w.deltaTime = w.unscaledTime = w.unscaledDeltaTime = w.fixedTime = 0;
  w.fixedDeltaTime = 0.02;
  w.timeScale = 1.0;
  w.frameCount = 0;
  w.inFixedStep = false;
  w.quit = false;
  w.templates.clear();
  w.scenes.clear();
  w.activeScene = -1;
  w.requestedScene = -1;
  for (auto& op : w.sceneOps) op->Complete();
  w.sceneOps.clear();
}

void Shutdown() {
  // Comes first so that preferences changed while objects are destroyed are saved as well.
  Reset();
  if (Preferences::HasUnsavedChanges()) Preferences::Save();
}

// ---------------- Time ----------------

float Time::time() { return static_cast<float>(W().inFixedStep ? W().fixedTime : W().time); }
double Time::timeAsDouble() { return W().inFixedStep ? W().fixedTime : W().time; }
float Time::deltaTime() { return static_cast<float>(W().inFixedStep ? W().fixedDeltaTime : W().deltaTime); }
float Time::unscaledTime() { return static_cast<float>(W().unscaledTime); }
double Time::unscaledTimeAsDouble() { return W().unscaledTime; }
float Time::unscaledDeltaTime() { return static_cast<float>(W().unscaledDeltaTime); }
float Time::fixedTime() { return static_cast<float>(W().fixedTime); }
float Time::fixedDeltaTime() { return static_cast<float>(W().fixedDeltaTime); }
// The lower bound keeps fixed steps moving forward; with a zero step, RunFixedSteps would spin
// until its guard.
void Time::SetFixedDeltaTime(float seconds) { W().fixedDeltaTime = std::max(0.0001f, seconds); }
float Time::timeScale() { return static_cast<float>(W().timeScale); }
// Negative scales become 0, so scaled time can stop but not run backwards.
void Time::SetTimeScale(float scale) { W().timeScale = std::max(0.0f, scale); }
int Time::frameCount() { return W().frameCount; }
float Time::realtimeSinceStartup() {
  return std::chrono::duration<float>(std::chrono::steady_clock::now() - gStartup).count();
}

}  // namespace engine
