// The real main scene, headless on the manual clock: questions from the built-in bank judged with sound and
// marks, a time-out at 20 s, and voice-over from a stored bundle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "game/loaders/UITextHolder.h"
#include "game/quiz/QuizScreenFixture.h"
#include "game/quiz/VoicesCtrl.h"
#include "render/Renderer.h"
#include "ui/Layout.h"
#include "content/AutoUpdateFromApiCtrl.h"
#include "scene/MainScene.h"
#include "engine/Preferences.h"
#include "presentation/ArabicTranslatorCtrl.h"

namespace {

using namespace quiz_test;

// This fixture runs the real main scene on the manual clock. A test publishes
// SET_USER_STATS_ATSTART, calls Ask, waits until Typed holds, taps a button and then reads the
// screen, the sound sources and the recorded bus messages. The user stats go out before the first
// question, because the final counts are read from userInGameDetails.
class MainSceneQuiz : public QuizEnv {
 protected:
  void SetUp() override {
    QuizEnv::SetUp();
    // The English bundle is on disk before the scene is built, so the scene's own start-up load
    // can find it without a download.
    WriteFile(dataDir / "VoicesStorage" / "en" / "voices", ReadResource("TestVoices/en/voices"));
    zorvik::RegisterScenes();
    ASSERT_TRUE(engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName));
    // No content service here: the start-up check would put its failure popup over the screens.
    engine::Destroy(engine::FindObjectOfType<zorvik::AutoUpdateFromApiCtrl>());
    recorder = engine::GameObject::Create("BusRecorder")->AddComponent<BusRecorder>();
    quiz = zorvik::QuizMngr::Instance.get();
    ASSERT_NE(quiz, nullptr);
  }
  // The position counts from 0 and the code from 1, so Ask(0) sends code 1, and the question that
  // comes back carries catgryCode "1". Callers read currentAskedQuestion straight after this call,
  // without a frame in between, so they rely on the bus delivering during Publish.
  void Ask(int position) {
    auto q = std::make_shared<zorvik::QuestionRecvFormat>();
    q->categoryID = position;
    q->categoryCode = position + 1;
    rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(zorvik::MSG_ID::SEND_SELECTED_QUESTION_DETAILS, q));
    askedAt = engine::Time::timeAsDouble();
  }
  double askedAt = 0;
  // A missing answer text becomes an empty string instead of being skipped, so the positions here
  // stay the same as in q.answers.
  static std::vector<std::string> Answers(const zorvik::Question& q) {
    std::vector<std::string> out;
    for (auto& a : q.answers) out.push_back(a.answer.value_or(""));
    return out;
  }
  // The first answer flagged correct wins. Its text is dereferenced without a check, so a correct
  // answer must have one; a question with no correct answer gives an empty string.
  static std::string CorrectOf(const zorvik::Question& q) {
    for (auto& a : q.answers)
      if (a.isCorrect) return *a.answer;
    return "";
  }
  static int ButtonWith(const std::string& t) { return QuizScreenTest::ButtonWith(t); }
  // Holds once each answer of the question is shown on a button that is switched on. The first 0.3
  // s after Ask are ruled out whatever the buttons show. ButtonWith is tested for a negative index
  // first, so ButtonOn is not called for a text that has no button yet.
  bool Typed(const zorvik::Question& q) {
    if (engine::Time::timeAsDouble() - askedAt < 0.3) return false;
    for (auto& a : Answers(q))
      if (ButtonWith(a) < 0 || !QuizScreenTest::ButtonOn(ButtonWith(a))) return false;
    return true;
  }
  zorvik::QuizMngr* quiz = nullptr;
  BusRecorder* recorder = nullptr;
  support::SceneDriver driver{1.0 / 60.0};
};

