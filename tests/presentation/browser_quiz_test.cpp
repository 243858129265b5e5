/*
 * Exercises the quiz screen's orientation layout in a browser page by sending it the text messages
 * a page would send. The fixture builds a small scene with question box, picture, four answers and
 * three progress cells, and hands the view one layout record per orientation. A test delivers a
 * message, lets one frame run, then compares the scene objects with the same record the view was
 * given. Further tests cover messages that must be ignored, a missing record or child, answers
 * placed without the grid, and the density scale for large screens. The order of messages matters,
 * because the view remembers its current orientation between them.
 */
#include <gtest/gtest.h>

#include "device/Device.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "game/quiz/QuizMngr.h"
#include "platform/ui/UiFixture.h"
#include "presentation/CheckWebGLQuizUI.h"
#include "ui/Text.h"

namespace {

constexpr double kDt = 0.02;
using namespace zorvik;
using O = webGLScreenOrientationTypes;

// The four padding values are consecutive and so differ from one another: a pad of 10 gives 10,
// 11, 12 and 13, and a check on one side fails if another side was copied into it. Spacing is a
// tenth of the cell, so {760, 140} gets {76, 14}.
GridDetails Grid(ui::Vector2 cell, int count, int pad) {
  GridDetails g;
  g.padding = PaddingDetails{pad, pad + 1, pad + 2, pad + 3};
  g.cellSize = cell;
  g.cellSpacing = {cell.x / 10, cell.y / 10};
  g.startCorner = 0;
  g.startAxis = 0;
  g.gridConstraintCount = count;
  return g;
}

// Serves both as the record given to the view and as the expected result. The sizes, scales, font
// sizes and grids differ between the two orientations, so values left over from the previous
// layout cannot pass for the new ones.
WebGLQuizScreenUIData Layout(O o) {
  const bool portrait = o == O::Portrait;
  WebGLQuizScreenUIData d;
  d.orientationType = o;
  d.questionTxtboxWidthHeight = portrait ? ui::Vector2{900, 500} : ui::Vector2{1600, 260};
  d.questionImageHolderScale = portrait ? ui::Vector3{1.2f, 1.2f, 1} : ui::Vector3{0.8f, 0.8f, 1};
  d.answersGridDetails = portrait ? Grid({880, 150}, 1, 10) : Grid({760, 140}, 2, 20);
  d.characterProgressGridDetails.charVisitCountTxtFontSize = portrait ? 40 : 28;
  d.characterProgressGridDetails.characterImgLocalScale = portrait ? ui::Vector3{1, 1, 1} : ui::Vector3{0.7f, 0.7f, 1};
  d.characterProgressGridDetails.charVisitTxtboxWidthHeight = portrait ? ui::Vector2{90, 60} : ui::Vector2{70, 40};
  d.characterProgressGridDetails.gridDetails = portrait ? Grid({110, 150}, 2, 4) : Grid({90, 120}, 1, 2);
  return d;
}

// Owns no scene objects: the pointers below refer into the scene that SetUp builds afresh for each
// test, and they are valid until TearDown.
class BrowserQuiz : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    device::ResetDevice();
    // The stored language decides whether the Arabic counter copies are resized, so it is cleared
    // before and after a test; otherwise "ar" from one test could change what another one sees.
    engine::Preferences::DeleteKey("SelectedLanguagePrefs");
    auto* canvas = Canvas("QuizCanvas");
    question = Rect("QuestionBox", canvas, {0, 300}, {1200, 300})->GetComponent<ui::RectTransform>();
    picture = Rect("PictureHolder", canvas, {0, 100}, {400, 300})->GetComponent<ui::RectTransform>();
    auto* answers = Rect("Answers", canvas, {0, -250}, {1600, 400});
    answersGrid = answers->AddComponent<ui::GridLayoutGroup>();
    // The children are named "0" to "3", and the tests find them by path, as in
    // QuizCanvas/Answers/0.
    for (int i = 0; i < 4; ++i) Rect(std::to_string(i), answers, {0, 0}, {100, 100});
    auto* strip = Rect("Progress", canvas, {0, -480}, {1600, 120});
    stripGrid = strip->AddComponent<ui::GridLayoutGroup>();
    // The tests look these children up by name. The Arabic copy has to be the counter's first
    // child, since one check reads it with GetChild(0). Font size 12 matches neither record (28
    // and 40), so an untouched text can be told from a resized one.
    for (int i = 0; i < 3; ++i) {
      auto* cell = Rect("Cell" + std::to_string(i), strip, {0, 0}, {100, 100});
      Rect("characterImg", cell, {0, 0}, {80, 80});
      auto* counter = Rect("questCounterTxt", cell, {0, -40}, {60, 30});
      counter->AddComponent<ui::Text>()->fontSize = 12;
      Rect("questCounterTxt_ArabicTranslator", counter, {0, 0}, {60, 30})->AddComponent<ui::Text>()->fontSize = 12;
    }
    auto* go = engine::GameObject::Create("QuizView", canvas);
    view = go->AddComponent<CheckWebGLQuizUI>();
    view->questionTextBoxHolder = question;
    view->questionImgBoxHolder = picture;
    view->answersGridHolder = answersGrid;
    view->characterProgressGridHolder = stripGrid;
    view->quizScreenSetting = {Layout(O::Landscape), Layout(O::Portrait)};
  }
  void TearDown() override {
    engine::Preferences::DeleteKey("SelectedLanguagePrefs");
    device::ResetDevice();
    UiTest::TearDown();
  }
  // As the page would: one message, delivered in the next frame.
  void Page(const std::string& text) {
    // The receiver is addressed as CheckWebGLQuizUI, although the object carrying the component is
    // named QuizView.
    device::DeliverPageMessage("CheckWebGLQuizUI", "AutoCheckDeviceOrientationForQuizView", text);
    engine::RunFrames(1, kDt);
  }
  // The path starts at the canvas name and uses slashes between levels. Require returns a
  // reference, so callers use the pointer without a null check.
  static engine::GameObject* Child(const char* path) { return &support::SceneDriver::Require(path); }
  ui::RectTransform* question = nullptr;
  ui::RectTransform* picture = nullptr;
  ui::GridLayoutGroup* answersGrid = nullptr;
  ui::GridLayoutGroup* stripGrid = nullptr;
  CheckWebGLQuizUI* view = nullptr;
};

