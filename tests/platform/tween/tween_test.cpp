/*
 * Runs tweens against a real engine stepped in fixed 0.02 s frames and reads the animated
 * properties back between steps. Every test starts with one object carrying a RectTransform, made
 * by the fixture after the engine and the tween list are cleared. Expectations are placed one
 * frame or more before and after the moment a tween should end, so the frame counts depend on the
 * step length and on each duration.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "tween/UiTweens.h"
#include "ui/Graphic.h"
#include "ui/RectTransform.h"

namespace {

// Changing this step moves every frame count below: a 0.35 s tween, for instance, ends between
// frame 17 (0.34 s) and frame 18 (0.36 s).
constexpr double kDt = 0.02;

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Reset();
    tween::KillAll();
    go = engine::GameObject::Create("Box");
    rt = go->AddComponent<ui::RectTransform>();
  }
  void TearDown() override {
    tween::KillAll();
    // KillDestroyAndUnscaledTime ends with the scale at 0, which would hold back scaled tweens if
    // it carried over into the next test.
    engine::Time::SetTimeScale(1.0f);
    engine::Reset();
  }
  // Both pointers are made anew in SetUp and belong to the engine's world, so a test must not
  // delete them.
  engine::GameObject* go = nullptr;
  ui::RectTransform* rt = nullptr;
};

TEST_F(TweenTest, EndsExactlyOnTheEndValueAfterItsDurationThenCompletesOnce) {
  rt->localScale = {1, 1, 1};
  int completed = 0;
  tween::ScaleTo(rt, 0.35f, 0.35f)->OnComplete([&] { ++completed; });
  engine::RunFrames(17, kDt);  // 0.34 s
  EXPECT_EQ(completed, 0);
  EXPECT_GT(rt->localScale.x, 0.35f);
  // Even a linear path from 1 would be at about 0.369 after 0.34 s.
  EXPECT_LT(rt->localScale.x, 0.4f);
  engine::RunFrames(1, kDt);  // 0.36 s
  EXPECT_EQ(completed, 1);
  // Compared exactly: the last frame overshoots the duration by 0.01 s, and the tween must write
  // the end value itself, not an interpolated one close to it.
  EXPECT_EQ(rt->localScale.x, 0.35f);
  EXPECT_EQ(rt->localScale.z, 0.35f);
  engine::RunFrames(10, kDt);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tween::RunningCount(), 0u);
}

TEST_F(TweenTest, RestartLoopsRunNTimesTheDurationAndCompleteOnceAtTheEnd) {
  auto* img = go->AddComponent<ui::Image>();
  int scaleDone = 0, colorDone = 0;
  tween::ScaleTo(rt, {1.1f, 1.1f, 1.1f}, 0.2f)->SetLoops(5).OnComplete([&] { ++scaleDone; });
  tween::ColorTo(img, {0.97f, 0.78f, 0.78f, 1}, 0.2f)->SetLoops(5).OnComplete([&] {
    ++colorDone;
    // The callback writes a colour other than the tween's end value. The final check for white
    // fails if the tween writes once more after completing.
    img->color = {1, 1, 1, 1};
  });
  engine::RunFrames(11, kDt);  // 0.22 s: early in the second pass, back near the start
  // A linear second pass would stand at 1.01 here, whereas a loop that ran backwards would still
  // be near 1.1.
  EXPECT_LT(rt->localScale.x, 1.03f);
  engine::RunFrames(38, kDt);  // 0.98 s
  EXPECT_EQ(scaleDone, 0);
  engine::RunFrames(1, kDt);  // 1.0 s
  EXPECT_EQ(scaleDone, 1);
  EXPECT_EQ(colorDone, 1);
  EXPECT_FLOAT_EQ(rt->localScale.x, 1.1f);
  EXPECT_EQ(img->color, (ui::Color{1, 1, 1, 1}));
}

TEST_F(TweenTest, PunchShakeAndJumpReturnToWhereTheyShouldAndStayOnIntegersWhenSnapped) {
  rt->localScale = {1, 1, 1};
  float maxScale = 0;
  tween::PunchScale(rt, {0.5f, 0.5f, 0.5f}, 0.25f, 10, 1.0f);
  // Twelve frames cover 0.24 s of the 0.25 s punch; the two after the loop carry it past its end,
  // where the scale must be exactly 1 again.
  for (int i = 0; i < 12; ++i) {
    engine::RunFrame(kDt);
    maxScale = std::max(maxScale, rt->localScale.x);
  }
  EXPECT_GT(maxScale, 1.1f);
  EXPECT_LE(maxScale, 1.5f);
  engine::RunFrames(2, kDt);
  EXPECT_EQ(rt->localScale, (ui::Vector3{1, 1, 1}));

  auto* other = engine::GameObject::Create("Pin")->AddComponent<ui::RectTransform>();
  other->SetLocalPosition({10, 20, 0});
  bool moved = false, integral = true;
  tween::ShakePosition(other, 0.5f, 10, 10, 0, true, false);
  // 24 frames are 0.48 s of 0.5 s, so each sample is taken while the shake still runs.
  for (int i = 0; i < 24; ++i) {
    engine::RunFrame(kDt);
    const auto p = other->localPosition();
    moved = moved || !(p == ui::Vector3{10, 20, 0});
    integral = integral && p.x == std::round(p.x) && p.y == std::round(p.y);
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(integral);
  engine::RunFrames(2, kDt);
  EXPECT_EQ(other->localPosition(), (ui::Vector3{10, 20, 0}));

  rt->SetLocalPosition({0, 0, 0});
  float peak = 0;
  tween::LocalJump(rt, {0, 50, 0}, 50, 3, 2.0f, true);
  // 99 frames are 1.98 s of 2 s, so the peak is taken in flight and not at the landing height of
  // 50.
  for (int i = 0; i < 99; ++i) {
    engine::RunFrame(kDt);
    peak = std::max(peak, rt->localPosition().y);
    EXPECT_EQ(rt->localPosition().y, std::round(rt->localPosition().y));
  }
  EXPECT_GT(peak, 50.0f);  // rises above the straight path
  engine::RunFrames(2, kDt);
  EXPECT_EQ(rt->localPosition(), (ui::Vector3{0, 50, 0}));
}

TEST_F(TweenTest, ALaterTweenOnTheSamePropertyWins) {
  rt->anchoredPosition = {0, 0};
  tween::MoveAnchored(rt, {-300, 0}, 0.4f);
  // The second tween starts at 0.1 s, when the first still has 0.3 s to run. The 30 frames that
  // follow cover 0.6 s, past the end of both.
  engine::RunFrames(5, kDt);
  tween::MoveAnchored(rt, {200, 40}, 0.4f);
  engine::RunFrames(30, kDt);
  EXPECT_EQ(rt->anchoredPosition, (ui::Vector2{200, 40}));
}

TEST_F(TweenTest, KillDestroyAndUnscaledTime) {
  int done = 0;
  auto a = tween::ScaleTo(rt, 2.0f, 1.0f);
  a->OnComplete([&] { ++done; });
  engine::RunFrames(5, kDt);
  a->Kill();  // stays where it is, no completion
  const float at = rt->localScale.x;
  engine::RunFrames(5, kDt);
  EXPECT_EQ(rt->localScale.x, at);
  EXPECT_EQ(done, 0);

  auto b = tween::ScaleTo(rt, 3.0f, 1.0f);
  b->OnComplete([&] { ++done; });
  // No frame has run since this tween began, so only the completing kill can bring the scale to 3.
  // The count is 1 because the tween killed earlier is no longer among those of the object.
  EXPECT_EQ(tween::KillTweensOf(go, true), 1);  // by its object: to the end, with completion
  EXPECT_EQ(rt->localScale.x, 3.0f);
  EXPECT_EQ(done, 1);

  // A destroyed target ends its tween without completion.
  auto* doomed = engine::GameObject::Create("Doomed")->AddComponent<ui::RectTransform>();
  tween::MoveAnchored(doomed, {100, 0}, 0.2f)->OnComplete([&] { ++done; });
  engine::RunFrames(2, kDt);
  engine::Destroy(doomed->gameObject());
  engine::RunFrames(20, kDt);
  // The 1 comes from the completed kill above; a completion for the destroyed target would make it
  // 2.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(tween::RunningCount(), 0u);

  // With time stopped only the unscaled tween moves.
  engine::Time::SetTimeScale(0.0f);
  rt->localScale = {1, 1, 1};
  auto* img = go->AddComponent<ui::Image>();
  img->color = {1, 1, 1, 1};
  tween::ScaleTo(rt, 2.0f, 0.2f);
  tween::FadeTo(img, 0.0f, 0.2f)->SetUnscaled(true);
  // 15 frames are 0.3 s of unscaled time, enough for the 0.2 s fade to finish, while the scale
  // tween must not have left its start value.
  engine::RunFrames(15, kDt);
  EXPECT_EQ(rt->localScale.x, 1.0f);
  EXPECT_EQ(img->color.a, 0.0f);
}

}  // namespace
