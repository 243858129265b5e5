#pragma once
// The waiting-room countdown. One countdown runs at a time: starting one stops the one before, so joins
// that restart the countdown never leave two of them writing the shared remaining time.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Text.h"

namespace zorvik {

class Timer : public engine::Component {
 public:
  using TimerFinish = engine::Event<>;
  static engine::Ref<Timer> Instance;
  static TimerFinish timerFinished;

  engine::Ref<ui::Text> timerText;
  int _countdownTime = 90;
  bool startTimerAtBeginning = false;
  float remaingTime = 1.0f;
  float _finishCountdown = 6.0f;
  bool _canAddup = true;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void StartTimer(int seconds);
  // Stops the countdown; the remaining time keeps its value and nothing is raised.
  void StopTimer();
  bool IsCounting() const { return IsRoutineRunning("Countdown"); }

 private:
  engine::Routine Countdown(int seconds);
  engine::Routine timerSound();
};

}  // namespace zorvik
