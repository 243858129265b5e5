#pragma once
// The quiz manager: shows a question of the category the board drew, types the answers in random order,
// judges the press or the time-out, records it in the own player record, shows the explanation and closes
// the quiz, telling the board the outcome.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/QuestionRecvFormat.h"
#include "core/User.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/loaders/QuestionBank.h"
#include "media/Texture.h"
#include "media/VideoPlayer.h"
#include "ui/Graphic.h"
#include "ui/Math.h"
#include "ui/Text.h"

namespace zorvik {

class Manager;
class QuestionTimer;

class QuizMngr : public engine::Component {
 public:
  static engine::Ref<QuizMngr> Instance;

  engine::Ref<Manager> managerRef;
  engine::Ref<QuestionTimer> timerRef;
  engine::Ref<engine::GameObject> quizCanvas;
  engine::Ref<engine::GameObject> questionExplanationPopupGO;
  engine::Ref<ui::Text> questTxtBox;
  std::vector<engine::Ref<engine::GameObject>> catgryProgressImages;
  std::vector<engine::Ref<engine::GameObject>> answerBtnList;
  std::vector<engine::Ref<engine::GameObject>> activeAnswerBtns;
  std::shared_ptr<User> userInGameDetails = std::make_shared<User>();
  std::vector<Category> categoryList;
  int randPickedQuestionNum = 0;
  int categoryTopicVisitedIndex = -1;
  std::vector<int> shuffledID;
  // Questions are held by pointers into the bank they came from, which they keep alive.
  std::vector<std::shared_ptr<Question>> currentCategoryQuestionList;
  std::shared_ptr<Question> currentAskedQuestion;
  engine::Ref<ui::Image> questionImage;
  std::shared_ptr<media::Sprite> defaultQuestionSprite;
  std::shared_ptr<media::Sprite> answerbtnNormalSprite, answerbtnHighlightedSprite, wrongAnswerHighlightedSprite,
      correctAnswerHighlightedSprite;
  engine::Ref<engine::GameObject> quizVideoViewer;
  engine::Ref<media::VideoPlayer> _quizMediaPlayer;
  bool isGameOver = false;
  bool answerBtnPressed = false;
  bool resetProgressOnce = true;
  bool isAllProcessDone = false;
  std::chrono::system_clock::time_point gameStartTime, gameEndTime;
  // Raised after every judged answer with whether it was correct.
  static engine::Event<bool> OnSetAnswerState;
  ui::Vector2 gridCellBigSize{120, 120};
  ui::Vector2 gridCellSmallSize{100, 100};
  int catIDForCatHolderRef = 0;
  engine::Ref<engine::GameObject> answerButtonHolder;
  std::vector<engine::Ref<ui::Text>> answersBtnsTextsList;
  int _answerSelectedIndex = -1;
  bool ansResultStatus = false;
  bool explanationPopupClosedManually = false;
  float _delay = 2;
  bool enlargeSprite = false;
  int dummyCategoryId = 0;
  int dummyQuestionID = 0;

  void Awake() override;
  void Start() override;

  // --- asking ---
  void ReceiveSelectedQuestionDetails(const std::shared_ptr<QuestionRecvFormat>& data);
  void SetUserStatsAtStart(const std::shared_ptr<User>& data);
  void SetCatgrySavingDataList();
  void SetProgressCatgryImages();
  void ActivateQuizCanvas(bool on);
  void EnlargeQuestionImage();
  void ShowDummyRandomQuestion();
  void ShuffleRandomAnswerButtons();
  void UpdateUserCatgryData();
  void ShowQuestion(const QuestionRecvFormat& request);
  void EnableDisableAnswerBtns(bool on);
  void ResetShuffledAnswerBtns();

  // --- answering ---
  // The pressed answer button's object, or null for a time-out.
  void SelectAnswer(engine::GameObject* button);
  void QuestionTimeUp();
  void HideQuestionExplanationBtnClick();
  void SetScoreAndSendToClientNetwork(bool correct);
  void CloseAllQuizProcesses();
  void ShowCorrectAnswer();

  // The per-letter typing delay for these answers (0 when they hold no characters).
  static float LetterDelay(const std::vector<Answer>& answers);

 private:
  void ReadAllQuestionsOfCurrentCategoryScanned(int code);
  void CheckQuestionImageVideo();
  engine::Routine AssignAnswers(bool typing);
  // Awaited only, with arguments that live in the awaiting routine.
  engine::Routine TyperText(const engine::Ref<ui::Text>& text, const std::string& value, float delay);
  engine::Routine ShowAnswersWithDelay();
  engine::Routine CheckAnswerTextSize();
  engine::Routine ShowQuestionExplanation();
  engine::Routine ResetButtons_CloseQuizCanvasQuestion();
  void Judge(engine::GameObject* button);
  // Ends the typing and fitting of the question on screen, so they never touch the next one.
  void StopQuestionRoutines();
  // The board's part of the close, through managerRef: the pointing hand and the pin highlight. Skipped when
  // the board is not there (no manager, game or player), e.g. after the room was left mid-question.
  enum class BoardStep { HandAnim, HighlightAfterCorrect, DisableHighlight };
  void TellBoard(BoardStep step);
  std::vector<engine::Ref<ui::Text>> AnswerTexts();
  engine::Ref<ui::Text> fitFirst_;
};

}  // namespace zorvik
