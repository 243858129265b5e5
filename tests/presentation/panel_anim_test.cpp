/*
 * Plays the UIAnimController styles and the SubMenuButtonMover slide frame by frame and checks the
 * scale or position at chosen moments. The panel is built switched off; a test picks style and
 * fields first, and switching the panel on starts the animation. Tweens are held outside the
 * objects they move, so the fixture clears them around every test, and two tests check that none
 * is left running.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/ui/UiFixture.h"
#include "presentation/SubMenuButtonMover.h"
#include "presentation/UIAnimController.h"
#include "tween/Tween.h"

namespace {

constexpr double kDt = 0.02;
using zorvik::UIAnimController;
using Style = UIAnimController::AnimationStyle;

class PanelAnim : public uitest::UiTest {
 protected:
  // Leftover tweens from another test would spoil the RunningCount() checks, so they are killed
  // here as well as in TearDown.
  void SetUp() override {
    UiTest::SetUp();
    tween::KillAll();
    canvas = Canvas("Canvas");
    panel = Rect("Panel", canvas, {0, 0}, {400, 300});
    panel->SetActive(false);
    anim = panel->AddComponent<UIAnimController>();
    rt = panel->GetComponent<ui::RectTransform>();
  }
  void TearDown() override {
    tween::KillAll();
    UiTest::TearDown();
  }
  float scale() const { return rt->localScale.x; }
  engine::GameObject* canvas = nullptr;
  engine::GameObject* panel = nullptr;
  UIAnimController* anim = nullptr;
  ui::RectTransform* rt = nullptr;
};

TEST_F(PanelAnim, PopupGrowsFromMinimumToFullOverItsDurationAndZeroesWhenSwitchedOff) {
  panel->SetActive(true);
  engine::RunFrames(1, kDt);  // set to 0.35, then the tween's first 0.02 s
  EXPECT_GT(scale(), 0.35f);
  EXPECT_LT(scale(), 0.45f);
  EXPECT_FLOAT_EQ(rt->localScale.z, rt->localScale.x);
  // Nine frames make 0.18 s. The bound is the middle of the way, 0.35 + 0.65 * 0.5 = 0.675, and
  // the checks below place the end of the tween between 0.34 and 0.36 s.
  engine::RunFrames(8, kDt);  // 0.18 s into the tween: between, closer to the end (eases out)
  EXPECT_GT(scale(), 0.35f + (1 - 0.35f) * 0.5f);
  EXPECT_LT(scale(), 1.0f);
  engine::RunFrames(8, kDt);  // 0.34 s
  EXPECT_LT(scale(), 1.0f);
  engine::RunFrames(1, kDt);  // 0.36 s
  EXPECT_FLOAT_EQ(scale(), 1.0f);
  panel->SetActive(false);
  // Read with no frame in between: the zeroing must happen inside the switch-off itself.
  EXPECT_FLOAT_EQ(scale(), 0.0f);
  EXPECT_FLOAT_EQ(rt->localScale.y, 0.0f);
}

TEST_F(PanelAnim, PopDownRunByAnotherComponentThenSwitchOffAndTheNextShowStartsAgainFromMinimum) {
  auto* quiz = engine::GameObject::Create("Quiz")->AddComponent<ui::RectTransform>();
  panel->SetActive(true);
  engine::RunFor(0.5, kDt);
  // The routine runs on another object, so it does not depend on the panel to keep it going. It
  // only shrinks the panel to the minimum; switching it off stays the caller's job.
  quiz->StartRoutine(anim->HidePopupAnim());
  engine::RunFrames(1, kDt);
  EXPECT_GT(scale(), 0.9f);  // from full, shrinking
  EXPECT_LT(scale(), 1.0f);
  engine::RunFor(0.4, kDt);
  EXPECT_FLOAT_EQ(scale(), 0.35f);
  engine::RunFor(0.6, kDt);
  panel->SetActive(false);
  EXPECT_FLOAT_EQ(scale(), 0.0f);
  panel->SetActive(true);
  engine::RunFrames(1, kDt);
  EXPECT_GT(scale(), 0.35f);
  EXPECT_LT(scale(), 0.45f);
}

TEST_F(PanelAnim, PopDownOfAPanelDestroyedMeanwhileEndsQuietly) {
  auto* quiz = engine::GameObject::Create("Quiz")->AddComponent<ui::RectTransform>();
  anim->initialDelay = 0.2f;
  panel->SetActive(true);
  engine::RunFor(0.5, kDt);
  // The routine is named so that it can be asked for after the panel is gone. Its owner lives on,
  // so it has to end by itself when its target is destroyed.
  quiz->StartRoutine("hide", anim->HidePopupAnim());
  engine::Destroy(panel);
  engine::RunFor(1.0, kDt);
  EXPECT_EQ(tween::RunningCount(), 0u);
  EXPECT_FALSE(quiz->IsRoutineRunning("hide"));
}

TEST_F(PanelAnim, PunchSwingsAroundTheRestScaleAndShowsAgainAfterASwitchOff) {
  anim->thisAnimStyle = Style::PunchAnim;
  for (int show = 0; show < 2; ++show) {
    panel->SetActive(true);
    // Both extremes start at the rest scale, so they only widen if the punch really swings.
    // Thirteen frames of 0.02 s cover 0.26 s, the whole punch.
    float lo = 1, hi = 1;
    for (int i = 0; i < 13; ++i) {  // around the rest scale, even after a switch-off zeroed it
      engine::RunFrames(1, kDt);
      lo = std::min(lo, scale());
      hi = std::max(hi, scale());
    }
    EXPECT_GT(hi, 1.1f);
    EXPECT_LT(lo, 0.9f);  // elasticity 1 swings to the other side
    EXPECT_FLOAT_EQ(scale(), 1.0f);  // 0.26 s: back at rest
    panel->SetActive(false);
    EXPECT_FLOAT_EQ(scale(), 0.0f);
  }
}

// The rest place is y = 20 and the jump ends at 70, a rise of 50. If the second show took the end
// of the first as its start, it would finish at 120.
TEST_F(PanelAnim, JumpRisesByItsOffsetOnEveryShowFromTheSameRestPlace) {
  anim->thisAnimStyle = Style::JumpAnim;
  rt->anchoredPosition = {10, 20};
  for (int show = 0; show < 2; ++show) {
    panel->SetActive(true);
    engine::RunFrames(1, kDt);
    EXPECT_GT(rt->localPosition().y, 20.0f) << "show " << show;  // leaves from the rest place
    EXPECT_LT(rt->localPosition().y, 30.0f) << "show " << show;
    engine::RunFor(0.32 - 0.02, kDt);  // half of the first of three hops: near its top
    EXPECT_GT(rt->localPosition().y, 20.0f + 40.0f);
    EXPECT_EQ(rt->localPosition().y, std::round(rt->localPosition().y));  // snapped
    engine::RunFor(2.0, kDt);
    EXPECT_FLOAT_EQ(rt->localPosition().y, 70.0f);
    EXPECT_FLOAT_EQ(rt->localPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    panel->SetActive(false);
  }
}

TEST_F(PanelAnim, AStyleOutsideTheKnownOnesPlaysNothing) {
  anim->thisAnimStyle = static_cast<Style>(3);
  // Set by hand to a known value, so that any change made by the unknown style would show.
  rt->localScale = {1, 1, 1};
  panel->SetActive(true);
  engine::RunFor(0.5, kDt);
  EXPECT_FLOAT_EQ(scale(), 1.0f);
  EXPECT_EQ(tween::RunningCount(), 0u);
}

TEST_F(PanelAnim, SubMenuButtonSwitchedTwiceQuicklyEndsWhereTheSecondCallSends) {
  panel->SetActive(true);
  auto* btn = Rect("SubBtn", canvas, {-500, 0}, {200, 80});
  auto* mover = btn->AddComponent<zorvik::SubMenuButtonMover>();
  mover->SubMenuHideUIPos = {-500, 0};
  mover->SubMenuViewUIPos = {120, 40};
  engine::RunFrames(1, kDt);  // Start takes the own rect
  auto* brt = btn->GetComponent<ui::RectTransform>();
  mover->ShowHideSubMenu(true);
  engine::RunFor(0.2, kDt);
  const float midway = brt->anchoredPosition.x;
  EXPECT_GT(midway, -500.0f);
  EXPECT_LT(midway, 120.0f);
  // The second call has to replace the move in progress. Were the first still running, it could go
  // on pulling the button towards x = 120.
  mover->ShowHideSubMenu(false);
  engine::RunFrames(1, kDt);
  EXPECT_LT(brt->anchoredPosition.x, midway);  // heads back from where it was
  engine::RunFor(0.5, kDt);
  EXPECT_FLOAT_EQ(brt->anchoredPosition.x, -500.0f);
  EXPECT_FLOAT_EQ(brt->anchoredPosition.y, 0.0f);
}

}  // namespace
