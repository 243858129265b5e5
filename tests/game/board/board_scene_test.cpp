// The real main scene, headless on the manual clock, against a live in-process realtime server: a
// one-player game from hosting its room to the leaderboard, driven through taps; where the main scene has no
// quiz, the quiz's part is played by publishing what it would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/Bus.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "render/Renderer.h"
#include "rx/MessageBroker.h"
#include "support/SceneDriver.h"
#include "tests/online/OnlineHarness.h"
#include "ui/EventSystem.h"
#include "ui/Screen.h"
#include "ui/Button.h"


namespace zorvik {
namespace {

struct Heard {
  std::vector<MSG_ID> ids;
  std::shared_ptr<WinPlayerData> gameOver;
};

class BusEar : public engine::Component {
 public:
  Heard* heard = nullptr;
  void Awake() override {
    rx::MessageBroker::Default()
        .Receive<RXMsg>()
        .Subscribe([this](const RXMsg& m) {
          heard->ids.push_back(m.msgID());
          if (auto w = m.data().As<WinPlayerData>()) heard->gameOver = w;
        })
        .AddTo(this);
  }
};

class BoardSceneTest : public onlinetest::OnlineTest {
 protected:
  void BeforeScene() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (std::getenv("ZORVIK_BOARD_ECHO")) engine::Log::SetEcho(true);  // set it to watch the game log
    // ZORVIK_BOARD_WINDOW=1 (with a display, e.g. under Xvfb) draws the game in a real window; the shots
    // below are then read back from it.
    if (std::getenv("ZORVIK_BOARD_WINDOW")) {
      std::string error;
      window = render::Renderer::CreateWindow("zorvik board", 1280, 720, &error);
      ASSERT_TRUE(window) << error;
      window->Install();
    }
  }
  void SetUp() override {
    OnlineTest::SetUp();
    ASSERT_TRUE(QuizMngr::Instance);
    engine::GameObject::Create("BusEar")->AddComponent<BusEar>()->heard = &heard;
    Register("Ann", "ann@example.org");
  }
  void TearDown() override {
    OnlineTest::TearDown();
    window.reset();
    engine::Resources::ClearOverrides();
  }
  // Hosts a room of one and starts it from the waiting room, as a player does.
  void HostAndStart() {
    ASSERT_TRUE(Host("Solo", "1"));
    ASSERT_TRUE(driver.StepUntil([] { return support::SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen/StartGameBtn"); }, 5));
    ASSERT_TRUE(driver.Tap("WaitingRoomCanvas/PlayersListScreen/StartGameBtn"));
    ASSERT_TRUE(driver.StepUntil([] { return support::SceneDriver::IsActive("MyKestoCanvas/Board_Holder/Pins_Player1"); }, 5));
  }

  Game& game() { return *Game::instance.get(); }
  int Position() { return game().pinPlayerData.at(0).pinIndex; }
  int Count(MSG_ID id) { return static_cast<int>(std::count(heard.ids.begin(), heard.ids.end(), id)); }

  // One turn: tap the die, answer, tap the pin when the answer was right, wait for the die.
  void Turn(int face, bool correct) {
    game().randomRange = [face](int lo, int hi) { return hi == 6 ? face - 1 : lo; };
    const int asked = Count(MSG_ID::SEND_SELECTED_QUESTION_DETAILS);
    ASSERT_TRUE(driver.Tap("MyKestoCanvas/SidePanel/DiceButton")) << "the die is covered";
    driver.Step(1.15);
    ASSERT_EQ(Count(MSG_ID::SEND_SELECTED_QUESTION_DETAILS), asked + 1) << "face " << face << " asks";
    const int own = game().manager->player->pl_ID;
    if (!AnswerOnQuizScreen(correct)) {
      QuizMngr::Instance->userInGameDetails->answersResponseStats.push_back(StatisticsAnswer(0, 1, 1, 1, "Cat", correct));
      if (correct) {
        game().EnableHandAnim(own);
        rx::MessageBroker::Default().Publish(RXMsg::Create(nullptr, MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER));
        game().EnableHighLighter(own);
      } else {
        game().DisablePinHighlighter(own);
        rx::MessageBroker::Default().Publish(
            RXMsg::Create(nullptr, MSG_ID::WRONG_ANSWER_DONT_MOVE, Payload("Wrong Answer")));
      }
    }
    if (correct) {
      EXPECT_TRUE(game().pinPlayerData[0].pinToMove->FindChild("highlighter")->activeSelf());
      EXPECT_TRUE(game().pinPlayerData[0].pinToMove->FindChild("handPointer")->activeSelf());
      ASSERT_TRUE(driver.Tap(*game().pinPlayerData[0].pinToMove)) << "the own pin is covered";
    }
    ASSERT_TRUE(driver.StepUntil([this] { return game().canBounceDice || game().isMyGameOver; }, 6.0));
    driver.Frames(2);  // the die button follows the die on the next update
  }

  // Taps the right (or a wrong) answer on the quiz's screen and waits until the quiz closed; false when
  // the main scene has no quiz.
  bool AnswerOnQuizScreen(bool correct) {
    QuizMngr* quiz = QuizMngr::Instance.get();
    if (!quiz) return false;
    auto button = [](int i) { return support::SceneDriver::Find("QuizCanvas/AnswerHolder/" + std::to_string(i)); };
    auto textOf = [&](int i) { return support::SceneDriver::TextOf(*button(i)->FindChild("AnswerText")); };
    std::string want;
    EXPECT_TRUE(driver.StepUntil([&] {
      const auto q = quiz->currentAskedQuestion;
      if (!q || !button(0) || !button(0)->GetComponent<ui::Button>()->enabled()) return false;
      for (const auto& a : q->answers)
        if (a.isCorrect == correct) want = a.answer.value_or("");
      for (int i = 0; i < static_cast<int>(q->answers.size()); ++i)
        if (textOf(i) == want) return button(i)->GetComponent<ui::Button>()->enabled();
      return false;
    }, 10)) << "the question's answers are shown";
    for (int i = 0; i < 4; ++i)
      if (button(i) && textOf(i) == want) {
        EXPECT_TRUE(driver.Tap(*button(i)));
        break;
      }
    EXPECT_TRUE(driver.StepUntil([&] {
      if (support::SceneDriver::IsActive("QuizCanvas/QuestionExplanationPopup"))
        driver.Tap("QuizCanvas/QuestionExplanationPopup/CloseButton");
      return !support::SceneDriver::IsActive("QuizCanvas");
    }, 30)) << "the quiz closes";
    return true;
  }

  Heard heard;
  std::unique_ptr<render::Renderer> window;
};

TEST_F(BoardSceneTest, OnePlayerGameFromSetUpToLeaderboard) {
  EXPECT_FALSE(support::SceneDriver::IsActive("MyKestoCanvas")) << "the board starts switched off";
  HostAndStart();
  driver.Step(0.5);
  EXPECT_TRUE(support::SceneDriver::IsActive("MyKestoCanvas/RulesPanel"));
  ASSERT_TRUE(driver.Tap("MyKestoCanvas/RulesPanel/Panel/CloseBtn"));
  EXPECT_EQ(support::SceneDriver::TextOf("MyKestoCanvas/SidePanel/PlayerNameTxt"), "Ann");

  struct Move {
    int face;
    bool correct;
    int lands;
  };
  const std::vector<Move> moves = {
      {6, true, 1},    // leaves home
      {4, false, 1},   // a wrong answer costs the move
      {3, true, 14},   // 4, then the ladder to 14
      {3, true, 7},    // 17, then the snake head down to 7
      {2, true, 31},   // 9, ladder to 31
      {6, true, 37},  {6, true, 43}, {6, true, 49},
      {2, true, 67},   // 51, ladder to 67
      {5, true, 91},   // 72, ladder to 91
      {6, true, 97},
      {3, true, 100},  // exactly on the last block
  };
  for (std::size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i));
    Turn(moves[i].face, moves[i].correct);
    EXPECT_EQ(Position(), moves[i].lands);
    if (moves[i].lands == 31) {
      const char* out = std::getenv("ZORVIK_BOARD_SHOT");
      std::string error;
      EXPECT_TRUE(render::CaptureScreenToPng(out ? out : ZORVIK_BINARY_DIR "/board-midgame.png", &error)) << error;
      if (const char* panel = std::getenv("ZORVIK_BOARD_PANEL_SHOT")) {
        ASSERT_TRUE(driver.Tap("MyKestoCanvas/SidePanel/PlayersBtn"));
        render::CaptureScreenToPng(panel);
        ASSERT_TRUE(driver.Tap("MyKestoCanvas/AllPlayersPanel/Panel/CloseBtn"));
      }
    }
  }
  // Every move went out on bus 42: a jump gives a second record.
  EXPECT_EQ(Count(MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES), 11 + 5);
  ASSERT_TRUE(heard.gameOver);
  EXPECT_EQ(heard.gameOver->winnnerID, 1);
  EXPECT_GT(heard.gameOver->scores, 0.0f);
  driver.Frames(2);
  EXPECT_EQ(Count(MSG_ID::SEND_ADDED_USER_FINAL_DATA), 1);
  EXPECT_FALSE(support::SceneDriver::IsActive("MyKestoCanvas/SidePanel/DiceButton"));

  // This device is the master and the only player: its own finishing list ends the game.
  ASSERT_TRUE(driver.StepUntil([] { return support::SceneDriver::IsActive("MyKestoCanvas/EndSessionPanel"); }, 5));
  auto* cm = support::SceneDriver::Require("ClientManager").GetComponent<ClientManager>();
  ASSERT_EQ(cm->winPlayerFinishList.playerData.size(), 1u);
  EXPECT_EQ(cm->winPlayerFinishList.playerData[0].playerName, "Ann");
  EXPECT_TRUE(cm->winPlayerFinishList.IsGameSessionEnded);
  EXPECT_TRUE(support::SceneDriver::IsActive("MyKestoCanvas/SidePanel/MyMedal"));
  auto& grid = support::SceneDriver::Require("MyKestoCanvas/EndSessionPanel/Panel/Scroll/LeaderboardGrid");
  ASSERT_EQ(grid.childCount(), 1);
  EXPECT_EQ(support::SceneDriver::TextOf(*grid.GetChild(0)->FindChild("PlayerNameTxt")), "Ann");
  EXPECT_EQ(support::SceneDriver::TextOf(*grid.GetChild(0)->FindChild("PlayerScoreTxt")),
            std::to_string(static_cast<int>(heard.gameOver->scores)));
  EXPECT_TRUE(support::SceneDriver::IsActive("MyKestoCanvas/EndSessionPanel/Panel/QuitBtn"));
  EXPECT_TRUE(support::SceneDriver::IsActive("MyKestoCanvas/EndSessionPanel/Panel/ShareBtn"));
  if (const char* out = std::getenv("ZORVIK_BOARD_END_SHOT")) render::CaptureScreenToPng(out);

  // Back to the start: the room is left and the main scene is built anew, board switched off.
  ASSERT_TRUE(driver.Tap("MyKestoCanvas/EndSessionPanel/Panel/BackBtn"));
  ASSERT_TRUE(driver.StepUntil([] { return engine::Log::Contains("Loading Registration Scene"); }, 6));
  driver.Step(0.3);
  EXPECT_FALSE(client().inRoom()) << "the room was left";
  EXPECT_FALSE(Game::instance) << "the reload rebuilt the board";
  EXPECT_FALSE(support::SceneDriver::IsActive("MyKestoCanvas"));
}

#ifdef BOARD_TEST_HAS_QUIZ
// Category codes 1, 2, 4, 5: each drawn position asks a question of that category's own code, with its
// picture, and the progress cell of that position counts the right answer.
TEST_F(BoardSceneTest, EveryDrawnCategoryAsksItsOwnQuestionWhenCodesHaveGaps) {
  Quiz bank;
  for (int code : {1, 2, 4, 5}) {
    Question q;
    q.id = code;
    q.question = "Question of code " + std::to_string(code);
    q.categoryName = "Category " + std::to_string(code);
    q.typeIndex = code;
    q.catgryCode = std::to_string(code);
    Answer right, wrong;
    right.answer = "Right " + std::to_string(code);
    right.isCorrect = true;
    wrong.answer = "Wrong " + std::to_string(code);
    q.answers = {right, wrong};
    bank.questionList.push_back(q);
  }
  engine::Resources::OverrideText("DefaultData/DefaultQuestions", json::Write(bank, json::Layout::Indented));
  QuizLoader::Instance->StartLoad();
  driver.Step(1.2);
  QuizMngr* quiz = QuizMngr::Instance.get();
  ASSERT_EQ(quiz->categoryList.size(), 4u);
  quiz->SetCatgrySavingDataList();

  HostAndStart();
  driver.Step(0.5);

  const std::vector<std::string> codes = {"1", "2", "4", "5"};
  for (int pick = 0; pick < 4; ++pick) {
    SCOPED_TRACE("pick " + std::to_string(pick));
    // A fixed shuffle (every swap with entry 0) turns 0 1 2 3 into 1 2 3 0; the pick chooses among those.
    quiz->shuffledID = {0, 1, 2, 3};
    game().randomRange = [pick](int lo, int hi) { return hi == 4 ? pick : lo; };
    const int position = std::vector<int>{1, 2, 3, 0}[static_cast<std::size_t>(pick)];
    const int wrongBefore = Count(MSG_ID::WRONG_ANSWER_DONT_MOVE);
    game().SendMessageToAskQuestion();
    ASSERT_TRUE(quiz->currentAskedQuestion);
    EXPECT_EQ(quiz->currentAskedQuestion->catgryCode.value_or(""), codes[static_cast<std::size_t>(position)]);
    EXPECT_EQ(quiz->catIDForCatHolderRef, position);
    EXPECT_TRUE(support::SceneDriver::IsActive("QuizCanvas")) << "the question is shown";
    EXPECT_EQ(Count(MSG_ID::WRONG_ANSWER_DONT_MOVE), wrongBefore) << "not closed at once as wrong";
    EXPECT_EQ(support::SceneDriver::Find("QuizCanvas/QuestionBox/QuestionImage")->GetComponent<ui::Image>()->sprite,
              quiz->categoryList[static_cast<std::size_t>(position)].textureDetails.categorySprite);
    AnswerOnQuizScreen(true);
    EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/CategoryProgress/Cell" + std::to_string(position) +
                                           "/questCounterTxt"),
              "1");
    EXPECT_EQ(quiz->userInGameDetails->characterCategoryStats[static_cast<std::size_t>(position)].categoryCorrectAnsCount, 1);
  }
}
#endif

}  // namespace
}  // namespace zorvik
