// Placement: world rects from anchors, pivots and the canvas scaler; keep-world reparenting; layout groups,
// fitters and scroll views. Fixtures compare world rects, not fields.
#include <functional>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "ui/Text.h"
#include "ui/ScrollRect.h"

namespace {

using uitest::UiTest;

class Rects : public UiTest {};

// The origin is the lower left and y grows upwards, so y is the bottom edge of the rect and the
// top is y plus height. The tolerance absorbs float rounding from the scale factors.
void ExpectRect(const ui::Rect& r, float x, float y, float w, float h, const char* what) {
  EXPECT_NEAR(r.x, x, 0.01) << what;
  EXPECT_NEAR(r.y, y, 0.01) << what;
  EXPECT_NEAR(r.width, w, 0.01) << what;
  EXPECT_NEAR(r.height, h, 0.01) << what;
}

TEST_F(Rects, WorldRectsFromAnchorsPivotAndScaler) {
  auto* canvasGo = Canvas("Canvas");
  auto* scaler = canvasGo->AddComponent<ui::CanvasScaler>();  // 1920x1080 reference, match 0.5
  ui::LayoutSystem::ForceUpdate();
  // Width and height give the same ratio, 1280/1920 = 720/1080 = 0.667, so the match value has no
  // influence on the result.
  EXPECT_NEAR(canvasGo->GetComponent<ui::Canvas>()->scaleFactor(), 1280.0f / 1920.0f, 1e-4);
  ExpectRect(ui::RectTransform::Of(canvasGo)->worldRect(), 0, 0, 1280, 720, "canvas covers the screen");

  // Top-right corner, 200x100 in reference units, pivot at its own top-right, 48 in from the edges.
  auto* corner = Rect("Corner", canvasGo, {-48, -48}, {200, 100});
  auto* rt = corner->GetComponent<ui::RectTransform>();
  // Moving both anchors to the corner makes the position of -48, -48 count from there instead of
  // from the parent's centre.
  rt->anchorMin = rt->anchorMax = {1, 1};
  rt->pivot = {1, 1};
  const float s = 1280.0f / 1920.0f;
  // With s = 0.667 the right edge lies 32 pixels in and the width is 133.33, which puts x at
  // 1114.67; likewise y is 720 - 32 - 66.67 = 621.33.
  ExpectRect(rt->worldRect(), 1280 - 48 * s - 200 * s, 720 - 48 * s - 100 * s, 200 * s, 100 * s, "corner");

  // Stretched with offsets: 10 in on the left/bottom, 20 in on the right/top.
  auto* stretch = Rect("Stretch", canvasGo, {}, {});
  auto* srt = stretch->GetComponent<ui::RectTransform>();
  srt->anchorMin = {0, 0};
  srt->anchorMax = {1, 1};
  // Offsets are distances from the anchors, so the anchors have to be set first. The rect is then
  // 30 units smaller than the canvas on each axis, or 20 pixels: 1260 by 700.
  srt->SetOffsetMin({10, 10});
  srt->SetOffsetMax({-20, -20});
  ExpectRect(srt->worldRect(), 10 * s, 10 * s, 1280 - 30 * s, 720 - 30 * s, "stretch");

  // A resize re-scales: at 2560x1440 the same rect doubles against 1280x720.
  ui::Screen::SetSize(2560, 1440);
  ui::LayoutSystem::ForceUpdate();
  // Here s is still the old 0.667 while the canvas now scales by 1.333. An inset of 10 units is
  // 13.33 pixels, which is 20 * s, and the 30 units lost on each axis are 60 * s.
  ExpectRect(srt->worldRect(), 20 * s, 20 * s, 2560 - 60 * s, 1440 - 60 * s, "after resize");
  (void)scaler;

  // A plain object in between passes the canvas rect through.
  auto* plain = engine::GameObject::Create("Plain", canvasGo);
  auto* inner = Rect("Inner", plain, {0, 0}, {100, 50});
  const float s2 = 2560.0f / 1920.0f;
  // The screen centre is now 1280, 720, and half of the 100 by 50 rect is taken off at the new
  // scale: x is 1280 - 66.67 = 1213.33 and y is 720 - 33.33 = 686.67.
  ExpectRect(inner->GetComponent<ui::RectTransform>()->worldRect(), 1280 - 50 * s2, 720 - 25 * s2, 100 * s2, 50 * s2,
             "centred through a plain parent");
}

TEST_F(Rects, KeepWorldReparentKeepsTheWorldRect) {
  auto* canvas = Canvas("Canvas");
  auto* a = Rect("A", canvas, {-200, 50}, {500, 300});
  auto* b = Rect("B", canvas, {250, -100}, {300, 200});
  // The two parents differ in position, size and scale. Carrying the local values over unchanged
  // would move the child, and the 1.5 would enlarge a point-anchored one by half.
  b->GetComponent<ui::RectTransform>()->localScale = {1.5f, 1.5f, 1};
  struct Case {
    ui::Vector2 min, max;
    const char* what;
  };
  const Case cases[] = {{{0.5f, 0.5f}, {0.5f, 0.5f}, "point"},
                        {{0, 0}, {1, 1}, "stretch all"},
                        {{0.1f, 0.2f}, {0.9f, 0.8f}, "custom"}};
  for (const Case& c : cases) {
    auto* child = Rect(std::string("Child ") + c.what, a, {}, {});
    auto* rt = child->GetComponent<ui::RectTransform>();
    rt->anchorMin = c.min;
    rt->anchorMax = c.max;
    rt->SetOffsetMin({12, 7});
    // With point anchors the offsets are both measured from one spot, so the maximum has to exceed
    // the minimum: 12 to 80 gives a width of 68. With spread anchors a negative maximum is an
    // inset from the far edge, so the stretched child is 500 - 12 - 30 = 458 wide.
    rt->SetOffsetMax({c.max.x == c.min.x ? 80.0f : -30.0f, c.max.y == c.min.y ? 40.0f : -15.0f});
    const ui::Rect before = rt->worldRect();
    child->SetParent(b, true);
    const ui::Rect after = rt->worldRect();
    ExpectRect(after, before.x, before.y, before.width, before.height, c.what);
    EXPECT_EQ(rt->anchorMin, c.min) << "anchors are kept numerically";
    child->SetParent(a, false);  // local values kept: the world rect follows the new parent
    // Shows that the first move did rewrite the local values. Had it left them alone, going back
    // to the old parent would restore the old rect.
    EXPECT_GT(std::fabs(rt->worldRect().x - before.x), 1.0f) << c.what;
  }
}

TEST_F(Rects, GroupsFittersAndScrollViews) {
  auto* canvas = Canvas("Canvas");
  // A viewport with a vertical list that grows with its rows (the chat line list).
  auto* view = Rect("View", canvas, {0, 0}, {400, 300});
  view->AddComponent<ui::Image>();
  view->AddComponent<ui::RectMask2D>();
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  auto* content = Rect("Content", view, {}, {0, 0});
  auto* crt = content->GetComponent<ui::RectTransform>();
  crt->anchorMin = {0, 1};
  crt->anchorMax = {1, 1};
  // The content hangs from the top edge of the viewport with its pivot there, so it grows
  // downwards as the fitter sets its height. Its width follows the viewport through the spread
  // anchors.
  crt->pivot = {0.5f, 1};
  auto* list = content->AddComponent<ui::VerticalLayoutGroup>();
  list->spacing = 10;
  list->padding = {5, 5, 8, 8};
  // Rows are made 50 wide and get the width of the content less the padding, 400 - 5 - 5 = 390.
  // Their height of 100 stays as made.
  list->childControlWidth = true;
  list->childForceExpandHeight = false;
  content->AddComponent<ui::ContentSizeFitter>()->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  scroll->content = crt;
  for (int i = 0; i < 5; ++i) Rect("Row" + std::to_string(i), content, {}, {50, 100});
  ui::LayoutSystem::ForceUpdate();
  // Comes to 556, which is 256 more than the viewport shows and so gives the scroll view a range
  // to move in.
  EXPECT_NEAR(crt->size().y, 8 + 5 * 100 + 4 * 10 + 8, 0.01);
  const ui::Rect viewRect = view->GetComponent<ui::RectTransform>()->worldRect();
  const ui::Rect row0 = support::SceneDriver::Require("Canvas/View/Content/Row0").GetComponent<ui::RectTransform>()->worldRect();
  // The rect is given by its bottom edge, so both the top padding and the row's own height come
  // off the top of the viewport.
  ExpectRect(row0, viewRect.x + 5, viewRect.yMax() - 8 - 100, 390, 100, "first row under the top padding");
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4) << "starts at the top";

