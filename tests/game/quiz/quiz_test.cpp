// One question on the real quiz screen: the frame-by-frame set-up, the judgement, the explanation timings
// and the question timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "content/CheckUpdateVideo.h"
#include "game/quiz/QuizScreenFixture.h"
#include "media/VideoPlayer.h"
#include "media/AudioClip.h"
#include "text/TextLayout.h"
#include "text/Utf8.h"
#include "ui/Layout.h"
#include "ui/Button.h"

namespace {

using namespace quiz_test;
using zorvik::MSG_ID;

// These are the stored answers of question 1 in the fixture's bank, and the tests compare button
// texts against them. No entry is a prefix of another and none is empty, so a partly typed text
// never equals a whole answer. The frame checks depend on that, and the timing figures depend on
// the lengths 5, 5, 7 and 10.
const std::vector<std::string> kPlain = {"Alpha", "Bravo", "Charlie", "Delta Echo"};

// One sample of the four answer buttons. Index i in each vector is the button's position, not the
// answer's place in the bank, because the typed order is random. The time counts from the moment
// the question was asked.
struct Frame {
  double t;
  std::vector<std::string> texts;
  std::vector<bool> enabled, interactable;
};

// Reads the state without stepping the engine, so several snapshots between two frames would be
// equal. The argument is the engine time to count from, and the tests pass the time of asking.
Frame Snapshot(double t0) {
  Frame f{engine::Time::timeAsDouble() - t0, {}, {}, {}};
  for (int i = 0; i < 4; ++i) {
    f.texts.push_back(QuizScreenTest::AnswerText(i));
    auto* b = QuizScreenTest::Button(i)->GetComponent<ui::Button>();
    f.enabled.push_back(b->enabled());
    f.interactable.push_back(b->interactable);
  }
  return f;
}

using QuizTimeline = QuizScreenTest;

TEST_F(QuizTimeline, AnswersStandFittedThenTypeInRandomOrderAtOneFontSize) {
  Ask(1);
  ASSERT_TRUE(support::SceneDriver::IsActive("QuizCanvas"));
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionBox/QuestionText"), "Which one is third?");
  // Expected fitted size: the smallest best-fit size of the full answers in their own rects.
  int expectedSize = 1000;
  // The settings are a local copy, so turning best fit on here leaves the component as the quiz
  // set it. The starting value 1000 only has to exceed any real size. The smallest of the four
  // results wins because one size must fit the longest answer too, and every button is later
  // expected to carry it.
  for (int i = 0; i < 4; ++i) {
    auto* t = Button(i)->FindChild("AnswerText")->GetComponent<ui::Text>();
    auto s = t->GetGenerationSettings(t->rectTransform()->size());
    s.bestFit = true;
    expectedSize = std::min(expectedSize, text::TextLayout::Generate(kPlain[static_cast<std::size_t>(i)], s).effectiveSize);
  }

  // The first snapshot is taken before any frame runs, so index n means the state after n frames.
  // The checks on frames 0, 1 and 2 rely on this numbering. The limit of 600 frames turns typing
  // that never ends into a failed assertion instead of an endless loop.
  std::vector<Frame> frames{Snapshot(askedAt)};
  for (int n = 0; n < 600 && !TypingDone(kPlain); ++n) {
    driver.Frames(1);
    frames.push_back(Snapshot(askedAt));
  }
  ASSERT_TRUE(TypingDone(kPlain));

  // Shown at once, in stored order, for the fitting only (not pressable); emptied at the end of frame 2.
  for (int n : {0, 1}) {
    EXPECT_EQ(frames[static_cast<std::size_t>(n)].texts, kPlain) << "frame " << n;
    EXPECT_EQ(frames[static_cast<std::size_t>(n)].enabled, std::vector<bool>(4, false)) << "frame " << n;
  }
  EXPECT_EQ(frames[2].texts, std::vector<std::string>(4, "")) << "frame 2";
  const double delay = 4.0 / 27.0;  // 4 answers, 27 characters
  EXPECT_FLOAT_EQ(zorvik::QuizMngr::LetterDelay(FixtureBank().questionList[0].answers), static_cast<float>(delay));
  double typingStart = -1, typingEnd = -1;
  // Frames 0 and 1 are left out because they show the whole answers for the fitting. Counting them
  // would put the start of typing at time zero.
  for (std::size_t n = 2; n < frames.size(); ++n) {
    const Frame& f = frames[n];
    const bool anyText = std::any_of(f.texts.begin(), f.texts.end(), [](auto& s) { return !s.empty(); });
    if (typingStart < 0 && anyText) typingStart = f.t;
    if (typingStart < 0) {
      EXPECT_FALSE(anyText) << "empty until 0.25 s, frame " << n;
    }
    // One button at a time, each growing one letter per delay; a button takes presses only with its whole
    // answer in it.
    int typing = 0;
    for (int i = 0; i < 4; ++i) {
      const auto& s = f.texts[static_cast<std::size_t>(i)];
      // A text that is neither empty nor whole belongs to a button in the middle of typing. For
      // example \"Delta\" counts as typing, because only \"Delta Echo\" is in the list.
      const bool whole = std::find(kPlain.begin(), kPlain.end(), s) != kPlain.end();
      if (!s.empty() && !whole) ++typing;
      if (f.enabled[static_cast<std::size_t>(i)]) {
        EXPECT_TRUE(whole) << "pressable while showing \"" << s << "\", t " << f.t;
      }
    }
    EXPECT_LE(typing, 1) << "t " << f.t;
    for (bool b : f.interactable) EXPECT_TRUE(b);
  }
  EXPECT_EQ(frames.back().enabled, std::vector<bool>(4, true));
  typingEnd = frames.back().t;
  // The start is only noticed at the end of a frame, so it may be seen late by up to about one
  // frame. The tolerance of one and a half frames at 60 per second allows for that.
  EXPECT_NEAR(typingStart, 0.25, 1.5 / 60);
  // 27 letters with a wait after all but the last of each answer, then one frame per answer.
  const double minimum = 0.25 + 23 * delay;
  // The waits number 4 + 4 + 6 + 9 = 23, one fewer than the letters of each answer. With a delay
  // of 4/27 s the earliest end is 0.25 + 3.41 = 3.66 s. Each wait can end only on a frame, so the
  // upper bound adds 28 frames, about 0.47 s, and comes to 4.12 s.
  EXPECT_GE(typingEnd, minimum);
  EXPECT_LE(typingEnd, minimum + 28.0 / 60 + 1e-6);

  // Multisets ignore which button holds which answer but still count repeats, so an answer typed
  // twice in place of another would fail.
  std::multiset<std::string> shown(frames.back().texts.begin(), frames.back().texts.end());
  EXPECT_EQ(shown, std::multiset<std::string>(kPlain.begin(), kPlain.end()));
  for (int i = 0; i < 4; ++i) {
    auto* t = Button(i)->FindChild("AnswerText")->GetComponent<ui::Text>();
    EXPECT_EQ(t->fontSize, expectedSize) << "button " << i;
    // Best fit has to be off after the fitting, otherwise each text could choose its own size
    // again and the common font size would be lost.
    EXPECT_FALSE(t->resizeTextForBestFit);
  }
  EXPECT_GE(expectedSize, 20);
  EXPECT_LE(expectedSize, 32);
}

// A quick tap before an answer stands in its button is not a move lost: it is not judged at all; the same
// button, once typed, is.
TEST_F(QuizTimeline, ATapBeforeTheAnswerIsShownIsNotJudged) {
  Ask(1);
  struct Moment {
    const char* name;
    std::function<bool()> reached;
  };
  auto text = [](int i) { return AnswerText(i); };
  // The moments are listed in the order they occur, since each search steps on from where the
  // previous one stopped. In the first and the last one button 0 already reads a whole answer, so
  // a whole text alone does not make a tap count. The last is the narrowest: button 0 is complete
  // while button 3 is still empty.
  const std::vector<Moment> moments = {
      {"first frame, stored-order texts", [] { return true; }},
      {"emptied by the fitting", [&] { return text(0).empty() && engine::Time::timeAsDouble() - askedAt < 0.25; }},
      {"first answer half typed", [&] {
         const std::string t = text(0);
         return !t.empty() && std::find(kPlain.begin(), kPlain.end(), t) == kPlain.end();
       }},
      {"first answers typed, the last one not yet", [&] {
         return std::find(kPlain.begin(), kPlain.end(), text(0)) != kPlain.end() && text(3).empty();
       }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(driver.StepUntil(m.reached, 5));
    const int target = 0;
    driver.Tap(*Button(target));
    EXPECT_FALSE(quiz->answerBtnPressed) << "judged while showing \"" << text(target) << "\"";
    // A judged tap would leave an entry in these statistics, and they are not cleared between the
    // moments. The single entry expected at the end therefore also proves that none of the early
    // taps was counted.
    EXPECT_TRUE(quiz->userInGameDetails->answersResponseStats.empty());
  }
  ASSERT_TRUE(driver.StepUntil([&] { return TypingDone(kPlain); }, 10));
  ASSERT_TRUE(driver.Tap(*Button(ButtonWith("Charlie"))));
  EXPECT_TRUE(quiz->answerBtnPressed);
  ASSERT_EQ(quiz->userInGameDetails->answersResponseStats.size(), 1u);
  EXPECT_TRUE(quiz->userInGameDetails->answersResponseStats[0].isCorrect);
}

TEST_F(QuizTimeline, NullAndEmptyAnswersTypeAtOnceAndTheButtonsComeBack) {
  auto* loader = zorvik::QuizLoader::Instance.get();
  auto& q = loader->quiz->questionList[0];
  // The bank has to be changed before the question is asked. Null and empty texts are mixed, and
  // together they hold no characters, so the letter delay has nothing to divide by and must come
  // out as exactly 0.
  q.answers = {A(nullptr), A(""), A(nullptr, true)};
  EXPECT_EQ(zorvik::QuizMngr::LetterDelay(q.answers), 0.0f);
  Ask(1);
  // One second is well past the 0.25 s at which typing begins, so the three empty answers have had
  // their turn and their buttons must be on again.
  driver.Step(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ButtonOn(i)) << i;
    EXPECT_EQ(AnswerText(i), "") << i;
  }
  EXPECT_FALSE(Button(3)->activeSelf()) << "a fourth button without an answer is switched off";
}

TEST_F(QuizTimeline, ClosingStopsTheQuestionsRoutines) {
  auto* loader = zorvik::QuizLoader::Instance.get();
  // Long answers still typing when the quiz closes must not type into the next question.
  std::string longText(400, 'x');
  // The answers hold 400 + 400 + 1 + 1 = 802 characters, which gives a delay of about 0.005 s,
  // less than one frame. Typing is then held back by the frames themselves, and a 400-letter
  // answer is far from done when the time runs out half a second later.
  loader->quiz->questionList[0].answers = {A(longText.c_str(), true), A(longText.c_str()), A("b"), A("c")};
  Ask(1);
  driver.Step(0.5);
  quiz->QuestionTimeUp();
  driver.Step(2.1);  // closed
  ASSERT_FALSE(support::SceneDriver::IsActive("QuizCanvas"));
  // The extra second gives a routine that survived the close time to write something. Checking the
  // texts straight after the close could miss it.
  driver.Step(1.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(AnswerText(i), "") << i;
  EXPECT_FALSE(quiz->IsRoutineRunning("ShowAnswersWithDelay"));
  EXPECT_FALSE(quiz->IsRoutineRunning("CheckAnswerTextSize"));
}

using QuizStrip = QuizScreenTest;

TEST_F(QuizStrip, FiveCategoriesUseSmallCellsAndTheEnlargedPictureIsResetByTheNextQuestion) {
  auto* grid = support::SceneDriver::Find("QuizCanvas/CategoryProgress")->GetComponent<ui::GridLayoutGroup>();
  EXPECT_EQ(grid->cellSize, (ui::Vector2{100, 100}));
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(support::SceneDriver::Find("QuizCanvas/CategoryProgress/Cell" + std::to_string(i))->activeSelf(), i < 5) << i;
  Ask(1);
  auto* picture = support::SceneDriver::Find("QuizCanvas/QuestionBox/QuestionImage");
  ASSERT_TRUE(driver.Tap(*picture));
  EXPECT_FLOAT_EQ(ui::RectTransform::Of(picture)->localScale.x, 2.0f);
  quiz->CloseAllQuizProcesses();
  Ask(1);
  // The scale and the flag must return together. If only one were reset, the picture's size and
  // the state the quiz remembers for it would disagree in the next question.
  EXPECT_FLOAT_EQ(ui::RectTransform::Of(picture)->localScale.x, 1.0f);
  EXPECT_FALSE(quiz->enlargeSprite);
}

using QuizQuestions = QuizScreenTest;

TEST_F(QuizQuestions, TheCategorysQuestionsTheGeneralFallbackAndNoQuestion) {
  auto named = [](const char* code, const char* text, const char* name) {
    Question q = Q(1, text, {A("Alpha"), A("Bravo"), A("Charlie", true), A("Delta Echo")});
    // A null code clears the optional field, which is a different case from a code that is present
    // but cannot be read as a number.
    if (code) q.catgryCode = code; else q.catgryCode.reset();
    q.categoryName = name;
    return q;
  };
  struct Case {
    const char* name;
    std::vector<Question> bank;
    int position;
    const char* asked;  // nullptr: closed at once as wrong
    bool parseLogged;
  };
  // The position counts within the questions of the asked code, not within the bank. In the second
  // case the code 1 list is \"one\", \"one more\", so position 1 gives \"one more\" although bank
  // entry 1 is \"two\". A leading space in \" 1\" still reads as 1. In the fifth case the walk
  // ends at \"x\" with only \"kept\" collected, so position 1 finds nothing even though \"after\"
  // has the right code. In the last case nothing is collected before \"x\", and the name
  // \"General\" supplies the question.
  const std::vector<Case> cases = {
      {"first of the code", {named("2", "two", "C2"), named(" 1", "one", "C1"), named("1", "one more", "C1")}, 0, "one", false},
      {"position in the code's list", {named("1", "one", "C1"), named("2", "two", "C2"), named("1", "one more", "C1")}, 1, "one more", false},
      {"no code: General by name", {named("2", "two", "C2"), named(nullptr, "general", "General Knowledge")}, 0, "general", false},
      {"name match is case-sensitive", {named("2", "two", "C2"), named("3", "lower", "general")}, 0, nullptr, false},
      {"a bad code stops the walk, earlier ones stay", {named("1", "kept", "C1"), named("x", "bad", "C1"), named("1", "after", "C1")}, 1, nullptr, true},
      {"a bad code first: General by name", {named("x", "bad", "C1"), named("1", "after", "C1"), named("2", "g", "General")}, 0, "g", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorvik::QuizLoader::Instance->quiz->questionList = c.bank;
    quiz->dummyQuestionID = c.position;
    // What the previous case left behind is cleared before asking. An old question would hide a
    // failed selection, and the log search covers everything captured so far, so an earlier parse
    // message would count for this case as well.
    quiz->currentAskedQuestion.reset();
    recorder->seen.clear();
    engine::Log::ClearCaptured();
    Ask(1);
    EXPECT_TRUE(engine::Log::Contains("Extracting questions for ID : 1"));
    EXPECT_EQ(engine::Log::Contains("Something wrong happend in ReadAllQuestionsOfCurrentCategoryScanned() while adding "
                                    "current category Questions category: 1 -> "),
              c.parseLogged);
    EXPECT_FALSE(engine::Log::Contains("Invalid Category ID Scanned"));
    if (c.asked) {
      ASSERT_TRUE(quiz->currentAskedQuestion);
      EXPECT_EQ(quiz->currentAskedQuestion->question.value_or(""), c.asked);
      EXPECT_TRUE(support::SceneDriver::IsActive("QuizCanvas"));
      EXPECT_TRUE(recorder->seen.empty());
      // The canvas has to be closed here, because a later case without a question expects to find
      // it inactive.
      quiz->CloseAllQuizProcesses();
    } else {
      EXPECT_FALSE(quiz->currentAskedQuestion);
      // No frame has run since the question was asked, so the refusal must be published during the
      // request itself, and exactly once.
      ASSERT_EQ(recorder->seen.size(), 1u);
      EXPECT_EQ(recorder->seen[0].id, MSG_ID::WRONG_ANSWER_DONT_MOVE);
      EXPECT_FALSE(support::SceneDriver::IsActive("QuizCanvas"));
    }
  }
}

using QuizMedia = QuizScreenTest;

// A 1 s, 10 fps test pattern that changes every frame, made by tests/platform/media/fixtures/make_fixtures.sh.
const std::string kTinyVideo = ZORVIK_SOURCE_DIR "/tests/platform/media/fixtures/tiny.mp4";

media::VideoPlayer* QuizPlayer() {
  return support::SceneDriver::Find("QuizCanvas/QuestionBox/QuizVideoView/QuizVideoPlayer")->GetComponent<media::VideoPlayer>();
}

TEST_F(QuizMedia, AQuestionVideoPlaysOnTheGameClockAndStandsStillOnceTheQuestionCloses) {
  auto& bank = *zorvik::QuizLoader::Instance->quiz;
  const std::string video = (dataDir / "QuestionsVideos" / "c" / "en" / "0.mp4").string();
  // Copying a file does not create missing folders, so the path has to exist first. It lies inside
  // the test's data folder, which is removed afterwards.
  fs::create_directories(fs::path(video).parent_path());
  fs::copy_file(kTinyVideo, video);
  bank.questionList[0].videoPath = video;
  Ask(1);
  auto* player = QuizPlayer();
  EXPECT_TRUE(engine::Log::Contains("Video Avaialable"));
  EXPECT_TRUE(engine::Log::Contains("Video File : " + video));
  EXPECT_TRUE(engine::Log::Contains("Video File Exists"));
  ASSERT_TRUE(player->isPlaying()) << player->error();
  EXPECT_EQ(player->source(), video);
  EXPECT_TRUE(support::SceneDriver::IsActive("QuizCanvas/QuestionBox/QuizVideoView"));
  // The view shows the player's own frames.
  auto* view = support::SceneDriver::Find("QuizCanvas/QuestionBox/QuizVideoView")->GetComponent<ui::RawImage>();
  // This compares the texture objects, not their pixels, so the view follows each new frame
  // without being assigned again.
  EXPECT_EQ(view->texture, player->texture());
  EXPECT_EQ(player->texture()->width(), 64);

  const auto first = player->texture()->pixels();
  // Half a second at 10 frames per second moves the picture on by about five frames, which the
  // test pattern makes visible. It also leaves the 1 s video unfinished, as the checks after the
  // close need.
  driver.Step(0.5);
  EXPECT_NEAR(player->time(), 0.5, 0.05);
  EXPECT_NE(player->texture()->pixels(), first) << "frames advance with the game clock";
  EXPECT_FALSE(player->hasFinished());

  quiz->CloseAllQuizProcesses();
  ASSERT_FALSE(support::SceneDriver::IsActive("QuizCanvas"));
  const double closedAt = player->time();
  const auto lastFrame = player->texture()->pixels();
  driver.Step(1.0);
  // The time is compared exactly, because a stopped video must not move at all. Had it gone on,
  // 0.5 s plus the second just stepped would have passed the end of the video, and it would count
  // as finished.
  EXPECT_EQ(player->time(), closedAt) << "a closed question's video stands still";
  EXPECT_EQ(player->texture()->pixels(), lastFrame);
  EXPECT_FALSE(player->hasFinished());

  // The next question with the same video starts it from the beginning and plays it to its end.
  Ask(1);
  EXPECT_EQ(QuizPlayer()->time(), 0.0);
  // The 1.2 s exceed the full length of the video but not by much, so the end is reached only if
  // playback really restarted and ran at normal speed.
  driver.Step(1.2);
  EXPECT_TRUE(player->hasFinished());
}

TEST_F(QuizMedia, WithoutAVideoTheQuestionPictureElseTheCategoryPictureShows) {
  auto& bank = *zorvik::QuizLoader::Instance->quiz;
  auto* image = support::SceneDriver::Find("QuizCanvas/QuestionBox/QuestionImage")->GetComponent<ui::Image>();
  bank.questionList[0].videoPath = (dataDir / "missing.mp4").string();
  bank.questionList[0].spritePath = (dataDir / "missing.png").string();
  Ask(1);
  EXPECT_FALSE(QuizPlayer()->isOpen()) << "a missing file is not handed to the player";
  // This message belongs to a video file that was found. Its absence shows that the missing path
  // was turned away before it was handed on.
  EXPECT_FALSE(engine::Log::Contains("Video File : "));
  EXPECT_FALSE(support::SceneDriver::IsActive("QuizCanvas/QuestionBox/QuizVideoView"));
  EXPECT_TRUE(engine::Log::Contains("Video Not Avaialable"));
  EXPECT_EQ(image->sprite, quiz->categoryList[0].textureDetails.categorySprite) << "a missing picture file shows the category";
  quiz->CloseAllQuizProcesses();

  bank.questionList[0].videoPath.reset();
  // The sprite path still names the missing file at this point, so the check also shows that a
  // sprite already held by the question is used in spite of it.
  bank.questionList[0].quest_sprite = media::Sprite::FromTexture(std::make_shared<media::Texture2D>(4, 4));
  Ask(1);
  EXPECT_EQ(image->sprite, bank.questionList[0].quest_sprite);
}

// A video that cannot be decoded, or a quiz without its video component, still leaves the question to be
// answered: its text, its typed answers and a fresh timer.
struct BrokenVideoCase {
  const char* name;
  bool removeComponent;
  const char* logged;
};

// Both bases are needed: the first provides the quiz screen, the second hands each run its case.
class QuizBrokenVideo : public QuizScreenTest, public ::testing::WithParamInterface<BrokenVideoCase> {};

TEST_P(QuizBrokenVideo, TheQuestionStaysPlayable) {
  const BrokenVideoCase& c = GetParam();
  auto& bank = *zorvik::QuizLoader::Instance->quiz;
  auto* image = support::SceneDriver::Find("QuizCanvas/QuestionBox/QuestionImage")->GetComponent<ui::Image>();
  // Only the component that assigns videos is destroyed. The player on the same object stays, so
  // it can still be asked below whether anything was opened.
  if (c.removeComponent)
    engine::Destroy(QuizPlayer()->gameObject()->GetComponent<zorvik::CheckUpdateVideo>());
  const std::string video = (dataDir / "broken.mp4").string();
  // The file exists but holds plain text, so it passes the check for presence and fails only when
  // it is opened. A missing file would take the other path and show a picture instead.
  WriteFile(video, "not really a video");
  bank.questionList[0].videoPath = video;
  const auto before = image->sprite;
  // The timer is put into a stopped, used-up state first. Without this the later checks could pass
  // on values that were there before the question was asked.
  quiz->timerRef->stopQuestionTimer = true;
  quiz->timerRef->questionTimeLeft = 0;
  Ask(1);
  EXPECT_TRUE(engine::Log::Contains(c.logged));
  EXPECT_FALSE(QuizPlayer()->isOpen());
  EXPECT_EQ(image->sprite, before) << "the video was found, so no picture is shown";
  EXPECT_TRUE(support::SceneDriver::IsActive("QuizCanvas"));
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionBox/QuestionText"), "Which one is third?");
  EXPECT_FALSE(quiz->timerRef->stopQuestionTimer);
  // The full 20 s can be compared exactly because no frame has run since the question was asked.
  EXPECT_EQ(quiz->timerRef->questionTimeLeft, 20.0f);
  ASSERT_TRUE(driver.StepUntil([&] { return TypingDone(kPlain); }, 10));
}

// The expected log text for the first case contains the file name written by the test, so the two
// have to be changed together. The case names become part of the test names and must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuizBrokenVideo,
    ::testing::Values(BrokenVideoCase{"Undecodable", false, "broken.mp4: cannot open"},
                      BrokenVideoCase{"NoVideoComponent", true,
                                      "Something wrong happend in CheckQuestionImageVideo() while assign videos: "
                                      "no video player in the quiz"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ judgement

enum class Press { Correct, Wrong, DuplicateFirst, DuplicateSecond, TimeOut };

struct JudgeCase {
  std::string name;
  int code;
  Press press;
  // Ticks are matched by text and not by button, so a text that stands on two buttons is expected
  // to be ticked on both.
  std::vector<std::string> ticked;  // answer texts whose buttons show a tick
  bool crossOnPressed;
  bool correct;
  MSG_ID closeId;
  int sound;  // 0 none, 1 correct clip, 2 wrong clip
};

// Runs one press, or a time-out, through judgement and close for each case in the table below.
class Judgement : public QuizScreenTest, public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(Judgement, MarksStatsSoundAndBusAtClose) {
  const JudgeCase& c = GetParam();
  auto* sfx = zorvik::SFXManager::Instance.get();
  // Clips of different lengths tell which one played.
  sfx->correctAnsSFX = media::AudioClip::FromPcm16(std::vector<std::int16_t>(2205), 1, 22050, "correct");  // 0.1 s
  sfx->wrongAnsSFX = media::AudioClip::FromPcm16(std::vector<std::int16_t>(22050), 1, 22050, "wrong");    // 1 s
  auto* btns = sfx->btnsAudioSource.get();
  int answersSeen = 0;
  bool lastState = false;
  // The handler counts the judgements and keeps the last result, so a press that was judged twice
  // would show up as a count of 2.
  zorvik::QuizMngr::OnSetAnswerState.Subscribe(recorder, [&](bool ok) {
    ++answersSeen;
    lastState = ok;
  });

  Ask(c.code);
  const std::vector<std::string> answers =
      c.code == 1 ? kPlain : std::vector<std::string>{"Same", "Same", "Other", "Another"};
  int pressed = -1;
  {
    ASSERT_TRUE(driver.StepUntil([&] { return TypingDone(answers); }, 10));
    if (c.press == Press::Correct) pressed = ButtonWith("Charlie");
    if (c.press == Press::Wrong) pressed = ButtonWith("Alpha");
    if (c.press == Press::DuplicateFirst || c.press == Press::DuplicateSecond) {
      // The answers stand in random order, so the two equal ones have to be found by their text.
      // They are collected by rising button index, which makes \"first\" the lower button and lets
      // both be tried.
      std::vector<int> same;
      for (int i = 0; i < 4; ++i)
        if (AnswerText(i) == "Same") same.push_back(i);
      ASSERT_EQ(same.size(), 2u);
      pressed = c.press == Press::DuplicateFirst ? same[0] : same[1];
    }
  }
  std::vector<std::string> textsAtPress;
  // The texts are kept from before the press because the expected ticks are worked out from them,
  // and they must describe the buttons as the player saw them.
  for (int i = 0; i < 4; ++i) textsAtPress.push_back(AnswerText(i));
  if (c.press == Press::TimeOut)
    quiz->QuestionTimeUp();
  else
    ASSERT_TRUE(driver.Tap(*Button(pressed)));
  const double judgedAt = engine::Time::timeAsDouble();

  EXPECT_TRUE(quiz->answerBtnPressed);
  EXPECT_EQ(btns->oneShotCount(), c.sound ? 1 : 0);
  for (int i = 0; i < 4; ++i) {
    const bool shouldTick = std::find(c.ticked.begin(), c.ticked.end(), textsAtPress[static_cast<std::size_t>(i)]) != c.ticked.end() &&
                            !textsAtPress[static_cast<std::size_t>(i)].empty();
    EXPECT_EQ(Mark(i, "smallTickImg"), shouldTick) << "tick on button " << i << " (" << textsAtPress[static_cast<std::size_t>(i)] << ")";
    // On a time-out the pressed index stays at -1, which equals no button, so no cross is expected
    // anywhere.
    EXPECT_EQ(Mark(i, "smallCrossImg"), c.crossOnPressed && i == pressed) << "cross on button " << i;
    EXPECT_FALSE(ButtonOn(i)) << "buttons are off after the judgement";
  }
  const auto& user = *quiz->userInGameDetails;
  // Codes start at 1 and the statistics at 0, hence the subtraction. The question id follows the
  // fixture's numbering, so code 2 gives index 1 and id 201.
  const auto& stats = user.characterCategoryStats[static_cast<std::size_t>(c.code - 1)];
  EXPECT_EQ(user.totalAttemptedQuestions, 1);
  EXPECT_EQ(user.totalCorrectAnswers, c.correct ? 1 : 0);
  EXPECT_EQ(user.totalWrongAnswers, c.correct ? 0 : 1);
  EXPECT_EQ(stats.categoryCorrectAnsCount, c.correct ? 1 : 0);
  EXPECT_EQ(stats.categoryWrongAnsCount, c.correct ? 0 : 1);
  ASSERT_EQ(user.answersResponseStats.size(), 1u);
  EXPECT_EQ(user.answersResponseStats[0].isCorrect, c.correct);
  EXPECT_EQ(user.answersResponseStats[0].questIndex, c.code - 1);
  EXPECT_EQ(user.answersResponseStats[0].questionID, c.code * 100 + 1);
  // The scan count rises for right and wrong answers alike, while the counter in the progress cell
  // shows correct answers only.
  EXPECT_EQ(quiz->categoryList[static_cast<std::size_t>(c.code - 1)].categoryScannedCount, 1);
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/CategoryProgress/Cell" + std::to_string(c.code - 1) + "/questCounterTxt"),
            c.correct ? "1" : "0");
  EXPECT_EQ(answersSeen, 1);
  EXPECT_EQ(lastState, c.correct);
  if (!c.correct) {
    EXPECT_EQ(quiz->timerRef->questionTimeLeft, 0.0f);
  }

  driver.Step(0.5);
  // After half a second the 0.1 s clip has ended and the 1 s clip is still playing, so the number
  // of running sounds tells the two apart.
  EXPECT_EQ(btns->oneShotCount(), c.sound == 2 ? 1 : 0) << "the long clip is the wrong-answer one";
  EXPECT_TRUE(recorder->seen.empty());
  // Together with the earlier half second this makes 2.1 s, just past the close two seconds after
  // the judgement. The empty list checked before it shows that the close did not come early.
  driver.Step(1.6);
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(recorder->seen[0].id, c.closeId);
  EXPECT_NEAR(recorder->seen[0].time - judgedAt, 2.0, 0.05);
  if (c.closeId == MSG_ID::WRONG_ANSWER_DONT_MOVE) {
    EXPECT_EQ(recorder->seen[0].text, "Wrong Answer");
  }
  EXPECT_FALSE(support::SceneDriver::IsActive("QuizCanvas"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(Mark(i, "smallTickImg"));
    EXPECT_FALSE(Mark(i, "smallCrossImg"));
    // Each button must be back at its own place with its own letter, for example index 2 with
    // \"C\". The next question starts from this order, and leftover marks would give away or
    // confuse its answers.
    EXPECT_EQ(Button(i)->GetSiblingIndex(), i);
    EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/AnswerHolder/" + std::to_string(i) + "/ImgCircleText"),
              std::string(1, static_cast<char>('A' + i)));
  }
  EXPECT_FALSE(quiz->answerBtnPressed);
  EXPECT_FALSE(quiz->ansResultStatus);
}

// In both duplicate cases a tick is expected on each \"Same\" button and the press still counts as
// wrong, so the pressed button carries a tick and a cross. The time-out has no sound and no cross,
// but it closes with the same message as a wrong answer.
INSTANTIATE_TEST_SUITE_P(
    Quiz, Judgement,
    ::testing::Values(
        JudgeCase{"Correct", 1, Press::Correct, {"Charlie"}, false, true, MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER, 1},
        JudgeCase{"Wrong", 1, Press::Wrong, {"Charlie"}, true, false, MSG_ID::WRONG_ANSWER_DONT_MOVE, 2},
        JudgeCase{"DuplicateTextFirst", 2, Press::DuplicateFirst, {"Same"}, true, false, MSG_ID::WRONG_ANSWER_DONT_MOVE, 2},
        JudgeCase{"DuplicateTextSecond", 2, Press::DuplicateSecond, {"Same"}, true, false, MSG_ID::WRONG_ANSWER_DONT_MOVE, 2},
        JudgeCase{"TimeOut", 1, Press::TimeOut, {"Charlie"}, false, false, MSG_ID::WRONG_ANSWER_DONT_MOVE, 0}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return info.param.name; });

using InvalidRequest = QuizScreenTest;

TEST_F(InvalidRequest, PositionsTheQuizCannotServeCloseAtOnceAsWrong) {
  struct Case {
    int categoryID, code;
    const char* logged;
  } cases[] = {
      {5, 6, "Invalid Category ID Scanned... Scan Valid Image"},   // beyond the statistics
      {-1, 0, "Invalid Category ID Scanned... Scan Valid Image"},  // no such position
  };
  for (const auto& c : cases) {
    recorder->seen.clear();
    engine::Log::ClearCaptured();
    auto q = std::make_shared<zorvik::QuestionRecvFormat>();
    q->categoryID = c.categoryID;
    q->categoryCode = c.code;
    // The request is built by hand so that the position and the code can take values outside the
    // valid range. The reply is expected before any frame runs.
    rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(MSG_ID::SEND_SELECTED_QUESTION_DETAILS, q));
    ASSERT_EQ(recorder->seen.size(), 1u) << c.categoryID;
    EXPECT_EQ(recorder->seen[0].id, MSG_ID::WRONG_ANSWER_DONT_MOVE);
    EXPECT_TRUE(engine::Log::Contains(c.logged));
  }
  // Statistics longer than the category list (the list was rebuilt since): refused, not thrown inside the judgement.
  quiz->categoryList.pop_back();
  recorder->seen.clear();
  // The category list now has four entries and the statistics still five. Code 5 means index 4,
  // which passes the check against the statistics and fails only against the list, so both bounds
  // have to be tested.
  Ask(5);
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_FALSE(support::SceneDriver::IsActive("QuizCanvas"));
  EXPECT_TRUE(quiz->userInGameDetails->answersResponseStats.empty());
  // A payload of another type, or none, changes nothing.
  recorder->seen.clear();
  rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(MSG_ID::SEND_SELECTED_QUESTION_DETAILS, zorvik::Payload("3")));
  rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(MSG_ID::SEND_SELECTED_QUESTION_DETAILS));
  EXPECT_TRUE(recorder->seen.empty());
}

// ------------------------------------------------------------------ explanation timings

struct ExplanationCase {
  // The times in each case are seconds since the judgement, and a negative one means that the
  // event is not expected.
  std::string name;
  int code;
  Press press;
  double closeByHandAt;   // < 0: never
  double popupOn, popupOff;  // < 0: never shown
  double closedAt;
  std::string shown;
};

class Explanation : public QuizScreenTest, public ::testing::WithParamInterface<ExplanationCase> {};

TEST_P(Explanation, PopupAndCloseTimes) {
  const ExplanationCase& c = GetParam();
  double hideAnimAt = -1;
  bool poppingUp = false, grown = false;  // the popup's entry scale was seen growing, then full
  Ask(c.code);
  driver.Step(4);  // typed
  const auto& answers = zorvik::QuizLoader::Instance->quiz->questionList[static_cast<std::size_t>(c.code - 1)].answers;
  std::string target;
  for (const auto& a : answers)
    if (a.isCorrect == (c.press == Press::Correct)) {
      // The first answer whose correctness matches the press is chosen. Its text must not be null,
      // as it is read directly. On a time-out a wrong answer is picked here but never pressed.
      target = *a.answer;
      break;
    }
  if (c.press == Press::TimeOut)
    quiz->QuestionTimeUp();
  else
    ASSERT_TRUE(driver.Tap(*Button(ButtonWith(target))));
  const double t0 = engine::Time::timeAsDouble();
  double on = -1, off = -1, closed = -1;
  std::string shown;
  bool tapped = false;
  // Coarser steps of 0.05 s keep the 30 s run at about 600 frames. They also explain the tolerance
  // of 0.11 s, which is two steps and a little more.
  support::SceneDriver fine(0.05);
  // The loop runs on past the latest expected close at 25 s, so a second close message would still
  // be caught by the count afterwards.
  while (engine::Time::timeAsDouble() - t0 < 30) {
    fine.Frames(1);
    const double t = engine::Time::timeAsDouble() - t0;
    const bool active = support::SceneDriver::IsActive("QuizCanvas/QuestionExplanationPopup");
    if (active && on < 0) {
      on = t;
      shown = support::SceneDriver::TextOf("QuizCanvas/QuestionExplanationPopup/QuestExpText");
    }
    if (!active && on >= 0 && off < 0) off = t;
    // Its pop-down: the scale leaves full again while it is still shown.
    const float scale = ui::RectTransform::Of(&support::SceneDriver::Require("QuizCanvas/QuestionExplanationPopup"))->localScale.x;
    if (active && scale < 1.0f && !grown) poppingUp = true;
    if (active && poppingUp && scale >= 1.0f) grown = true;
    // A scale below full occurs both while the popup grows and while it shrinks. Only after it has
    // been seen small and then full does a smaller scale mark the pop-down. Without that order the
    // entry would be taken for the exit.
    if (active && grown && scale < 1.0f && hideAnimAt < 0) hideAnimAt = engine::Time::timeAsDouble();
    if (!recorder->seen.empty() && closed < 0) closed = t;
    if (c.closeByHandAt >= 0 && !tapped && t >= c.closeByHandAt) {
      ASSERT_TRUE(fine.Tap("QuizCanvas/QuestionExplanationPopup/CloseButton"));
      tapped = true;
    }
  }
  // Times that were never set stay at -1, which matches the -1 in the table, so the same
  // comparison also proves that the popup did not appear.
  EXPECT_NEAR(on, c.popupOn, 0.11);
  EXPECT_NEAR(off, c.popupOff, 0.11);
  EXPECT_NEAR(closed, c.closedAt, 0.11);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(recorder->seen.size(), 1u) << "closed once";
  // The popup pops down when it stayed to its end, one second before it goes.
  if (c.popupOff > c.popupOn + 10)
    EXPECT_NEAR(hideAnimAt - t0, c.popupOff - 1, 0.11);
  else
    EXPECT_LT(hideAnimAt, 0);
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionExplanationPopup/QuestExpText"), "");
}

// The close follows two seconds after the popup goes: 23 gives 25, and closing by hand at 5 gives
// 7. With no explanation it comes 2 s after the judgement, and with the flag set but no text it
// comes after 4 s. For question 5 a time-out shows the correct answer's note, while a pressed
// answer without a note shows none.
INSTANTIATE_TEST_SUITE_P(
    Quiz, Explanation,
    ::testing::Values(ExplanationCase{"NoExplanation", 1, Press::Correct, -1, -1, -1, 2, ""},
                      ExplanationCase{"ShownToItsEnd", 3, Press::Correct, -1, 2, 23, 25, "Because."},
                      ExplanationCase{"ClosedByHandAt5", 3, Press::Correct, 5, 2, 5, 7, "Because."},
                      ExplanationCase{"FlagWithoutText", 4, Press::Correct, -1, -1, -1, 4, ""},
                      ExplanationCase{"TimeOutShowsTheCorrectAnswersNote", 5, Press::TimeOut, -1, 2, 23, 25, "This is why."},
                      ExplanationCase{"PressedAnswerWithoutNote", 5, Press::Wrong, -1, -1, -1, 2, ""}),
    [](const ::testing::TestParamInfo<ExplanationCase>& info) { return info.param.name; });

// ------------------------------------------------------------------ timer

using Timer = QuizScreenTest;

TEST_F(Timer, CountsDownFrom19ToZeroAndTimesOutOnce) {
  int timeOuts = 0;
  zorvik::QuizMngr::OnSetAnswerState.Subscribe(recorder, [&](bool) { ++timeOuts; });
  Ask(1);
  std::vector<std::string> texts;
  double zeroAt = -1, timedOutAt = -1;
  // The question takes 20 s and its close two more, so running to 24 s leaves room for a second
  // time-out or message to appear if the timer were not stopped.
  while (engine::Time::timeAsDouble() - askedAt < 24) {
    driver.Frames(1);
    const std::string t = support::SceneDriver::TextOf("QuizCanvas/QuestionBox/TimerText");
    // Only changes are recorded, which leaves one entry for each second shown. The first reading
    // comes after a frame, when slightly less than 20 s are left, so the list starts at 00:19.
    if (texts.empty() || texts.back() != t) texts.push_back(t);
    if (t == "00:00" && zeroAt < 0) zeroAt = engine::Time::timeAsDouble() - askedAt;
    if (timeOuts && timedOutAt < 0) timedOutAt = engine::Time::timeAsDouble() - askedAt;
  }
  std::vector<std::string> expected;
  for (int s = 19; s >= 0; --s) expected.push_back(zorvik::QuestionTimer::Format(static_cast<float>(s)));
  EXPECT_EQ(expected.front(), "00:19");
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(timeOuts, 1);
  // The display drops fractions, so 00:00 appears when less than one second is left. The time-out
  // follows when that last second has passed, with two frames allowed for sampling.
  EXPECT_NEAR(timedOutAt - zeroAt, 1.0, 2.0 / 60);
  EXPECT_NEAR(timedOutAt, 20.0, 0.5);
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(recorder->seen[0].id, MSG_ID::WRONG_ANSWER_DONT_MOVE);
}

TEST_F(Timer, AnAnswerStopsIt) {
  Ask(1);
  ASSERT_TRUE(driver.StepUntil([] { return support::SceneDriver::TextOf("QuizCanvas/QuestionBox/TimerText") == "00:07"; }, 20));
  ASSERT_TRUE(driver.Tap(*Button(ButtonWith("Charlie"))));
  // The 1.5 s end before the close at 2 s, so the text is read while the question is still open.
  driver.Step(1.5);
  EXPECT_EQ(support::SceneDriver::TextOf("QuizCanvas/QuestionBox/TimerText"), "00:07");
  // Less than 8 s were left at the tap and 11.5 s have passed since, so a timer that had kept
  // running would have added a second message and a second attempt.
  driver.Step(10);
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(recorder->seen[0].id, MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER);
  EXPECT_EQ(quiz->userInGameDetails->totalAttemptedQuestions, 1);
}

TEST(TimerFormat, MinutesAndSeconds) {
  EXPECT_EQ(zorvik::QuestionTimer::Format(74), "01:14");
  EXPECT_EQ(zorvik::QuestionTimer::Format(0), "00:00");
  EXPECT_EQ(zorvik::QuestionTimer::Format(19), "00:19");
  // Fractions of a second are rounded down, not to the nearest second.
  EXPECT_EQ(zorvik::QuestionTimer::Format(19.5f), "00:19");
  EXPECT_EQ(zorvik::QuestionTimer::Format(600), "10:00");
  // A question time that is not whole seconds ends below zero; the remainder keeps the sign.
  EXPECT_EQ(zorvik::QuestionTimer::Format(-0.5f), "-01:-01");
  // Minutes are rounded down: -61 / 60 is about -1.02 and gives -2. The remainder of -61 by 60 is
  // -1, which gives the second part.
  EXPECT_EQ(zorvik::QuestionTimer::Format(-61), "-02:-01");
}

}  // namespace
