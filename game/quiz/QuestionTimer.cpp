/*
 * Counts down by restarting a one-second routine: Update starts a step and sets stopQuestionTimer,
 * and the step clears it while time remains. The flag therefore also marks a step in progress.
 */
#include "game/quiz/QuestionTimer.h"

#include <cmath>
#include <cstdio>
#include <string>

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

// 75 gives "01:15". Both parts are rounded down, so 59.9 gives "00:59".
std::string QuestionTimer::Format(float seconds) {
  const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
  const int rest = static_cast<int>(std::floor(std::fmod(seconds, 60.0f)));
  // At least two digits after the sign: a time that overshot zero reads "-01", not "-1".
  auto twoDigits = [](int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", v < 0 ? "-" : "", v < 0 ? -v : v);
    return std::string(buf);
  };
  return twoDigits(minutes) + ":" + twoDigits(rest);
}

engine::Routine QuestionTimer::WaitQuestionTimeToExpire() {
  // The first second is taken off at once: from 20 the display starts at "00:19", and the time-out
  // comes one second after "00:00".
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
