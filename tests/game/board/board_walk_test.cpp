// Walks on the small board: what each (position, face) does to the own pin and to a remote copy of it.
#include <cmath>

#include "BoardHarness.h"
#include "game/board/BoardPieces.h"
#include "game/loaders/QuizLoader.h"
#include "json/Json.h"

namespace boardtest {
namespace {

using zorvik::MSG_ID;

struct Step {
  int block;
  double t;  // seconds after the tap on the pin
};

struct WalkCase {
  const char* what;
  int start;
  int face;
  std::vector<Step> steps;           // block changes of the pin
  std::vector<std::string> moves;    // PlayerMove texts on bus 42, in order
  double dieFree;                    // seconds after the tap
};

std::vector<Step> Run(int from, int to, double t0, double each) {
  std::vector<Step> out;
  const int dir = to > from ? 1 : -1;
  for (int p = from + dir, k = 1; dir > 0 ? p <= to : p >= to; p += dir, ++k) out.push_back({p, t0 + each * k});
  return out;
}

std::vector<Step> Cat(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Move(int start, int end, bool jump) {
  return "{\"playerID\":1,\"pinID\":0,\"startMoveIndex\":" + std::to_string(start) +
         ",\"endMoveIndex\":" + std::to_string(end) + ",\"isJump\":" + (jump ? "true" : "false") + "}";
}

// Snake head 28->12: the first drop step lands on 28 again (0.1 s), then 27 ... 12.
const std::vector<WalkCase> kCases = {
    {"walk onto a ladder and climb", 1, 3, Cat(Run(1, 4, 0, 0.15), Run(4, 14, 0.45, 0.1)),
     {Move(4, 7, false), Move(14, 24, true)}, 1.45 + 0.5},
    {"walk onto a snake head and drop", 24, 4, Cat(Run(24, 28, 0, 0.15), Run(28, 12, 0.70, 0.1)),
     {Move(28, 32, false), Move(12, -4, true)}, 2.30 + 0.5},
    {"a six on the board walks six", 20, 6, Run(20, 26, 0, 0.15), {Move(26, 32, false)}, 0.90 + 0.5},
    {"a six at home leaves home at once", 0, 6, {{1, 0.0}}, {Move(1, 1, false)}, 0.0},
    {"exact landing on the last block", 26, 4, Run(26, 30, 0, 0.15), {Move(30, 34, false)}, 0.60 + 0.5},
};

void ExpectSteps(const std::vector<Placement>& got, const std::vector<Step>& want, double t0, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].block, want[i].block) << what << " step " << i;
    // Each wait resumes on the first frame past its deadline.
    EXPECT_NEAR(got[i].t - t0, want[i].t, BoardTest::kDt * (i + 3)) << what << " step " << i;
  }
}

TEST_F(BoardTest, OwnAndRemoteWalksFollowTheTable) {
  StartGame(2, 1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SetPosition(1, c.start);
    SetPosition(2, c.start);
    Roll(c.face);
    ASSERT_EQ(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).size(), 1u) << "a fitting face asks a question";
    AnswerCorrect();
    dieFreed.clear();
    const double tap = Now();
    TapOwnPin();
    Run(3.5);
    ExpectSteps(Placements(1), c.steps, tap, c.what);
    std::vector<BusRecord> moves = Bus(MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES);
    ASSERT_EQ(moves.size(), c.moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i].json, c.moves[i]);
    ASSERT_FALSE(dieFreed.empty());
    EXPECT_NEAR(dieFreed.front() - tap, c.dieFree, BoardTest::kDt * (c.steps.size() + 3));
    EXPECT_EQ(dieFreed.size(), 1u) << "the die comes back once, after the pin stopped";
    EXPECT_EQ(game().Record(0)->pinIndex, c.steps.back().block);

    // The same moves, received from another device at the same moments, walk player 2's pin alike.
    const double replay = Now();
    for (const auto& m : moves) {
      while (Now() - replay < m.t - tap - 1e-9) engine::RunFrame(kDt);
      auto pm = json::Read<zorvik::PlayerMove>(m.json);
      pm.playerID = 2;
      cm().ReceivePlayerMovedRequest(json::Write(pm));
    }
    Run(3.0);
    ExpectSteps(Placements(2), c.steps, replay, c.what);
    EXPECT_EQ(game().Record(1)->pinIndex, c.steps.back().block);
    // A finished own game stops the table here.
    if (game().isMyGameOver) break;
    bus.clear();
    for (auto& p : placements) p.clear();
  }
}

