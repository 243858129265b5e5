#pragma once
// Game clock. Inside FixedUpdate (and fixed-step routines) time() and deltaTime() read the fixed clock.
namespace engine {

class Time {
 public:
  static float time();                 // scaled game time at the start of this frame (fixed time in fixed steps)
  static float deltaTime();            // scaled delta of this frame (fixedDeltaTime in fixed steps)
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float fixedTime();
  static float fixedDeltaTime();       // 0.02 by default
  static void SetFixedDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);  // negative values are clamped to 0
  static int frameCount();             // frames begun so far; 0 before the first
  static float realtimeSinceStartup(); // wall time since the engine started
  static double timeAsDouble();        // the same clocks at full precision
  static double unscaledTimeAsDouble();
};

}  // namespace engine