TEST_F(MainSceneQuiz, AsksJudgesTimesOutAndSpeaks) {
  driver.Step(1.3);
  // The built-in bank, its six categories with their default pictures, and the built-in texts.
  auto* loader = zorvik::QuizLoader::Instance.get();
  ASSERT_NE(loader, nullptr);
  ASSERT_EQ(quiz->categoryList.size(), 6u);
  // With the order unshuffled, a category's position is also its index in categoryList. The rest
  // of the test leans on this: Ask(0) is General Knowledge and its counter is in Cell0.
  EXPECT_EQ(quiz->shuffledID, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(quiz->categoryList[0].categoryName.value_or(""), "General Knowledge");
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(support::SceneDriver::Find("QuizCanvas/CategoryProgress/Cell" + std::to_string(i))->activeSelf(), i < 6);
  auto* grid = support::SceneDriver::Find("QuizCanvas/CategoryProgress")->GetComponent<ui::GridLayoutGroup>();
  EXPECT_EQ(grid->cellSize, (ui::Vector2{120, 120})) << "six categories: big cells";
  EXPECT_EQ(grid->spacing, (ui::Vector2{75, 0}));
  auto* texts = zorvik::UITextHolder::Instance.get();
  ASSERT_NE(texts, nullptr);
  // The expected texts come from the resource itself, so rewording them does not break the test.
  // The sizes are asserted first because an index found in allText is then used on textContent.
  const auto table = json::Read<zorvik::UIInterfaceText>(ReadResource("Quiz/UIText.json"));
  ASSERT_EQ(table.textContent.size(), texts->allText.size()) << "one built-in entry per slot";
  const int turn = texts->IndexOf("yourTurnText");
  ASSERT_GE(turn, 0);
  EXPECT_EQ(texts->GetUITextByIndentifier("yourTurnText"), table.textContent[static_cast<std::size_t>(turn)].value_or(""));
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionExplanationPopup/Title"),
            texts->GetUITextByIndentifier("quizExplanationTitleTxt"));

  rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(zorvik::MSG_ID::SET_USER_STATS_ATSTART, std::make_shared<zorvik::User>()));
  ASSERT_EQ(quiz->userInGameDetails->characterCategoryStats.size(), 6u);
  // The stored voice-over bundle is loaded about six seconds after the scene starts.
  ASSERT_TRUE(driver.StepUntil([] { return zorvik::VoicesHolder::Instance.get() != nullptr; }, 8));
  auto* sfx = zorvik::SFXManager::Instance.get();
  auto* voices = zorvik::VoicesCtrl::Instance->audioSource.get();
  ASSERT_EQ(voices, sfx->voicesAudioSource.get()) << "one source for voice-over and its muting";
  EXPECT_TRUE(sfx->bgAudioSource->isPlaying());

  // First question: General Knowledge, answered right.
  Ask(0);
  // This reference is still read at the end of the test, after the second question was asked. The
  // quiz must therefore point to another question then, and not overwrite this one.
  const zorvik::Question& first = *quiz->currentAskedQuestion;
  EXPECT_EQ(first.catgryCode.value_or(""), "1");
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionBox/QuestionText"), first.question.value_or(""));
  EXPECT_EQ(support::SceneDriver::Find("QuizCanvas/QuestionBox/QuestionImage")->GetComponent<ui::Image>()->sprite,
            quiz->categoryList[0].textureDetails.categorySprite);
  // The 10 s bound lies well under the 20 s time-out, so the tap comes while the question is still
  // open.
  ASSERT_TRUE(driver.StepUntil([&] { return Typed(first); }, 10));
  const int right = ButtonWith(CorrectOf(first));
  ASSERT_TRUE(driver.Tap(*QuizScreenTest::Button(right)));
  EXPECT_TRUE(QuizScreenTest::Mark(right, "smallTickImg"));
  EXPECT_EQ(sfx->btnsAudioSource->oneShotCount(), 1);
  EXPECT_GE(voices->oneShotCount(), 1) << "a correct-answer voice";
  ASSERT_TRUE(voices->clip);
  // Clip names in the test bundles start with their language, so the prefix shows that the clip
  // came from the stored English bundle.
  EXPECT_EQ(voices->clip->name.substr(0, 3), "en-");
  // Whether the question has an explanation depends on the bank, so both routes are covered. With
  // one, the popup must be up within 2.1 s and is closed by hand; without one, the turn goes
  // straight on. Both end in the same single message after the next 2.1 s.
  if (first.haveQuestionExplanation) {
    driver.Step(2.1);
    ASSERT_TRUE(support::SceneDriver::IsActive("QuizCanvas/QuestionExplanationPopup"));
    EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionExplanationPopup/QuestExpText"), first.explanation.value_or(""));
    ASSERT_TRUE(driver.Tap("QuizCanvas/QuestionExplanationPopup/CloseButton"));
  }
  driver.Step(2.1);
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(recorder->seen[0].id, zorvik::MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER);
  EXPECT_FALSE(support::SceneDriver::IsActive("QuizCanvas"));
  // The counter is read although QuizCanvas is already inactive; its text is kept while hidden.
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/CategoryProgress/Cell0/questCounterTxt"), "1");

  // Second question: Science, left to time out.
  Ask(1);
  const zorvik::Question& second = *quiz->currentAskedQuestion;
  EXPECT_EQ(second.catgryCode.value_or(""), "2");
  const double asked = engine::Time::timeAsDouble();
  // Nobody taps here, so the flag is set by the time-out. It must have been cleared for this
  // question: if it were still true from the first one, the wait would end at once and the 20 s
  // check below would fail. The bound of 22 s leaves room for a late time-out to be measured.
  ASSERT_TRUE(driver.StepUntil([&] { return quiz->answerBtnPressed; }, 22));
  EXPECT_NEAR(engine::Time::timeAsDouble() - asked, 20.0, 0.5);
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionBox/TimerText"), "00:00");
  EXPECT_TRUE(QuizScreenTest::Mark(ButtonWith(CorrectOf(second)), "smallTickImg"));
  EXPECT_TRUE(engine::Log::Contains("VOICE. Playvoice(): WRONG"));
  // This time nobody closes the explanation, so the longer wait has to cover the popup going away
  // by itself.
  driver.Step(second.haveQuestionExplanation ? 25.5 : 2.5);
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(recorder->seen[1].id, zorvik::MSG_ID::WRONG_ANSWER_DONT_MOVE);
  const auto& user = *quiz->userInGameDetails;
  EXPECT_EQ(user.totalAttemptedQuestions, 2);
  EXPECT_EQ(user.totalCorrectAnswers, 1);
  EXPECT_EQ(user.totalWrongAnswers, 1);
  ASSERT_EQ(user.answersResponseStats.size(), 2u);
  // The stats keep the order in which the questions were asked, with the timed-out one listed like
  // an answered one.
  EXPECT_EQ(user.answersResponseStats[0].questionID, first.id);
  EXPECT_EQ(user.answersResponseStats[1].questionID, second.id);
}

