#pragma once
// Counts a question's remaining time down in whole seconds, shows it as "mm:ss", and asks the quiz to judge
// a time-out when it reaches zero unanswered.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

namespace zorvik {

class QuestionTimer : public engine::Component {
 public:
  float questionTimeLeft = 20;
  engine::Ref<ui::Text> questionTimerText;
  bool stopQuestionTimer = true;
  float totalQuestionTime = 20;

  void Update() override;
  void Reset_Start_QuestionTimer();
  void StopQuestionTimerNow();
  // "mm:ss" of a time left in seconds.
  static std::string Format(float seconds);

 private:
  engine::Routine WaitQuestionTimeToExpire();
};

}  // namespace zorvik