  // Normalized position 1 is the top and 0 the bottom. The world rect is read next without a
  // forced layout pass, so the move has to take effect at once.
  scroll->SetVerticalNormalizedPosition(0);  // the bottom
  const ui::Rect row4 = support::SceneDriver::Require("Canvas/View/Content/Row4").GetComponent<ui::RectTransform>()->worldRect();
  EXPECT_NEAR(row4.y, viewRect.y + 8, 0.01);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4);

  // A grid with a fixed column count, filled from the upper left, centred.
  auto* gridGo = Rect("Grid", canvas, {0, 0}, {500, 500});
  auto* grid = gridGo->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = {100, 50};
  grid->spacing = {10, 20};
  grid->constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  grid->childAlignment = ui::TextAnchor::UpperCenter;
  // Cells are made 1 by 1 so that the 100 by 50 checked below can only come from the grid.
  for (int i = 0; i < 3; ++i) Rect("Cell" + std::to_string(i), gridGo, {}, {1, 1});
  ui::LayoutSystem::ForceUpdate();
  const ui::Rect g = gridGo->GetComponent<ui::RectTransform>()->worldRect();
  const ui::Rect c2 = support::SceneDriver::Require("Canvas/Grid/Cell2").GetComponent<ui::RectTransform>()->worldRect();
  // Two columns and their gap are 100 + 10 + 100 = 210 wide, which leaves 145 on either side. The
  // lone third cell lines up with the left column and isn't centred by itself; its bottom lies 50
  // + 20 + 50 = 120 below the top of the grid.
  ExpectRect(c2, g.x + (500 - 210) / 2.0f, g.yMax() - 50 - 20 - 50, 100, 50, "third cell starts row two");
  // A disabled grid leaves its children where they are.
  grid->SetEnabled(false);
  auto* cell0 = support::SceneDriver::Require("Canvas/Grid/Cell0").GetComponent<ui::RectTransform>();
  cell0->anchoredPosition = {1, 2};
  ui::LayoutSystem::ForceUpdate();
  EXPECT_EQ(cell0->anchoredPosition, (ui::Vector2{1, 2}));
}

