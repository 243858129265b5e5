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

// Ticks is asked just before each call, so a component that an earlier callback disabled or
// destroyed is skipped in the same walk.
template <class F>
void ForEachTicking(const char* what, F call) {
  // Nothing is freed before the cleanup phase and the list only grows meanwhile; what is added during the
  // phase has not started yet, so the count at the start bounds the walk.
  auto& list = W().components;
  const std::size_t n = list.size();
  // Walked by index because a callback may add components, and growth can invalidate iterators.
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i].first;
    if (Ticks(*c)) detail::SafeInvoke(what, c, [&] { call(*c); });
  }
}

void RunStarts() {
  auto& q = W().pendingStarts;
  while (!q.empty()) {
    auto [c, life] = q.front();
    q.pop_front();
    auto l = life.lock();
    // The life token is checked before `c` is touched; the raw pointer may outlive its component.
    if (!l || !l->alive) continue;
    // Cleared before the activity test below, so a component that is skipped there can be queued
    // again.
    WorldAccess::startQueued(*c) = false;
    if (WorldAccess::started(*c)) continue;
    if (!c->enabled() || !c->gameObject()->activeInHierarchy()) continue;  // queued again on the next enable
    // Set before the call, so another queue entry for the same component is skipped by the test
    // above.
    WorldAccess::started(*c) = true;
    detail::SafeInvoke("Start", c, [&] { c->Start(); });
  }
}