struct DecisionCase {
  int start;
  int face;
  bool asks;
  const char* log;
};

TEST_F(BoardTest, DecisionAsksOnlyWhenTheFaceFits) {
  StartGame(1, 1);
  const std::vector<DecisionCase> cases = {
      {24, 6, true, "Got 6 -> Can Ask Question"},                                  // N - 6
      {25, 6, false, "Got 6 -> But Final Position Limit Exceeding So Changing Turn"},  // N - 5
      {28, 2, true, "Dice Rolled First time -> So Roll Again"},
      {28, 3, false, "Roll Dice -> Not the First Turn"},  // overshoot
      {27, 5, false, "Roll Dice -> Not the First Turn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.face));
    SetPosition(1, c.start);
    engine::Log::ClearCaptured();
    bus.clear();
    dieFreed.clear();
    const double tap = Now();
    Roll(c.face);
    EXPECT_TRUE(engine::Log::Contains(c.log));
    EXPECT_EQ(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).size(), c.asks ? 1u : 0u);
    EXPECT_EQ(Bus(MSG_ID::CC_SEND_USER_ANSWERING_A_QUESTION_STATUS).size(), c.asks ? 1u : 0u);
    if (c.asks) {
      AnswerWrong();  // costs the move
      Run(0.6);
    } else {
      Run(1.2);
      ASSERT_EQ(dieFreed.size(), 1u);
      EXPECT_NEAR(dieFreed[0] - tap, 2.1, 0.03) << "a roll without a question frees the die 2.1 s after the tap";
    }
    EXPECT_EQ(game().Record(0)->pinIndex, c.start);
    EXPECT_TRUE(game().canBounceDice);
  }
}

TEST_F(BoardTest, ForcedSixAfterThreeRollsAtHomeAndLeavingHome) {
  StartGame(2, 2);
  EXPECT_TRUE(game().initial) << "player 2 never gets player 1's first-roll branch";
  for (int roll = 1; roll <= 3; ++roll) {
    Roll(5);
    EXPECT_EQ(game().facedice, 5);
    EXPECT_TRUE(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).empty()) << "roll " << roll;
    Run(1.0);
    ASSERT_TRUE(game().canBounceDice);
  }
  Roll(5);
  EXPECT_EQ(game().facedice, 6) << "the fourth roll at home is a six whatever was drawn";
  EXPECT_EQ(game().diceFace->sprite, game().diceImagesList[5]);
  ASSERT_EQ(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).size(), 1u);
  EXPECT_TRUE(engine::Log::Contains("Got 6 on First Turn"));
  AnswerCorrect();
  TapOwnPin();
  EXPECT_EQ(game().Record(1)->pinIndex, 1);
  EXPECT_TRUE(game().canBounceDice) << "leaving home frees the die at once";
  Run(0.05);
  ASSERT_EQ(Placements(2).size(), 1u);
  EXPECT_EQ(Placements(2)[0].block, 1);
  auto moves = Bus(MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].json, "{\"playerID\":2,\"pinID\":1,\"startMoveIndex\":1,\"endMoveIndex\":1,\"isJump\":false}");

  // Home rolls draw only faces 4 to 6.
  SetPosition(2, 0);
  game().firstTurnTime = true;
  int lowest = 6;
  game().randomRange = [&lowest](int lo, int) {
    lowest = std::min(lowest, lo + 1);
    return lo;
  };
  game().DiceRollButtonClick();
  Run(0.5);
  EXPECT_EQ(lowest, 4);
}

TEST_F(BoardTest, PlayerOnesFirstRollWithoutASixAsksNothing) {
  StartGame(1, 1);
  EXPECT_FALSE(game().initial);
  Roll(4);
  EXPECT_TRUE(engine::Log::Contains("Dice Roll -> First Time"));
  EXPECT_TRUE(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).empty());
  EXPECT_TRUE(game().initial);
}

