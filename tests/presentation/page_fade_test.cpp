/*
 * Drives PageTransitions in steps of kDt over a small page and checks the alphas, button state and
 * active flag it leaves behind. The fixture builds the page switched off, so each test can still
 * set the component's fields before SetActive(true) sets it going. Most time bounds leave a few
 * frames of slack, because the elements start one after another and not all at once.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/ui/UiFixture.h"
#include "presentation/PageTransitions.h"
#include "ui/Text.h"

namespace {

constexpr double kDt = 0.02;
using zorvik::PageTransitions;

// A page with a picture of its own, a title text, a button and `pictures` more pictures below it, and an
// inactive child holding a picture.
class PageFade : public uitest::UiTest {
 protected:
  // The page goes inactive before any component is added, so nothing runs until the test switches
  // it on. The button starts out not interactable, so a later true can only have come from the
  // code under test.
  void Build(int pictures) {
    auto* canvas = Canvas("Canvas");
    page = Rect("Page", canvas, {0, 0}, {800, 600});
    page->SetActive(false);
    pageImg = page->AddComponent<ui::Image>();
    title = Rect("Title", page, {0, 200}, {400, 60})->AddComponent<ui::Text>();
    button = Button("Go", page, {0, -200});
    button->interactable = false;
    for (int i = 0; i < pictures; ++i)
      images.push_back(Rect("Pic" + std::to_string(i), page, {0, 0}, {50, 50})->AddComponent<ui::Image>());
    auto* hidden = Rect("Hidden", page, {0, 0}, {10, 10});
    hiddenImg = hidden->AddComponent<ui::Image>();
    hidden->SetActive(false);
    fades = page->AddComponent<PageTransitions>();
  }
  engine::GameObject* page = nullptr;
  ui::Image* pageImg = nullptr;
  ui::Text* title = nullptr;
  ui::Button* button = nullptr;
  std::vector<ui::Image*> images;
  ui::Image* hiddenImg = nullptr;
  PageTransitions* fades = nullptr;
};

TEST_F(PageFade, DefaultFadeInHidesAtOnceFadesOneElementPerFrameAndFreesButtonsAfterOneSecond) {
  Build(2);
  page->SetActive(true);
  engine::RunFrames(1, kDt);  // Start: everything hidden; the page's own picture starts its fade
  EXPECT_FLOAT_EQ(title->GetAlpha(), 0.0f);
  EXPECT_LT(pageImg->GetAlpha(), 0.05f);
  engine::RunFrames(1, kDt);
  EXPECT_GT(pageImg->GetAlpha(), 0.0f);
  EXPECT_FLOAT_EQ(title->GetAlpha(), 0.0f);  // waits for the next frame
  engine::RunFrames(1, kDt);
  EXPECT_GT(title->GetAlpha(), 0.0f);
  EXPECT_LT(title->GetAlpha(), pageImg->GetAlpha());
  EXPECT_FALSE(button->interactable);
  // Three frames have already run, so this ends 0.56 s after the switch-on. A linear one-second
  // fade is then near 0.56, inside the 0.4 to 0.7 window.
  engine::RunFor(0.5, kDt);
  EXPECT_GT(pageImg->GetAlpha(), 0.4f);
  EXPECT_LT(pageImg->GetAlpha(), 0.7f);  // linear: about half-way at half a second
  engine::RunFor(0.5, kDt);
  EXPECT_TRUE(button->interactable);
  // The last element starts a few frames after the first and so finishes later too; ten more
  // frames let it reach full alpha.
  engine::RunFor(0.2, kDt);
  for (auto* g : std::initializer_list<ui::Graphic*>{pageImg, title, images[0], images[1]})
    EXPECT_FLOAT_EQ(g->GetAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(hiddenImg->GetAlpha(), 1.0f);  // inactive children are left alone
  EXPECT_FALSE(hiddenImg->isFading());
}

TEST_F(PageFade, ChildDelaySpacesTheFadeInsWhileButtonsFollowTheFadeInDuration) {
  Build(2);  // page, title, button, two pictures: five elements
  fades->childDelay = 0.2f;
  page->SetActive(true);
  engine::RunFrames(2, kDt);
  // -1 means "not seen yet"; the ASSERT_GE checks below fail if a fade never began.
  double firstStart = -1, lastStart = -1;
  const double t0 = engine::Time::timeAsDouble();
  while (engine::Time::timeAsDouble() - t0 < 1.5) {
    if (firstStart < 0 && pageImg->GetAlpha() > 0) firstStart = engine::Time::timeAsDouble();
    if (lastStart < 0 && images[1]->GetAlpha() > 0) lastStart = engine::Time::timeAsDouble();
    const double since = engine::Time::timeAsDouble() - t0;
    // t0 lies two frames after the switch-on, so this window is 0.94 to 0.99 s of page time, just
    // short of the second. The next window starts past it, while the last picture is still fading.
    if (since > 0.9 && since < 0.95) {
      EXPECT_FALSE(button->interactable);
    }
    if (since > 1.05 && since < 1.1) {
      EXPECT_TRUE(button->interactable);  // not after the last fade-in
    }
    engine::RunFrames(1, kDt);
  }
  ASSERT_GE(firstStart, 0);
  ASSERT_GE(lastStart, 0);
  // Five elements have four gaps, 4 * 0.2 = 0.8 s. The tolerance is just over one 0.02 s frame,
  // the resolution at which the loop samples.
  EXPECT_NEAR(lastStart - firstStart, 0.8, 0.021);
}

TEST_F(PageFade, InAndOutTogetherFadePicturesBackOutAfterTheDelayWhileTextsStay) {
  Build(1);
  fades->autoFadeOut = true;
  page->SetActive(true);
  engine::RunFor(1.5, kDt);
  EXPECT_FLOAT_EQ(pageImg->GetAlpha(), 1.0f);
  engine::RunFor(1.0, kDt);  // 2.5 s: half-way out
  EXPECT_GT(pageImg->GetAlpha(), 0.3f);
  EXPECT_LT(pageImg->GetAlpha(), 0.7f);
  engine::RunFor(1.0, kDt);
  EXPECT_FLOAT_EQ(pageImg->GetAlpha(), 0.0f);
  EXPECT_FLOAT_EQ(images[0]->GetAlpha(), 0.0f);
  EXPECT_FLOAT_EQ(title->GetAlpha(), 1.0f);
  EXPECT_TRUE(page->activeSelf());  // switched off only when asked
}

TEST_F(PageFade, ClosingFadeOutFadesTextsTooAndSwitchesThePageOffAfterItsDurationAndATenth) {
  Build(1);
  fades->autoFadeIn = false;
  page->SetActive(true);
  engine::RunFrames(1, kDt);
  fades->OnDisableFadeOut();
  // The page goes off at 1.0 + 0.1 = 1.1 s, so it must still be on here, with its texts already
  // faded, and be off after the next 0.2 s.
  engine::RunFor(1.0, kDt);
  EXPECT_NEAR(title->GetAlpha(), 0.0f, 1e-5f);
  EXPECT_TRUE(page->activeSelf());
  engine::RunFor(0.2, kDt);
  EXPECT_FALSE(page->activeSelf());
}

TEST_F(PageFade, WithAnimateOnEnableEverySwitchOnStartsAfreshFromHidden) {
  Build(0);
  fades->animateOnEnable = true;
  page->SetActive(true);
  engine::RunFor(0.5, kDt);
  page->SetActive(false);  // stops the running fades
  // No frame runs between off and on, so the half-faded alphas must be reset by the new start and
  // not carried on.
  page->SetActive(true);
  engine::RunFrames(1, kDt);
  EXPECT_FLOAT_EQ(title->GetAlpha(), 0.0f);
  engine::RunFor(1.5, kDt);
  EXPECT_FLOAT_EQ(title->GetAlpha(), 1.0f);
}

}  // namespace