// Resumes the waiters registered before this pass: once fixedPass is raised to 8, an entry with
// regPass 7 runs and one with 8 is kept.
void RunFixedWaiters() {
  auto& w = W();
  ++w.fixedPass;
  // Moved out because a resumed routine may register again; such entries gather in the emptied
  // list and are put behind the kept ones.
  auto batch = std::move(w.fixedWaiters);
  w.fixedWaiters.clear();
  std::vector<detail::FixedWaiter> kept;
  for (auto& f : batch) {
    if (f.task->stopped || f.task->finished) continue;
    if (f.regPass < w.fixedPass) detail::ResumeTask(f.task);
    else kept.push_back(f);
  }
  kept.insert(kept.end(), w.fixedWaiters.begin(), w.fixedWaiters.end());
  w.fixedWaiters = std::move(kept);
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
bool RoutineReady(detail::DueEntry& e) {
  auto& w = W();
  using detail::WaitKind;
  // Waits on time, frames or conditions need a later frame than the one they began in, so a wait
  // of 0 seconds still lasts until the next frame. Async and task waits have no such limit.
  bool later = w.frameCount > e.regFrame;
  switch (e.waitOn.kind) {
    case WaitKind::Seconds:
      return later && w.time + kEpsilon >= e.deadline;
    case WaitKind::RealSeconds:
      return later && w.unscaledTime + kEpsilon >= e.deadline;
    case WaitKind::NextFrame:
      return later;
    case WaitKind::Until:
      if (!later) return false;
      try {
        return !e.waitOn.pred || e.waitOn.pred();
      } catch (const std::exception& ex) {
        Log::Error(std::string("Exception in a routine's wait condition: ") + ex.what());
      } catch (...) {
        Log::Error("Exception in a routine's wait condition");
      }
      detail::KillTask(e.task);
      return false;
    case WaitKind::Async:
      return !e.waitOn.op || e.waitOn.op->IsDone();
    case WaitKind::Task: {
      // An expired reference counts as ended, so waiting on a routine that is already gone does
      // not hang.
      auto other = e.waitOn.other.lock();
      return !other || other->finished || other->stopped;
    }
    default:
      return true;
  }
}

void RunInvoke(const std::shared_ptr<detail::DueEntry>& e) {
  auto& w = W();
  Component* c = e->owner;
  if (!e->repeating) e->cancelled = true;  // a one-shot is no longer "invoking" while it runs
  // Looked up by name at call time. An unknown name calls nothing, but a repeating entry is still
  // scheduled again.
  if (const auto* fn = WorldAccess::method(*c, e->method)) {
    auto call = *fn;  // the method may re-register itself
    detail::SafeCall(e->method.c_str(), c, call);
  }
  if (e->repeating && !e->cancelled && c->IsAlive()) {
    // Added to the old deadline, not to the current time, so calls do not drift: due at 1.0 with
    // rate 0.5 and run at 1.01, the next is due at 1.5. The new regFrame limits it to one call a
    // frame.
    e->deadline += e->rate;
    e->regFrame = w.frameCount;
    w.due.push_back(e);
  }
}

// Works on a moved-out batch. What is registered during the pass gathers in w.due and is first
// examined next frame, behind the entries kept here, which preserves the waiting order.
void RunDue() {
  auto& w = W();
  auto batch = std::move(w.due);
  w.due.clear();
  std::vector<std::shared_ptr<detail::DueEntry>> kept;
  using Kind = detail::DueEntry::Kind;
  for (auto& e : batch) {
    if (e->cancelled) continue;
    if (e->kind == Kind::Routine) {
      if (e->task->stopped || e->task->finished) {
        detail::RecycleDueEntry(std::move(e));
        continue;
      }
      if (!detail::FramesAlive(*e->task)) {  // its wait condition may refer to the dead object
        detail::KillTask(e->task);
        detail::RecycleDueEntry(std::move(e));
        continue;
      }
      if (!RoutineReady(*e)) {
        // A wait condition that threw has its task killed inside RoutineReady, so a false result
        // alone is no reason to keep the entry.
        if (!e->task->stopped) kept.push_back(std::move(e));
        continue;
      }
      // The task is taken out first, because the entry may be reused as soon as it is recycled.
      auto task = std::move(e->task);
      detail::RecycleDueEntry(std::move(e));  // the resumed routine's next wait can reuse it
      detail::ResumeTask(task);
      continue;
    }
    auto life = e->life.lock();
    if (!life || !life->alive) {
      e->cancelled = true;
      continue;
    }
    // Delayed calls and destroys follow scaled time, so they stand still at time scale 0.
    bool ready = w.frameCount > e->regFrame && w.time + kEpsilon >= e->deadline;
    if (!ready) {
      kept.push_back(e);
      continue;
    }
    if (e->kind == Kind::Invoke) RunInvoke(e);
    else Destroy(e->target);
  }
  // A routine awaiting another that ended in this pass goes on in this pass too.
  for (bool resumed = true; resumed;) {
    // Each resume restarts the scan, as it may end a routine that an earlier entry awaits: C has
    // ended, so B resumes; if B then finishes, A awaiting B follows. A scan that resumes nothing
    // ends the loop.
    resumed = false;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      auto& e = *it;
      if (e->kind != Kind::Routine || e->waitOn.kind != detail::WaitKind::Task || e->cancelled) continue;
      if (e->task->stopped || e->task->finished || !RoutineReady(*e)) continue;
      // A copy, because `e` refers to the element that the erase removes.
      auto entry = e;
      kept.erase(it);
      detail::ResumeTask(entry->task);
      resumed = true;
      break;
    }
  }
  kept.insert(kept.end(), w.due.begin(), w.due.end());
  w.due = std::move(kept);
  std::erase_if(w.invokes, [](const auto& e) { return e->cancelled; });
}

void RunEndOfFrame() {
  auto& w = W();
  // The list is moved out so that a routine waiting for the end of frame again runs next frame
  // instead of looping in this one.
  auto batch = std::move(w.endOfFrameWaiters);
  w.endOfFrameWaiters.clear();
  for (auto& t : batch) detail::ResumeTask(t);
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
  // Ending routines and objects can run code that creates new ones, so the teardown repeats, at
  // most four times, until no roots or tasks are left. The clears below drop the rest.
  for (int round = 0; round < 4; ++round) {
    // A copy, so the walk holds even if killing a task changes w.tasks.
    auto tasks = w.tasks;
    for (auto& t : tasks) detail::KillTask(t);
    detail::DestroyEverything(false);
    if (w.roots.empty() && w.tasks.empty()) break;
  }
  w.owned.clear();
  w.roots.clear();
  // Raised and not zeroed, so a cached walk from before the reset cannot match the new tree's
  // version.
  ++w.hierarchyVersion;
  w.components.clear();
  w.pendingStarts.clear();
  w.destroyQueue.clear();
  w.tasks.clear();
  w.due.clear();
  w.invokes.clear();
  w.duePool.clear();
  w.fixedWaiters.clear();
  w.endOfFrameWaiters.clear();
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
  // Completed before they are dropped, so a holder is not left waiting for a load that will no
  // longer run.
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