// Writes the quiz screen to a PNG when ZORVIK_QUIZ_PNG names a file (for a look by eye; not a check).
TEST_F(MainSceneQuiz, RenderForALook) {
  const char* out = std::getenv("ZORVIK_QUIZ_PNG");
  if (!out) GTEST_SKIP() << "set ZORVIK_QUIZ_PNG to write the picture";
  driver.Step(1.3);
  rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(zorvik::MSG_ID::SET_USER_STATS_ATSTART, std::make_shared<zorvik::User>()));
  Ask(0);
  ASSERT_TRUE(driver.StepUntil([&] { return Typed(*quiz->currentAskedQuestion); }, 10));
  // Takes the first answer unless that is the correct one, and then the second, which assumes that
  // a question has a single correct answer.
  const int wrong = ButtonWith(quiz->currentAskedQuestion->answers[0].isCorrect ? quiz->currentAskedQuestion->answers[1].answer.value()
                                                                                 : quiz->currentAskedQuestion->answers[0].answer.value());
  driver.Tap(*QuizScreenTest::Button(wrong));
  driver.Step(0.6);
  std::string error;
  const char* size = std::getenv("ZORVIK_QUIZ_PNG_SIZE");  // "WxH", 1920x1080 when unset
  int w = 1920, h = 1080;
  // The numbers are filled from left to right, so "1280x720" sets both, while "1280" alone changes
  // the width and leaves the height at 1080.
  if (size) std::sscanf(size, "%dx%d", &w, &h);
  auto r = render::Renderer::CreateOffscreen(w, h, &error);
  ASSERT_TRUE(r) << error;
  r->Draw();  // takes the screen size
  // One frame between the draws lets the layout follow the new screen size before the picture that
  // is kept.
  driver.Frames(1);
  r->Draw();
  ASSERT_TRUE(r->SavePNG(out, &error)) << error;
}

}  // namespace

