#pragma once
// Follows the local player's run of correct and wrong answers and announces a streak state per answer.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace zorvik {

enum class AnswersStatOngoingStates : int {
  CORRECT = 0,
  WRONG = 1,
  SCORRED_OK = 2,
  SCORRED_PERFECT = 3,
  SCORRED_BADLY = 4,
  CORRECT_AFTER_SEVERAL_WRONG = 5,
};

const char* ToString(AnswersStatOngoingStates state);

class PlayerAnswersOngoingStatistics : public engine::Component {
 public:
  static engine::Ref<PlayerAnswersOngoingStatistics> Instance;
  // (new state, number of answers in the current run)
  static engine::Event<AnswersStatOngoingStates, int> onAnswerStateChanged;

  int ongoingCorrectAnswers = 0;
  int ongoingWrongAnswers = 0;

  void Awake() override { Instance = this; }
  void Start() override;

  void OnAddAnswerState(bool isCorrect);
  void AddCorrectAnswer();
  void AddWrongAnswer();
  void ChangeAnswersState(AnswersStatOngoingStates newState, int numAnswersInRow);
};

}  // namespace zorvik
