#pragma once
// The frame loop. One frame runs these phases, in this order:
//   1 Start        pending Start callbacks (also those queued during the phase)
//   2 FixedStep    0..n fixed steps; each: FixedUpdate, fixed-step hooks (rx), fixed-step routines
//   3 Input        input and UI events (hooks)
//   4 ServicePump  realtime client, HTTP completions (hooks)
//   5 Update       Update, then hooks (rx every-frame streams)
//   6 Routines     routines and delayed calls due (FIFO by when they began waiting), then hooks
//                  (rx value observers, main-thread dispatcher)
//   7 LateUpdate   LateUpdate, then hooks (tweens)
//   8 Layout       layout and text generation (hooks)
//   9 Render       (hooks)
//  10 EndOfFrame   end-of-frame routines, then hooks
//  11 Cleanup      deferred destroys, then a requested scene load, then hooks
// Hooks run after the engine's own work of their phase, in registration order. They persist across Reset().
#include <cstdint>
#include <functional>

namespace engine {

enum class Phase : int {
  Start = 1,
  FixedStep = 2,
  Input = 3,
  ServicePump = 4,
  Update = 5,
  Routines = 6,
  LateUpdate = 7,
  Layout = 8,
  Render = 9,
  EndOfFrame = 10,
  Cleanup = 11,
};

using HookId = std::uint64_t;
HookId AddFrameHook(Phase phase, std::function<void()> fn);
void RemoveFrameHook(HookId id);

// The phase being run (0 between frames).
int CurrentPhase();

// Manual clock: each frame advances unscaled time by `dt` seconds.
void RunFrame(double dt);
void RunFrames(int frames, double dt = 1.0 / 60.0);
// Runs frames of `dt` until at least `seconds` have passed on the unscaled clock.
void RunFor(double seconds, double dt = 1.0 / 60.0);
// Runs frames until `done()` or `maxSeconds` (unscaled); returns done().
bool RunUntil(const std::function<bool()>& done, double maxSeconds, double dt = 1.0 / 60.0);

// Wall clock: runs until Quit(), sleeping to about `targetFps`; a frame's delta is capped at 1/3 s.
void RunWallClock(double targetFps = 60.0);
void Quit();
bool QuitRequested();

// Destroys every object (kept ones too) and routine, clears pending work, time, registered templates and
// scenes; keeps frame hooks (layers install them once). For tests and shutdown.
void Reset();
// Reset, then saves unsaved preferences.
void Shutdown();

}  // namespace engine