// In Arabic the question reads from the right: its first (wide) word is drawn right of its last (narrow) one.
TEST_F(MainSceneQuiz, ArabicQuestionStartsOnTheRight) {
  driver.Step(1.3);
  engine::Preferences::SetString("SelectedLanguagePrefs", "ar");
  ASSERT_TRUE(zorvik::ArabicTranslatorCtrl::Instance);
  // The scene is already running in its start language, so the preference alone is not relied on;
  // the translator is told directly and then given time to work.
  zorvik::ArabicTranslatorCtrl::Instance->SetupAllTexts("ar");
  driver.Step(2.5);
  rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(zorvik::MSG_ID::SET_USER_STATS_ATSTART, std::make_shared<zorvik::User>()));
  Ask(0);
  ASSERT_TRUE(driver.StepUntil([&] { return Typed(*quiz->currentAskedQuestion); }, 10));
  auto* source = support::SceneDriver::Find("QuizCanvas/QuestionBox/QuestionText");
  ASSERT_TRUE(source);
  auto* clone = source->FindChild("QuestionText_ArabicTranslator");
  ASSERT_TRUE(clone && clone->activeInHierarchy());
  // A drawn question could have words of any width, so the text is replaced by a known pair: a
  // first word of 13 letters and a last one of 2. This waits until typing is over, and the 0.3 s
  // after it let the clone take up the new text.
  source->GetComponent<ui::Text>()->text = "الاستراتيجيات في";
  driver.Step(0.3);
  // The clone does the drawing, so the source must be fully transparent or the text would appear
  // twice.
  EXPECT_EQ(source->GetComponent<ui::Text>()->color.a, 0.0f);
  std::string error;
  auto r = render::Renderer::CreateOffscreen(1920, 1080, &error);
  ASSERT_TRUE(r) << error;
  r->Draw();
  driver.Frames(1);
  r->Draw();
  if (const char* out = std::getenv("ZORVIK_QUIZ_PNG")) r->SavePNG(out, &error);
  const ui::Rect box = clone->GetComponent<ui::RectTransform>()->worldRect();
  const int x0 = static_cast<int>(box.x), x1 = static_cast<int>(box.xMax());
  // UI coordinates grow upwards and pixel rows downwards, so top and bottom swap. A box from y 700
  // to yMax 900 covers rows 180 to 380.
  const int y0 = 1080 - static_cast<int>(box.yMax()), y1 = 1080 - static_cast<int>(box.y);
  // The background is sampled 2 px inside the top left corner, which must be free of text.
  const auto bg = r->Pixel(x0 + 2, y0 + 2);
  std::vector<int> ink;  // columns with text in them
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y) {
      const auto p = r->Pixel(x, y);
      // The three channel differences are added up: 70 in each makes 210 and counts as ink, 60 in
      // each makes 180 and does not, which leaves out faint edges. The break enters a column once,
      // so ink stays in rising order.
      if (std::abs(int(p.r) - int(bg.r)) + std::abs(int(p.g) - int(bg.g)) + std::abs(int(p.b) - int(bg.b)) > 200) {
        ink.push_back(x);
        break;
      }
    }
  ASSERT_GT(ink.size(), 20u) << "no text drawn";
  // The widest gap is the blank between the two words; the wide first word lies right of it.
  std::size_t gap = 1;
  // For columns 10, 11, 12, 40, 41 the widest step is 28, so gap becomes 3; the left word spans 12
  // - 10 = 2 and the right one 41 - 40 = 1. The index is that of the first column after the blank.
  for (std::size_t i = 1; i < ink.size(); ++i)
    if (ink[i] - ink[i - 1] > ink[gap] - ink[gap - 1]) gap = i;
  const int left = ink[gap - 1] - ink.front(), right = ink.back() - ink[gap];
  // If the words were laid out from the left, the wide one would be on the left and this would
  // fail. The factor of 2 keeps small differences in glyph width from deciding it.
  EXPECT_GT(right, 2 * left) << "left word " << left << " px, right word " << right << " px";
}