// The die has one owner: nothing frees it while a question is up or a walk runs, and taps move the pin
// only after a correct answer.
TEST_F(BoardTest, DieLockAndEarnedMoves) {
  StartGame(1, 1);
  SetPosition(1, 1);

  // A tap while the question is up does nothing, and neither does a tap after a wrong answer.
  Roll(3);
  ASSERT_EQ(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).size(), 1u);
  TapOwnPin();
  Run(1.0);
  EXPECT_EQ(game().Record(0)->pinIndex, 1);
  EXPECT_FALSE(game().canBounceDice) << "the die stays locked while the question is up";
  AnswerWrong();
  TapOwnPin();
  Run(0.6);
  EXPECT_EQ(game().Record(0)->pinIndex, 1);
  EXPECT_TRUE(game().canBounceDice);

  // A ladder climb (1 -> 4 -> 14): the die is locked from the tap until 0.5 s after the pin stopped,
  // even with extra turn-again steps started on the way.
  bus.clear();
  Roll(3);
  AnswerCorrect();
  dieFreed.clear();
  const double tap = Now();
  TapOwnPin();
  TapOwnPin();  // a second tap is not a second move
  manager().TurnAgain();  // an overlapping step from elsewhere
  Run(3.0);
  EXPECT_EQ(game().Record(0)->pinIndex, 14);
  ASSERT_EQ(dieFreed.size(), 1u);
  EXPECT_NEAR(dieFreed[0] - tap, 1.95, 0.1);
  EXPECT_EQ(Bus(MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES).size(), 2u);

  // A finish test that cannot find the own entry still gives the die back.
  win().winVerifierList.clear();
  Roll(2);
  AnswerCorrect();
  TapOwnPin();
  Run(1.0);
  EXPECT_EQ(game().Record(0)->pinIndex, 16);
  EXPECT_TRUE(game().canBounceDice);

  // No category to draw: the die comes back and no move is allowed.
  zorvik::QuizLoader::Instance->categoryTexturesList.clear();
  bus.clear();
  dieFreed.clear();
  const double roll = Now();
  Roll(2);
  EXPECT_TRUE(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).empty());
  TapOwnPin();
  Run(1.2);
  EXPECT_EQ(game().Record(0)->pinIndex, 16);
  ASSERT_EQ(dieFreed.size(), 1u);
  EXPECT_NEAR(dieFreed[0] - roll, 2.1, 0.03);
}

// A walk that ends before its last step (here stopped, as an exception in a step or its object switched off
// would end it) gives its count back and hands the turn on: the die is free again 0.5 s later.
TEST_F(BoardTest, AWalkEndedEarlyStillFreesTheDie) {
  StartGame(1, 1);
  struct Case {
    const char* what;
    double stopAfter;  // seconds after the tap: 1 -> 4 takes 0.45 s, the climb to 14 another 1.0 s
  };
  for (const Case c : {Case{"during the walk", 0.2}, Case{"during the ladder climb", 0.8}}) {
    SCOPED_TRACE(c.what);
    SetPosition(1, 1);
    Roll(3);
    AnswerCorrect();
    TapOwnPin();
    Run(c.stopAfter);
    ASSERT_EQ(game().localWalksRunning, 1);
    ASSERT_FALSE(game().canBounceDice);
    dieFreed.clear();
    game().StopAllRoutines();
    EXPECT_EQ(game().localWalksRunning, 0);
    Run(0.6);
    ASSERT_EQ(dieFreed.size(), 1u) << "the die comes back";
    EXPECT_TRUE(engine::Log::Contains("Own pin walk ended early; the turn goes on"));
  }
}

// A jump block of neither kind shows no jump walk, yet the jump distance still counts and the die comes back.
TEST_F(BoardTest, JumpOfNoKnownKindMovesWithoutAWalk) {
  StartGame(1, 1);
  auto* jump = game().Block(4)->GetComponent<zorvik::LadderORSnakeHead>();
  ASSERT_NE(jump, nullptr);
  jump->jumpStyle = static_cast<zorvik::JumpType>(2);
  SetPosition(1, 1);
  Roll(3);
  AnswerCorrect();
  dieFreed.clear();
  const double tap = Now();
  TapOwnPin();
  Run(1.5);
  ExpectSteps(Placements(1), boardtest::Run(1, 4, 0, 0.15), tap, "walk onto the jump block");
  EXPECT_EQ(game().Record(0)->pinIndex, 14);
  std::vector<BusRecord> moves = Bus(MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].json, Move(4, 7, false));
  EXPECT_EQ(moves[1].json, Move(14, 24, true));
  ASSERT_EQ(dieFreed.size(), 1u);
  EXPECT_NEAR(dieFreed[0] - tap, 0.45 + 0.5, 0.05);
}

