// Streak states for runs of answers, with the draw made known.
#include <gtest/gtest.h>

#include <deque>

#include "game/quiz/PlayerAnswersOngoingStatistics.h"
#include "game/quiz/QuizMngr.h"
#include "game/quiz/QuizTestEnv.h"

namespace {

using namespace zorvik;
using S = AnswersStatOngoingStates;

struct StreakCase {
  std::string name;
  std::string answers;     // 'c' correct, 'w' wrong, 't' time-up (through the quiz's event)
  std::deque<int> draws;   // values the 1..100 draw gives; a draw beyond them fails the test
  std::vector<std::pair<S, int>> raised;
};

class Streaks : public quiz_test::QuizEnv, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(Streaks, Transitions) {
  const StreakCase& c = GetParam();
  std::deque<int> draws = c.draws;
  QuizRandom::SetRangeSource([&](int lo, int hi) {
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 100);
    if (draws.empty()) {
      ADD_FAILURE() << "unexpected draw";
      return lo;
    }
    int v = draws.front();
    draws.pop_front();
    return v;
  });
  auto* stats = engine::GameObject::Create("Streaks")->AddComponent<PlayerAnswersOngoingStatistics>();
  engine::RunFrames(1);  // Start subscribes to the quiz's answer event
  std::vector<std::pair<S, int>> raised;
  PlayerAnswersOngoingStatistics::onAnswerStateChanged.Subscribe(stats, [&](S s, int n) { raised.push_back({s, n}); });
  for (char a : c.answers) {
    if (a == 'c') stats->AddCorrectAnswer();
    if (a == 'w') stats->AddWrongAnswer();
    if (a == 't') QuizMngr::OnSetAnswerState.Raise(false);
  }
  EXPECT_EQ(raised, c.raised);
  EXPECT_TRUE(draws.empty()) << "every planned draw was used";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Streaks,
    ::testing::Values(
        StreakCase{"FourCorrect", "cccc", {}, {{S::CORRECT, 1}, {S::SCORRED_OK, 2}, {S::SCORRED_PERFECT, 3}, {S::SCORRED_PERFECT, 4}}},
        StreakCase{"FourWrong", "wwww", {}, {{S::WRONG, 1}, {S::WRONG, 2}, {S::SCORRED_BADLY, 3}, {S::SCORRED_BADLY, 4}}},
        StreakCase{"WrongThenCorrectHasNoDraw", "wc", {}, {{S::WRONG, 1}, {S::CORRECT, 1}}},
        StreakCase{"ComebackOnDraw50", "wwc", {50}, {{S::WRONG, 1}, {S::WRONG, 2}, {S::CORRECT_AFTER_SEVERAL_WRONG, 1}}},
        StreakCase{"PlainCorrectOnDraw49", "wwc", {49}, {{S::WRONG, 1}, {S::WRONG, 2}, {S::CORRECT, 1}}},
        StreakCase{"RunsReset", "ccwc", {}, {{S::CORRECT, 1}, {S::SCORRED_OK, 2}, {S::WRONG, 1}, {S::CORRECT, 1}}},
        StreakCase{"TimeUpCountsAsWrong", "ctt", {}, {{S::CORRECT, 1}, {S::WRONG, 1}, {S::WRONG, 2}}}),
    [](const ::testing::TestParamInfo<StreakCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A parameterised test's name holds a "/": its data folder must still sit right in the temporary folder and
// go with the test, leaving no empty folder behind.
class QuizEnvCleanup : public quiz_test::QuizEnv, public ::testing::WithParamInterface<int> {};

TEST_P(QuizEnvCleanup, TheDataFolderGoesWithTheTest) {
  const auto made = dataDir;
  ASSERT_TRUE(quiz_test::fs::is_directory(made));
  EXPECT_EQ(made.parent_path(), quiz_test::fs::temp_directory_path());
  const auto top = quiz_test::fs::temp_directory_path() / *made.lexically_relative(quiz_test::fs::temp_directory_path()).begin();
  TearDown();
  EXPECT_FALSE(quiz_test::fs::exists(top)) << top;
  SetUp();  // for the fixture's own tear-down
}

INSTANTIATE_TEST_SUITE_P(Rows, QuizEnvCleanup, ::testing::Values(1, 2));

}  // namespace
