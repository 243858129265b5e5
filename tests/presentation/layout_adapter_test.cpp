/*
 * Tests components that fit a scene to its window or move objects about. The adapters turn the
 * window's width-to-height ratio into a factor k between two design ratios and use it to shift
 * positions and scales away from their maximum values; one adapts once when switched on, the
 * others follow the window frame by frame. A camera fit, a tweened mover and several small pointer
 * and timer helpers make up the rest. Screen size and running tweens are shared by the tests, so
 * the fixture resets both at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "device/Device.h"
#include "engine/Engine.h"
#include "platform/ui/UiFixture.h"
#include "presentation/ObjectMovers.h"
#include "presentation/ScreenAdjusters.h"
#include "tween/Tween.h"
#include "ui/Camera.h"

namespace {

constexpr double kDt = 0.02;
using namespace zorvik;

// Brings an angle into the range from -180 up to but not including 180, so that 270 and -90
// compare as equal. For 270: 270 + 540 = 810, modulo 360 is 90, minus 180 gives -90. Adding 540
// keeps the outer remainder from going negative.
float Norm(float deg) { return std::fmod(std::fmod(deg, 360.0f) + 540.0f, 360.0f) - 180.0f; }

class Adapters : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = Canvas("Canvas");
  }
  void TearDown() override {
    // A tween left running would go on writing to objects that the base TearDown is about to
    // remove.
    tween::KillAll();
    ui::Screen::SetSize(1280, 720);
    UiTest::TearDown();
  }
  // The x of 7 is a marker: adapters and movers that should touch y alone must leave it as it is.
  ui::RectTransform* Element(const std::string& name) {
    return Rect(name, canvas, {7, 0}, {100, 100})->GetComponent<ui::RectTransform>();
  }
  engine::GameObject* canvas = nullptr;
};

struct SelectCase {
  int w, h;
  float rounds, fight, headerScale, grid;
  bool adapts;
};

// For 1080x1920, k = 0.1875 / 0.2763158 = 0.678571, so the rounds image goes from its maximum -695
// by k * 417 to -412.04, and the fight button from 679 by k * 423 down to 391.96. k is not
// clamped: the landscape window gives 2.1111 and carries the values beyond their minimum.
TEST_F(Adapters, SelectCharacterAdapterOverRatiosAndOrientationsIncludingAZeroSizeWindow) {
  // Expected values worked out from k = |(0.75 - r) / (0.75 - 0.4736842)| and max +/- k |max - min|.
  const SelectCase cases[] = {
      {1080, 1920, -412.04f, 391.96f, 0.8971f, 233.71f, true},  // r 0.5625, k 0.678571
      {1536, 2048, -695.0f, 679.0f, 0.68f, 250.0f, true},       // r = b: every max
      {1080, 2280, -278.0f, 256.0f, 1.0f, 226.0f, true},        // r = s: every min
      {2048, 1536, -695.0f + 2.1111f * 417, -214.0f, 0.68f + 2.1111f * 0.32f, 250.0f - 2.1111f * 24, true},
      {1080, 1920, 0, 0, 1, 0, false},  // (design ratios made equal below): nothing to adapt to
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // The reset clears the previous case's scene, including the canvas from SetUp, so a new canvas
    // is needed before elements can be placed.
    engine::Reset();
    canvas = Canvas("Canvas");
    ui::Screen::SetSize(c.w, c.h);
    auto* go = engine::GameObject::Create("Adj", canvas);
    // Adapting happens on switch-on, so the ratios and the element references have to be assigned
    // while the object is inactive.
    go->SetActive(false);
    auto* adj = go->AddComponent<SelectCharacterScreenElmntsAdj>();
    if (!c.adapts) adj->biggestScreenRatio = adj->smallestScreenRatio;
    adj->numOfRoundsImgT = Element("Rounds");
    adj->fightButtonT = Element("Fight");
    adj->headerTxtT = Element("Header");
    adj->gridT = Element("Grid");
    adj->pointsT = Element("Points");
    adj->pointsCalcExplanBtnT = Element("Explain");
    go->SetActive(true);
    // In the case with equal design ratios this stays false, and the elements keep their starting
    // y of 0 and scale of 1.
    EXPECT_EQ(adj->isReposed, c.adapts);
    EXPECT_NEAR(adj->numOfRoundsImgT->anchoredPosition.y, c.rounds, 0.02f);
    EXPECT_NEAR(adj->fightButtonT->anchoredPosition.y, c.fight, 0.02f);
    EXPECT_NEAR(adj->headerTxtT->localScale.x, c.headerScale, 1e-3f);
    EXPECT_NEAR(adj->gridT->anchoredPosition.y, c.grid, 0.02f);
    EXPECT_FLOAT_EQ(adj->numOfRoundsImgT->anchoredPosition.x, 7.0f);  // x kept
    EXPECT_FLOAT_EQ(adj->pointsT->anchoredPosition.y, adj->pointsCalcExplanBtnT->anchoredPosition.y);
    for (auto* rt : {adj->numOfRoundsImgT.get(), adj->fightButtonT.get(), adj->headerTxtT.get()})
      EXPECT_TRUE(std::isfinite(rt->anchoredPosition.y) && std::isfinite(rt->localScale.x));
    if (c.adapts) {
      EXPECT_TRUE(engine::Log::Contains("k: "));
      // Adapts once in its life: a later switch-on on another screen changes nothing.
      go->SetActive(false);
      ui::Screen::SetSize(1080, 2280);
      go->SetActive(true);
      EXPECT_NEAR(adj->fightButtonT->anchoredPosition.y, c.fight, 0.02f);
    } else {
      // The failed attempt did not use up the single adaptation, because isReposed is still false.
      // 1536x2048 is exactly 0.75, so k is 0 and the button lands on its maximum of 679.
      adj->biggestScreenRatio = 0.75f;  // fixed: the next switch-on adapts
      ui::Screen::SetSize(1536, 2048);
      go->SetActive(false);
      go->SetActive(true);
      EXPECT_TRUE(adj->isReposed);
      EXPECT_NEAR(adj->fightButtonT->anchoredPosition.y, 679.0f, 0.02f);
    }
  }
  // The result is optional. It is empty where the calculation would divide by zero, either because
  // the design ratios are equal or because the window has no height, and callers must check before
  // using it.
  EXPECT_NEAR(*RatioFactor(kNarrowestPhoneRatio, 0.75f, 1080, 1920), 0.678571f, 1e-5f);
  EXPECT_FALSE(RatioFactor(0.5f, 0.5f, 1080, 1920));  // equal design ratios
  EXPECT_FALSE(RatioFactor(kNarrowestPhoneRatio, 0.75f, 0, 0));  // a zero-size window
  EXPECT_FALSE(RatioFactor(kNarrowestPhoneRatio, 0.75f, 1280, 0));
}

// The lists are matched by index, and an object needs an entry in each of them. The second object
// has scales but no positions, so it is skipped entirely and not even scaled.
TEST_F(Adapters, PerFrameAdapterFollowsTheWindowAndLeavesObjectsWithoutFullListsAlone) {
  auto* host = engine::GameObject::Create("Host", canvas);
  auto* adj = host->AddComponent<ScreenAdjuster>();
  adj->smallestScreenRatio = 4.0f / 3.0f;  // a desktop window between 4:3 and 16:9
  adj->biggestScreenRatio = 16.0f / 9.0f;
  auto* a = Element("A");
  auto* b = Element("B");
  adj->ObjToAdjustList = {a, b};
  adj->maxStatsScaleList = {1.0f, 1.0f};
  adj->minStatsScaleList = {0.8f, 0.5f};
  adj->maxStatsPosYList = {10.0f};
  adj->minStatsPosYList = {0.0f};
  auto* quizView = host->AddComponent<ScreenAdjusterQuizView>();
  quizView->smallestScreenRatio = adj->smallestScreenRatio;
  quizView->biggestScreenRatio = adj->biggestScreenRatio;
  auto* c = Element("C");
  quizView->ObjToAdjustList = {c};
  quizView->maxStatsScaleList = {1.0f};
  quizView->minStatsScaleList = {0.9f};
  // A marker height: the quiz variant has no position lists and must not write this value.
  c->anchoredPosition.y = 33;

  struct Row {
    int w, h;
    float aScale, aY, cScale;
  } rows[] = {{1280, 720, 1.0f, 10.0f, 1.0f},
              {2560, 1440, 1.0f, 10.0f, 1.0f},
              {1920, 1080, 1.0f, 10.0f, 1.0f},
              {1024, 768, 1.2f, 20.0f, 1.1f}};  // k = 1: both always add
  // At 16:9, k is 0 and the maximum values apply, whatever the pixel count. At 4:3, k is 1 and the
  // difference is added to the maximum: scale 1 + 0.2 = 1.2, y 10 + 10 = 20, and 1 + 0.1 = 1.1 for
  // the quiz variant.
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
    ui::Screen::SetSize(r.w, r.h);
    engine::RunFrames(1, kDt);
    EXPECT_NEAR(a->localScale.x, r.aScale, 1e-4f);
    // The adapter writes x and y of the scale and leaves z at 0, so z cannot be relied on
    // afterwards.
    EXPECT_FLOAT_EQ(a->localScale.z, 0.0f);
    EXPECT_NEAR(a->anchoredPosition.y, r.aY, 1e-3f);
    EXPECT_FLOAT_EQ(b->localScale.x, 1.0f);  // no position entry for it: untouched
    EXPECT_NEAR(c->localScale.x, r.cScale, 1e-4f);
    EXPECT_FLOAT_EQ(c->anchoredPosition.y, 33.0f);  // the quiz view scales only
  }
  // Two equal design ratios tell nothing: the last values stay instead of turning into NaNs.
  adj->biggestScreenRatio = adj->smallestScreenRatio;
  ui::Screen::SetSize(1920, 1080);
  engine::RunFrames(1, kDt);
  // The window is 16:9 again, which would have given 1 and 10; finding the 4:3 results shows that
  // the update was skipped.
  EXPECT_FLOAT_EQ(a->localScale.x, 1.2f);
  EXPECT_FLOAT_EQ(a->anchoredPosition.y, 20.0f);
}

// Portrait takes UnitsSize as the visible height: 10 / 2 = 5, and the width follows as 10 * 0.5 =
// 5. Landscape takes it as the width: 10 / 0.5 / 2 = 10, so the height is 20.
TEST_F(Adapters, CameraFitByConstraintAndNoFitWithoutAWidth) {
  ui::Screen::SetSize(500, 1000);  // aspect 0.5
  struct Row {
    LeaderboardScreenAdj::Constraint constraint;
    float ortho, h, w;
  } rows[] = {{LeaderboardScreenAdj::Constraint::Portrait, 5, 10, 5},
              {LeaderboardScreenAdj::Constraint::Landscape, 10, 20, 10}};
  for (const auto& r : rows) {
    auto* go = engine::GameObject::Create("Cam");
    go->SetActive(false);
    auto* cam = go->AddComponent<ui::Camera>();
    cam->position = {2, 3, -10};
    auto* fit = go->AddComponent<LeaderboardScreenAdj>();
    fit->UnitsSize = 10;
    fit->constraint = r.constraint;
    go->SetActive(true);
    // The cameras from earlier rows still exist, so this shows that the most recently activated
    // one becomes the instance.
    EXPECT_EQ(LeaderboardScreenAdj::Instance.get(), fit);
    EXPECT_FLOAT_EQ(cam->orthographicSize, r.ortho);
    EXPECT_FLOAT_EQ(fit->Height(), r.h);
    EXPECT_FLOAT_EQ(fit->Width(), r.w);
    // The corners are measured from the camera's position. In the portrait row the right edge is 2
    // + 2.5 = 4.5 and the bottom is 3 - 5 = -2; z is 0, not the camera's -10.
    EXPECT_FLOAT_EQ(fit->TopRight().x, 2 + r.w / 2);
    EXPECT_FLOAT_EQ(fit->BottomLeft().y, 3 - r.h / 2);
    EXPECT_FLOAT_EQ(fit->MiddleCenter().z, 0.0f);
  }
  // Without a width the aspect is 0, and fitting by width divides by the aspect. The size must
  // stay finite, or the corners derived from it would be useless.
  ui::Screen::SetSize(0, 1000);
  auto* go = engine::GameObject::Create("Cam0");
  auto* cam = go->AddComponent<ui::Camera>();
  go->AddComponent<LeaderboardScreenAdj>()->constraint = LeaderboardScreenAdj::Constraint::Landscape;
  EXPECT_TRUE(std::isfinite(cam->orthographicSize));
}

// The start delay holds back the slide but not the turn: a rotation begun at 0.5 s would still be
// short of -90 degrees at the 4 s mark.
TEST_F(Adapters, MoverSlidesFlaggedAxesRocksBackAndForthAndRestsWhenSwitchedOff) {
  auto* target = Element("Deco");
  auto* go = engine::GameObject::Create("Mover", canvas);
  go->SetActive(false);
  auto* m = go->AddComponent<ObjectMover>();
  m->objectToMove = target;
  m->moveYPos = true;
  m->yPos = 200;
  m->addStartDelay = true;
  m->startDelay = 0.5f;
  m->startRotation = true;
  go->SetActive(true);
  engine::RunFor(0.4, kDt);
  EXPECT_FLOAT_EQ(target->localPosition().y, 0.0f);
  engine::RunFor(1.2, kDt);
  EXPECT_FLOAT_EQ(target->localPosition().y, 200.0f);
  EXPECT_FLOAT_EQ(target->localPosition().x, 7.0f);
  // The turn: -90 about z over 4 s, then back over the next 4 s.
  engine::RunFor(2.4, kDt);  // about 4 s in
  EXPECT_NEAR(Norm(target->eulerAngles().z), -90.0f, 3.0f);
  // The checks fall on quarter points of the 8 s cycle: -45 on the way back at 6 s, 0 at 8 s, and
  // -45 again at 10 s in the second round. The tolerance of 3 degrees absorbs the frame steps.
  engine::RunFor(2.0, kDt);
  EXPECT_NEAR(Norm(target->eulerAngles().z), -45.0f, 3.0f);
  engine::RunFor(2.0, kDt);
  EXPECT_NEAR(Norm(target->eulerAngles().z), 0.0f, 3.0f);
  engine::RunFor(2.0, kDt);  // and round again
  EXPECT_NEAR(Norm(target->eulerAngles().z), -45.0f, 3.0f);
  // No frame runs before the check, so switching off must put the rotation back to 0 immediately
  // instead of leaving it at -45.
  go->SetActive(false);
  EXPECT_NEAR(Norm(target->eulerAngles().z), 0.0f, 1e-3f);
}

TEST_F(Adapters, PointerHelpersSpinnerAndSelfDestruct) {
  auto* btnGo = Rect("Held", canvas, {0, 0}, {200, 100});
  btnGo->AddComponent<ui::Image>();
  auto* state = btnGo->AddComponent<ButtonState>();
  ui::PointerEventData e;
  state->OnPointerDown(e);
  EXPECT_TRUE(state->isPressed());
  EXPECT_TRUE(state->isDown());
  EXPECT_FALSE(state->isDown());  // reported once
  // The press is deliberately not read before the release: OnPointerUp must drop it, so that
  // afterwards isUp is reported once and isDown not at all.
  state->OnPointerDown(e);
  state->OnPointerUp(e);
  EXPECT_FALSE(state->isDown());
  EXPECT_TRUE(state->isUp());
  EXPECT_FALSE(state->isUp());

  auto* handle = Rect("Handle", canvas, {0, 0}, {50, 50});
  auto* drag = handle->AddComponent<DragnMove>();
  engine::RunFrames(1, kDt);
  auto* hrt = handle->GetComponent<ui::RectTransform>();
  const ui::Vector3 before = hrt->position();
  // One point on the left edge, one on the top and one on the right edge of the 1280x720 screen.
  // The border itself counts as outside, so the handle keeps its place until the pointer is
  // strictly within.
  for (ui::Vector2 p : {ui::Vector2{0, 300}, ui::Vector2{500, 720}, ui::Vector2{1280, 10}}) {
    e.position = p;
    drag->OnDrag(e);
    EXPECT_FLOAT_EQ(hrt->position().x, before.x);  // on the edge: stays
  }
  e.position = {300, 200};
  drag->OnDrag(e);
  EXPECT_FLOAT_EQ(hrt->position().x, 300.0f);
  EXPECT_FLOAT_EQ(hrt->position().y, 200.0f);

  auto* spin = Rect("Spin", canvas, {0, 0}, {10, 10});
  spin->AddComponent<Rotate>();
  engine::RunFor(1.0, kDt);
  // The spin is 100 degrees per second about y. One frame of 0.02 s is 2 degrees, so the tolerance
  // allows for one frame more or less.
  EXPECT_NEAR(spin->GetComponent<ui::RectTransform>()->eulerAngles().y, 100.0f, 2.1f);

  auto* shortLived = Rect("Spark", canvas, {0, 0}, {10, 10});
  shortLived->AddComponent<GetDestroyed>();
  // The reference turns false once its object is destroyed, which a raw pointer could not show.
  // The object is still there at 0.9 s and gone by 1.1 s.
  engine::Ref<engine::GameObject> ref(shortLived);
  engine::RunFor(0.9, kDt);
  EXPECT_TRUE(ref);
  engine::RunFor(0.2, kDt);
  EXPECT_FALSE(ref);

  EXPECT_EQ(NaturalOrientation::GetDeviceDefaultOrientation(), NaturalOrientation::PORTRAIT);
}

}  // namespace