// Each pass sees the tree as it is now: rows added, hidden, moved away; a group shown late; a group destroyed.
TEST_F(Rects, LayoutFollowsTreeChangesBetweenPasses) {
  auto* canvas = Canvas("Canvas");
  auto* content = Rect("Content", canvas, {}, {100, 0});
  auto* list = content->AddComponent<ui::VerticalLayoutGroup>();
  list->childForceExpandHeight = false;
  content->AddComponent<ui::ContentSizeFitter>()->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  auto* crt = content->GetComponent<ui::RectTransform>();
  auto* rowA = Rect("A", content, {}, {50, 100});
  auto* rowB = Rect("B", content, {}, {50, 100});
  // Has no layout group, so a row moved here leaves the list while still being active.
  auto* elsewhere = Rect("Elsewhere", canvas, {}, {10, 10});
  auto* late = Rect("Late", canvas, {}, {100, 0});
  // Hidden before its group and fitter are added, so the last step is the first time this group
  // takes part in a layout pass.
  late->SetActive(false);
  late->AddComponent<ui::VerticalLayoutGroup>()->childForceExpandHeight = false;
  late->AddComponent<ui::ContentSizeFitter>()->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  Rect("LateRow", late, {}, {50, 40});
  auto* lrt = late->GetComponent<ui::RectTransform>();

  // Steps build on each other and can't be reordered. Each visible row adds 100: A and B make 200,
  // C makes 300, hiding A 200, moving B away 100, and showing A again 200. The hidden group keeps
  // the height of 0 it was made with until its 40-high row counts.
  struct Step {
    const char* what;
    std::function<void()> change;
    float contentHeight, lateHeight;
  };
  const Step steps[] = {
      {"first pass", [] {}, 200, 0},
      {"a row added", [&] { Rect("C", content, {}, {50, 100}); }, 300, 0},
      {"a row hidden", [&] { rowA->SetActive(false); }, 200, 0},
      {"a row moved away", [&] { rowB->SetParent(elsewhere); }, 100, 0},
      {"a row shown again", [&] { rowA->SetActive(true); }, 200, 0},
      {"a group shown late", [&] { late->SetActive(true); }, 200, 40},
  };
  for (const Step& s : steps) {
    s.change();
    ui::LayoutSystem::ForceUpdate();
    EXPECT_NEAR(crt->size().y, s.contentHeight, 0.01) << s.what;
    EXPECT_NEAR(lrt->size().y, s.lateHeight, 0.01) << s.what;
  }

  // A destroyed group no longer places its rows, even before the end of the frame frees it.
  engine::Destroy(list);
  // Row A is still an active child of the content, so a group that went on working would overwrite
  // the position set here.
  auto* art = rowA->GetComponent<ui::RectTransform>();
  art->anchoredPosition = {3, 4};
  ui::LayoutSystem::ForceUpdate();
  EXPECT_EQ(art->anchoredPosition, (ui::Vector2{3, 4}));
}

TEST_F(Rects, TextLinesAreFreshAfterAWriteEvenWhenDisabled) {
  auto* canvas = Canvas("Canvas");
  auto* t = Rect("Label", canvas, {0, 0}, {10, 400})->AddComponent<ui::Text>();
  t->fontSize = 40;
  // Disabled before the text is written, so the lines can't be left over from a pass made while
  // the component was on; asking for them has to bring them up to date.
  t->SetEnabled(false);
  t->text = "ab cd";
  // Five characters give four lines because the space hangs at the end of the line that holds "b".
  EXPECT_EQ(t->lines().size(), 4u) << "one character a line in a 10-unit box";
  // Only the size changes here, not the text, and the line count must still follow.
  t->GetComponent<ui::RectTransform>()->sizeDelta = {2000, 400};
  ASSERT_EQ(t->lines().size(), 1u);
  t->gameObject()->SetActive(false);
  t->text = "ab\ncd";
  ASSERT_EQ(t->lines().size(), 2u);
  // The newline takes index 2, so the second line starts at 3.
  EXPECT_EQ(t->lines()[1].startCharIdx, 3);
}

}  // namespace
