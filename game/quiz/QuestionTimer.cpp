#include "game/quiz/QuestionTimer.h"

#include <cmath>
#include <cstdio>

#include "game/quiz/QuizMngr.h"

namespace zorvik {

void QuestionTimer::Update() {
  if (questionTimeLeft > 0 && !stopQuestionTimer) {
    stopQuestionTimer = true;
    StartRoutine("WaitQuestionTimeToExpire", WaitQuestionTimeToExpire());
  }
}

void QuestionTimer::Reset_Start_QuestionTimer() {
  stopQuestionTimer = false;
  questionTimeLeft = totalQuestionTime;
}

void QuestionTimer::StopQuestionTimerNow() { StopRoutine("WaitQuestionTimeToExpire"); }

std::string QuestionTimer::Format(float seconds) {
  const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
  const int rest = static_cast<int>(std::floor(std::fmod(seconds, 60.0f)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, rest);
  return buf;
}

engine::Routine QuestionTimer::WaitQuestionTimeToExpire() {
  questionTimeLeft -= 1;
  if (auto* t = questionTimerText.get()) t->text = Format(questionTimeLeft);
  co_await engine::Seconds(1);
  if (questionTimeLeft > 0) {
    stopQuestionTimer = false;
  } else if (auto* quiz = QuizMngr::Instance.get(); quiz && !quiz->answerBtnPressed) {
    quiz->QuestionTimeUp();
  }
}

}  // namespace zorvik