// The walk's log lines, in order: each wanted line must appear after the one before it.
void ExpectLogOrder(const std::vector<std::string>& want) {
  const auto lines = engine::Log::Captured();
  std::size_t at = 0;
  for (const auto& w : want) {
    while (at < lines.size() && lines[at].text != w) ++at;
    ASSERT_LT(at, lines.size()) << "missing or out of order: " << w;
    ++at;
  }
}

TEST_F(BoardTest, WalkLogLinesForAClimbAndARemoteDrop) {
  StartGame(2, 1);
  SetPosition(1, 1);
  Roll(3);
  AnswerCorrect();
  engine::Log::ClearCaptured();
  TapOwnPin();
  Run(2.5);
  ExpectLogOrder({
      "Pin Selected, Now checking if can be moved or not !!!",
      "New Face : 3",
      "Inside Moveplayer() -> isJump : False\tDifference : 0",
      "Is Normal Move -> 1",
      "****************** 1-3 Sending other Clients to move this Pin in their View ******************",
      "Starting Index : 4\tFace ID : 3\t Ending Index : 7",
      "Calling TurnOverWait() From Player -> btnMov() -> 2",
      "************************************************** Jump Needed **************************************************",
      "Inside Moveplayer() -> isJump : True\tDifference : 10",
      "Big Jump to the next targeted block -> 14",
      "Climbing Ladder -> Climb To : 14",
      "Inside VerifyWin() -> 0",
      "Player ID less then verifier List -> 0\tCount : 2",
      "Inside VerifyWin() -> 0",
      "Getting Turn Again",
  });

  // Player 2 drops down the snake head on this device: the move onto 28, then the jump record.
  SetPosition(2, 24);
  engine::Log::ClearCaptured();
  zorvik::PlayerMove move;
  move.playerID = 2;
  move.startMoveIndex = 28;
  cm().ReceivePlayerMovedRequest(json::Write(move));
  Run(0.7);
  move.startMoveIndex = 12;
  move.isJump = true;
  cm().ReceivePlayerMovedRequest(json::Write(move));
  Run(2.0);
  ExpectLogOrder({
      "Inside Game Block Position",
      "------------------------------------ Started Moving Others PIN ------------------------------------",
      "Moving Pin : 1\tFrom Index : 24\tTo Index : 28",
      "Inside Game Block Position",
      "Moving Pin : 1\tFrom Index : 28\tTo Index : 12",
      "Snake Head",
  });
  EXPECT_EQ(game().Record(1)->pinIndex, 12);
  EXPECT_EQ(Placements(2).back().block, 12);
  EXPECT_FALSE(engine::Log::Contains("Jump Needed")) << "a remote pin makes no jump test";
  EXPECT_FALSE(engine::Log::Contains("Inside VerifyWin()")) << "nor a finish test";
}

}  // namespace
TEST_F(BoardTest, RemoteWalksOfOnePinRunOneAfterAnotherInArrivalOrder) {
  StartGame(2, 1);
  SetPosition(2, 24);
  zorvik::PlayerMove move;
  move.playerID = 2;
  move.startMoveIndex = 28;
  const double first = engine::Time::timeAsDouble();
  cm().ReceivePlayerMovedRequest(json::Write(move));
  Run(0.05);  // the jump record arrives while the walk onto 28 is still under way
  move.startMoveIndex = 12;
  move.isJump = true;
  cm().ReceivePlayerMovedRequest(json::Write(move));
  EXPECT_EQ(game().Record(1)->pinIndex, 12) << "the record holds the target at once";
  Run(3.0);

  std::vector<int> blocks;
  for (const auto& p : Placements(2)) blocks.push_back(p.block);
  std::vector<int> expected = {25, 26, 27, 28};
  for (int b = 27; b >= 12; --b) expected.push_back(b);
  EXPECT_EQ(blocks, expected) << "never back and forth";
  const auto placed = Placements(2);
  ASSERT_EQ(placed.size(), expected.size());
  // The drop starts when the walk has ended (4 x 0.15 s): it first stands on 28, then 27 a step later.
  EXPECT_NEAR(placed[3].t - first, 0.60, 0.03);
  EXPECT_NEAR(placed[4].t - first, 0.80, 0.03);
  EXPECT_NEAR(placed.back().t - first, 0.60 + 17 * 0.1, 0.05);
}

}  // namespace boardtest
