/*
 * Turns each judged answer from the quiz's OnSetAnswerState event into a streak state and raises
 * it with the length of the run. Two counters carry the run, and an answer of one kind sets the
 * other kind's counter to zero.
 */
#include "game/quiz/PlayerAnswersOngoingStatistics.h"

#include "game/quiz/QuizMngr.h"
#include "game/quiz/QuizRandom.h"

namespace zorvik {

engine::Ref<PlayerAnswersOngoingStatistics> PlayerAnswersOngoingStatistics::Instance;
engine::Event<AnswersStatOngoingStates, int> PlayerAnswersOngoingStatistics::onAnswerStateChanged;

const char* ToString(AnswersStatOngoingStates state) {
  switch (state) {
    case AnswersStatOngoingStates::CORRECT: return "CORRECT";
    case AnswersStatOngoingStates::WRONG: return "WRONG";
    case AnswersStatOngoingStates::SCORRED_OK: return "SCORRED_OK";
    case AnswersStatOngoingStates::SCORRED_PERFECT: return "SCORRED_PERFECT";
    case AnswersStatOngoingStates::SCORRED_BADLY: return "SCORRED_BADLY";
    case AnswersStatOngoingStates::CORRECT_AFTER_SEVERAL_WRONG: return "CORRECT_AFTER_SEVERAL_WRONG";
  }
  // Reached only by a value cast from outside the enumeration.
  return "?";
}

void PlayerAnswersOngoingStatistics::Start() {
  // Bound to this component, so the handler goes when it is destroyed.
  QuizMngr::OnSetAnswerState.Subscribe(this, [this](bool isCorrect) { OnAddAnswerState(isCorrect); });
}

void PlayerAnswersOngoingStatistics::OnAddAnswerState(bool isCorrect) {
  if (isCorrect)
    AddCorrectAnswer();
  else
    AddWrongAnswer();
}

void PlayerAnswersOngoingStatistics::AddCorrectAnswer() {
  const int c = ++ongoingCorrectAnswers;
  if (c == 1) {
    // The draw is made only after two or more wrong answers. Wrong, wrong, correct with a draw of
    // 73 announces CORRECT_AFTER_SEVERAL_WRONG; a draw of 20 announces CORRECT.
    const bool comeback = ongoingWrongAnswers >= 2 && QuizRandom::Range(1, 100) >= 50;
    ChangeAnswersState(comeback ? AnswersStatOngoingStates::CORRECT_AFTER_SEVERAL_WRONG : AnswersStatOngoingStates::CORRECT, 1);
  } else if (c == 2) {
    ChangeAnswersState(AnswersStatOngoingStates::SCORRED_OK, 2);
  } else {
    ChangeAnswersState(AnswersStatOngoingStates::SCORRED_PERFECT, c);
  }
  // Cleared last, because the comeback test above still needs the length of the wrong run.
  ongoingWrongAnswers = 0;
}

void PlayerAnswersOngoingStatistics::AddWrongAnswer() {
  ongoingCorrectAnswers = 0;
  const int w = ++ongoingWrongAnswers;
  // The second wrong answer in a row is still WRONG with 2; the third becomes SCORRED_BADLY with
  // 3.
  ChangeAnswersState(w > 2 ? AnswersStatOngoingStates::SCORRED_BADLY : AnswersStatOngoingStates::WRONG, w);
}

void PlayerAnswersOngoingStatistics::ChangeAnswersState(AnswersStatOngoingStates newState, int numAnswersInRow) {
  if (onAnswerStateChanged.HasSubscribers()) onAnswerStateChanged.Raise(newState, numAnswersInRow);
}

}  // namespace zorvik
