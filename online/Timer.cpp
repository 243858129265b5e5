/*
 * Counts down once per frame in a named routine, writes the whole seconds to the label and raises
 * a shared event at the end. The first instance to wake becomes the shared one, and a later one
 * destroys itself.
 */
#include "online/Timer.h"

#include "engine/Log.h"
#include "engine/Time.h"

namespace zorvik {

engine::Ref<Timer> Timer::Instance;
Timer::TimerFinish Timer::timerFinished;

void Timer::Awake() {
  if (!Instance) {
    Instance = this;
    return;
  }
  if (Instance.get() != this) engine::Destroy(this);
}

void Timer::Start() {
  if (startTimerAtBeginning) StartTimer(_countdownTime);
}

void Timer::OnDestroy() {
  // A duplicate being destroyed must not clear the reference to the surviving timer.
  if (Instance.get() == this) Instance.reset();
}

void Timer::StartTimer(int seconds) {
  StopTimer();
  // A value left at or below zero by a stopped countdown would end the new one at its first step.
  if (remaingTime <= 0) remaingTime = static_cast<float>(seconds);
  StartRoutine("Countdown", Countdown(seconds));
  StartRoutine("timerSound", timerSound());
}

void Timer::StopTimer() {
  StopRoutine("Countdown");
  StopRoutine("timerSound");
}

engine::Routine Timer::Countdown(int seconds) {
  float elapsed = 0;
  for (;;) {
    if (remaingTime <= 0) {
      StopRoutine("timerSound");
      // Set back above zero before the event, so listeners already see the reset value.
      remaingTime = 1.0f;
      timerFinished.Raise();
      co_return;
    }
    elapsed += engine::Time::deltaTime();
    remaingTime = static_cast<float>(seconds) - elapsed;
    if (timerText) timerText->text = std::to_string(static_cast<int>(remaingTime));
    co_await engine::NextFrame();
  }
}

engine::Routine Timer::timerSound() { co_await engine::Seconds(1.0f); }

}  // namespace zorvik