// Portrait goes first and Landscape last, so the two passes are both real changes of orientation,
// and the geometry checks after the loop see the landscape layout.
TEST_F(BrowserQuiz, EachOrientationMessageLaysTheQuizOutFromItsRecord) {
  for (O o : {O::Portrait, O::Landscape}) {
    SCOPED_TRACE(ToString(o));
    const WebGLQuizScreenUIData want = Layout(o);
    // Switched off beforehand, so that the enabled check below proves the layout itself turns the
    // grid back on.
    answersGrid->SetEnabled(false);
    Page(ToString(o));
    EXPECT_EQ(view->currentWebGLQuizOrientation, o);
    EXPECT_EQ(question->sizeDelta, want.questionTxtboxWidthHeight);
    EXPECT_FLOAT_EQ(picture->localScale.x, want.questionImageHolderScale.x);
    EXPECT_TRUE(answersGrid->enabled());
    EXPECT_EQ(answersGrid->cellSize, want.answersGridDetails.cellSize);
    EXPECT_EQ(answersGrid->padding.bottom, want.answersGridDetails.padding->bottom);
    // The same kind of count means columns here and rows in the progress strip. Landscape
    // therefore has 2 answer columns and 1 strip row, portrait 1 column and 2 rows.
    EXPECT_EQ(answersGrid->constraint, ui::GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_EQ(answersGrid->constraintCount, want.answersGridDetails.gridConstraintCount);
    EXPECT_EQ(answersGrid->childAlignment, text::TextAnchor::UpperCenter);
    const auto& p = want.characterProgressGridDetails;
    EXPECT_EQ(stripGrid->constraint, ui::GridLayoutGroup::Constraint::FixedRowCount);
    EXPECT_EQ(stripGrid->childAlignment, text::TextAnchor::MiddleCenter);
    EXPECT_EQ(stripGrid->cellSize, p.gridDetails.cellSize);
    EXPECT_EQ(stripGrid->padding.left, p.gridDetails.padding->left);
    for (int i = 0; i < 3; ++i) {
      const std::string cell = "QuizCanvas/Progress/Cell" + std::to_string(i);
      EXPECT_FLOAT_EQ(Child((cell + "/characterImg").c_str())->GetComponent<ui::RectTransform>()->localScale.x,
                      p.characterImgLocalScale.x);
      auto* counter = Child((cell + "/questCounterTxt").c_str());
      EXPECT_EQ(counter->GetComponent<ui::Text>()->fontSize, p.charVisitCountTxtFontSize);
      EXPECT_EQ(counter->GetComponent<ui::RectTransform>()->sizeDelta, p.charVisitTxtboxWidthHeight);
      EXPECT_EQ(counter->GetChild(0)->GetComponent<ui::Text>()->fontSize, 12);  // not Arabic: copies untouched
    }
    EXPECT_TRUE(engine::Log::Contains(std::string("New Orientation Set for : ") + ToString(o)));
  }
  // The layout pass places the answers in two columns of the landscape cells.
  ui::LayoutSystem::ForceUpdate();
  const ui::Rect cell0 = support::SceneDriver::WorldRectOf("QuizCanvas/Answers/0");
  const ui::Rect cell1 = support::SceneDriver::WorldRectOf("QuizCanvas/Answers/1");
  EXPECT_FLOAT_EQ(cell0.width, 760.0f);
  EXPECT_FLOAT_EQ(cell1.y, cell0.y);
  // One column step is the cell width plus the spacing: 760 + 760 / 10 = 836. Equal y values above
  // show that both answers share a row.
  EXPECT_FLOAT_EQ(cell1.x - cell0.x, 760.0f + 76.0f);
}

// A repeat of the current orientation, a different letter case and an empty text must all leave
// the layout alone. With the language set to Arabic before the first message, that one layout must
// also resize the translated counter copies.
TEST_F(BrowserQuiz, RepeatedOrOtherlyWrittenMessagesChangeNothingAndArabicCopiesFollow) {
  engine::Preferences::SetString("SelectedLanguagePrefs", "ar");
  Page("Landscape");
  // Taken after the first message, so the later comparison detects an additional layout rather
  // than the mere presence of the log line.
  const auto applied = engine::Log::Count("New Orientation Set for : Landscape");
  // A marker size that neither record contains: it survives exactly as long as no further layout
  // writes to the question box.
  question->sizeDelta = {1, 1};
  Page("Landscape");
  Page("landscape");
  Page("PORTRAIT");
  Page("");
  EXPECT_EQ(engine::Log::Count("New Orientation Set for : Landscape"), applied);
  EXPECT_EQ(question->sizeDelta, (ui::Vector2{1, 1}));
  EXPECT_EQ(view->currentWebGLQuizOrientation, O::Landscape);
  auto* copy = Child("QuizCanvas/Progress/Cell1/questCounterTxt/questCounterTxt_ArabicTranslator");
  // 28 and {70, 40} are the landscape values for the counter itself; the copy receives the same
  // ones instead of keeping its initial 12 and {60, 30}.
  EXPECT_EQ(copy->GetComponent<ui::Text>()->fontSize, 28);
  EXPECT_EQ(copy->GetComponent<ui::RectTransform>()->sizeDelta, (ui::Vector2{70, 40}));
}

// The view stores the new orientation before it looks for the record. A failed layout therefore
// still counts as the current orientation, and only a change to another one starts a new attempt.
TEST_F(BrowserQuiz, AMissingRecordOrChildStopsTheLayoutThereAndSaysSo) {
  view->quizScreenSetting = {Layout(O::Landscape)};
  Page("Portrait");
  EXPECT_EQ(view->currentWebGLQuizOrientation, O::Portrait);
  EXPECT_TRUE(engine::Log::Contains("Exception at the orientation setting for WebGL!!! -> "));
  engine::Log::ClearCaptured();
  // Portrait is already stored although its layout failed, so this message is treated as a repeat
  // and logs no second exception.
  Page("Portrait");
  EXPECT_FALSE(engine::Log::Contains("Exception at the orientation setting"));
  Page("Landscape");
  EXPECT_EQ(question->sizeDelta, Layout(O::Landscape).questionTxtboxWidthHeight);

  // A record whose grid was never given its padding, or a cell without its counter: the steps before stay.
  view->quizScreenSetting = {Layout(O::Portrait)};
  // The frame that follows lets the destruction take effect before the layout walks the cells.
  engine::Destroy(Child("QuizCanvas/Progress/Cell2/questCounterTxt"));
  engine::RunFrames(1, kDt);
  engine::Log::ClearCaptured();
  Page("Portrait");
  EXPECT_TRUE(engine::Log::Contains("has no child questCounterTxt"));
  EXPECT_EQ(stripGrid->cellSize, Layout(O::Portrait).characterProgressGridDetails.gridDetails.cellSize);
  // The strip's grid is set before its cells are visited, and the question box comes after them.
  // The missing counter ends the run in between, so the strip already has its portrait cells while
  // the question box keeps the landscape {1600, 260}.
  EXPECT_NE(question->sizeDelta, Layout(O::Portrait).questionTxtboxWidthHeight);
}

// With four answers the grid stays in charge. With three or two the view switches it off and
// writes the positions itself, because an enabled grid would place the children again.
TEST_F(BrowserQuiz, LandscapeAnswersOfThreeOrTwoArePlacedByHand) {
  auto* quizGo = engine::GameObject::Create("Quiz");
  // The quiz manager stays inactive and merely supplies the current question, which is why
  // Instance is assigned by hand.
  quizGo->SetActive(false);
  auto* quiz = quizGo->AddComponent<QuizMngr>();
  QuizMngr::Instance = quiz;
  Page("Landscape");
  for (int n : {4, 3, 2}) {
    SCOPED_TRACE(n);
    // Restored in each round, so the result for two answers does not simply come from the round
    // with three.
    answersGrid->SetEnabled(true);
    auto q = std::make_shared<Question>();
    q->answers.resize(static_cast<std::size_t>(n));
    quiz->currentAskedQuestion = q;
    view->CheckAnswersAlignment();
    EXPECT_EQ(answersGrid->enabled(), n == 4);
    if (n == 4) continue;
    auto* c0 = Child("QuizCanvas/Answers/0")->GetComponent<ui::RectTransform>();
    auto* c1 = Child("QuizCanvas/Answers/1")->GetComponent<ui::RectTransform>();
    // The upper pair is 1700 apart in x (-255.2 to 1444.8). With three answers it sits at -225 and
    // the third goes 350 lower, at 595, close to the pair's midpoint of 594.8. With two, the
    // single row is at -350.
    const float y = n == 3 ? -225.0f : -350.0f;
    EXPECT_EQ(c0->anchoredPosition, (ui::Vector2{-255.2f, y}));
    EXPECT_EQ(c1->anchoredPosition, (ui::Vector2{1444.8f, y}));
    EXPECT_EQ(c1->sizeDelta, Layout(O::Landscape).answersGridDetails.cellSize);
    if (n == 3) {
      EXPECT_EQ(Child("QuizCanvas/Answers/2")->GetComponent<ui::RectTransform>()->anchoredPosition,
                (ui::Vector2{595, -575}));
    }
  }
  // Set directly, without a message, so no layout runs. The question still has two answers and the
  // grid is still off from the last round, so CheckAnswersAlignment alone must turn it on again
  // for portrait.
  view->currentWebGLQuizOrientation = O::Portrait;
  view->CheckAnswersAlignment();
  EXPECT_TRUE(answersGrid->enabled());
}

// One side of 3000 or more is enough, whichever it is: 1800x3000 halves the scale, while 2999x2999
// stays at 1 despite having more pixels in total.
TEST_F(BrowserQuiz, DisplayDensityHalvesOnlyFromThreeThousandPixels) {
  struct Row {
    int w, h;
    float scale;
  } rows[] = {{3000, 1800, 0.5f}, {1800, 3000, 0.5f}, {2999, 2999, 1.0f}, {1920, 1080, 1.0f}};
  for (const auto& r : rows) {
    ui::Screen::SetSize(r.w, r.h);
    auto* fix = engine::GameObject::Create("ScreenFix")->AddComponent<WebGLScreenFix>();
    // The scale is not applied at once. It is still 1 after 0.2 s and has its final value by 0.3
    // s, so code reading it earlier gets the unscaled figure.
    engine::RunFor(0.2, kDt);
    EXPECT_FLOAT_EQ(fix->screenScale(), 1.0f);
    engine::RunFor(0.1, kDt);
    EXPECT_FLOAT_EQ(fix->screenScale(), r.scale) << r.w << "x" << r.h;
  }
  auto* orient = engine::GameObject::Create("DeviceOrientation")->AddComponent<DeviceOrientation>();
  (void)orient;
  // Outside a browser build the message still reaches its receiver, but the outcome checked here
  // is the log line about the platform.
  device::DeliverPageMessage("DeviceOrientation", "IsWebGLOrientationLandscape", "true");
  engine::RunFrames(1, kDt);
  EXPECT_TRUE(engine::Log::Contains("This setting does not support non-WebGL Platform"));
}

}  // namespace
