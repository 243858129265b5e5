/*
 * Measures and places the children of row, column and grid groups, and resizes fitted objects to
 * their content. Each SetLayout collects its children, computes rects from the group's top-left
 * corner with y running down, and passes them to Place, which turns them into anchors and pivot
 * offsets. PreferredSizeOf asks a nested group for its PreferredSize, and rows and columns may
 * call it again for their own children, so sizes build up from the innermost objects. The layout
 * pass runs fitters before groups and repeats both.
 */
#include "ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "ui/Graphic.h"
#include "ui/LayoutSystem.h"
#include "ui/Text.h"

namespace ui {

namespace {
// Relies on anchors being numbered row by row from the top, three to a row. Value 5 is column 2
// and row 1, giving 1 for x (right) and 0.5 for y (middle).
float AlignFraction(text::TextAnchor a, int axis) {
  const int v = static_cast<int>(a);
  return axis == 0 ? static_cast<float>(v % 3) / 2.0f : static_cast<float>(v / 3) / 2.0f;  // from the top for y
}
}  // namespace

void LayoutGroup::Awake() { LayoutSystem::EnsureInstalled(); }

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
  std::vector<RectTransform*> out;
  for (engine::GameObject* c : gameObject()->children()) {
    if (!c->IsAlive() || !c->activeSelf()) continue;
    auto* rt = c->GetComponent<RectTransform>();
    if (!rt) continue;
    // The flag counts only while its LayoutElement is enabled; disabling the element puts the
    // child back into the layout.
    if (auto* le = c->GetComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout) continue;
    out.push_back(rt);
  }
  return out;
}

void LayoutGroup::Place(RectTransform* child, float x, float yDown, float w, float h) const {
  // With both anchors on the parent's top-left corner, sizeDelta is the plain size and
  // anchoredPosition is the pivot's offset from that corner. A 100 by 40 child with a centred
  // pivot, placed at x 10 and yDown 20, gets (60, -40).
  child->anchorMin = {0, 1};
  child->anchorMax = {0, 1};
  child->sizeDelta = {w, h};
  child->anchoredPosition = {x + w * child->pivot.x, -(yDown + h * (1 - child->pivot.y))};
}

Vector2 PreferredSizeOf(RectTransform* rt) {
  engine::GameObject* go = rt->gameObject();
  Vector2 size = rt->size();
  bool fromContent = false;
  // The first enabled source wins: group, then text, then an image with a sprite. With none of
  // them the current rect size stands.
  if (auto* g = go->GetComponent<LayoutGroup>(); g && g->enabled()) {
    size = g->PreferredSize();
    fromContent = true;
  } else if (auto* t = go->GetComponent<TextBase>(); t && t->enabled()) {
    size = {t->preferredWidth(), t->preferredHeight()};
    fromContent = true;
  } else if (auto* img = go->GetComponent<Image>(); img && img->enabled() && img->sprite) {
    size = {img->sprite->rect().width, img->sprite->rect().height};
    fromContent = true;
  }
  (void)fromContent;
  // Overrides come last so they beat the content, and minimums come after preferred sizes so they
  // can raise them: preferred 50 with minimum 80 gives 80. Zero is a real value here; only
  // negatives are unset.
  if (auto* le = go->GetComponent<LayoutElement>(); le && le->enabled()) {
    if (le->preferredWidth >= 0) size.x = le->preferredWidth;
    if (le->preferredHeight >= 0) size.y = le->preferredHeight;
    if (le->minWidth >= 0) size.x = std::max(size.x, le->minWidth);
    if (le->minHeight >= 0) size.y = std::max(size.y, le->minHeight);
  }
  return size;
}

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() {
  const int main = vertical_ ? 1 : 0, cross = 1 - main;
  float sum = 0, widest = 0;
  const auto kids = LayoutChildren();
  for (RectTransform* c : kids) {
    const Vector2 p = (vertical_ ? childControlHeight : childControlWidth) || (vertical_ ? childControlWidth : childControlHeight)
                          ? PreferredSizeOf(c)
                          : c->size();
    // An axis the group does not control keeps the child's current size, matching what SetLayout
    // will do. Three children 100 wide with spacing 10 and 20 of horizontal padding ask for 340 in
    // a row.
    const Vector2 s{childControlWidth ? p.x : c->size().x, childControlHeight ? p.y : c->size().y};
    sum += s[main];
    widest = std::max(widest, s[cross]);
  }
  if (kids.size() > 1) sum += spacing * static_cast<float>(kids.size() - 1);
  Vector2 out;
  out[main] = sum + static_cast<float>(vertical_ ? padding.vertical() : padding.horizontal());
  out[cross] = widest + static_cast<float>(vertical_ ? padding.horizontal() : padding.vertical());
  return out;
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
  auto kids = LayoutChildren();
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  const int main = vertical_ ? 1 : 0, cross = 1 - main;
  const Rect r = RectTransform::Of(gameObject())->rect();
  const float padMainStart = static_cast<float>(vertical_ ? padding.top : padding.left);
  const float padCrossStart = static_cast<float>(vertical_ ? padding.left : padding.top);
  const float availMain = r.size()[main] - static_cast<float>(vertical_ ? padding.vertical() : padding.horizontal());
  const float availCross = r.size()[cross] - static_cast<float>(vertical_ ? padding.horizontal() : padding.vertical());
  const bool controlMain = vertical_ ? childControlHeight : childControlWidth;
  const bool controlCross = vertical_ ? childControlWidth : childControlHeight;
  const bool expandMain = vertical_ ? childForceExpandHeight : childForceExpandWidth;
  const bool expandCross = vertical_ ? childForceExpandWidth : childForceExpandHeight;

  // All sizes are settled before anything is placed, because alignment needs the total length
  // first.
  std::vector<Vector2> sizes;
  float total = 0;
  for (RectTransform* c : kids) {
    const Vector2 pref = (controlMain || controlCross) ? PreferredSizeOf(c) : c->size();
    Vector2 s = c->size();
    if (controlMain) s[main] = pref[main];
    // Across the main axis a controlled child fills the space when expanding; otherwise it takes
    // its preferred size, capped at the space available.
    if (controlCross) s[cross] = expandCross ? availCross : std::min(pref[cross], availCross);
    sizes.push_back(s);
    total += s[main];
  }
  if (kids.size() > 1) total += spacing * static_cast<float>(kids.size() - 1);
  // Leftover length is shared equally. With 400 available and two children of 100 spaced by 20,
  // the total is 220 and each child grows by 90 to 190. Setting total to the full length then
  // leaves alignment nothing to shift.
  if (controlMain && expandMain && !kids.empty() && total < availMain) {
    const float extra = (availMain - total) / static_cast<float>(kids.size());
    for (auto& s : sizes) s[main] += extra;
    total = availMain;
  }
  // When the children are too long the difference is negative: start alignment overflows at the
  // far end, centre alignment overflows equally on both sides.
  float pos = padMainStart + (availMain - total) * AlignFraction(childAlignment, main);
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const Vector2 s = sizes[i];
    const float crossPos = padCrossStart + (availCross - s[cross]) * AlignFraction(childAlignment, cross);
    if (vertical_) {
      Place(kids[i], crossPos, pos, s.x, s.y);
    } else {
      Place(kids[i], pos, crossPos, s.x, s.y);
    }
    pos += s[main] + spacing;
  }
}

void GridLayoutGroup::Counts(int n, int* cols, int* rows) const {
  const Rect r = RectTransform::Of(gameObject())->rect();
  int cx = 1, cy = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cx = std::max(1, constraintCount);
    // The small subtraction stops rounding error just above a whole number from adding a row.
    // Seven children in 3 columns give 2.332, which still rounds up to 3.
    cy = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cx) - 0.001f));
  } else if (constraint == Constraint::FixedRowCount) {
    cy = std::max(1, constraintCount);
    cx = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cy) - 0.001f));
  } else {
    // One spacing is added because a row of cells has one gap fewer than cells. A width of 320
    // with cells of 100 and spacing 10 gives 330 / 110, so 3 columns; the 0.001 keeps such an
    // exact fit from rounding down to 2.
    const float w = r.width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f;
    const float h = r.height - static_cast<float>(padding.vertical()) + spacing.y + 0.001f;
    // A cell step of zero or less falls back to one column, which avoids dividing by zero.
    cx = cellSize.x + spacing.x <= 0 ? 1 : std::max(1, static_cast<int>(std::floor(w / (cellSize.x + spacing.x))));
    cy = cellSize.y + spacing.y <= 0 ? 1 : std::max(1, static_cast<int>(std::floor(h / (cellSize.y + spacing.y))));
  }
  *cols = std::max(1, cx);
  *rows = std::max(1, cy);
}

Vector2 GridLayoutGroup::PreferredSize() {
  const int n = static_cast<int>(LayoutChildren().size());
  int cols = 1, rows = 1;
  Counts(n, &cols, &rows);
  // A flexible grid takes its columns from the current width but its rows from the child count, so
  // the wanted height follows the content and not the present height.
  if (constraint == Constraint::Flexible) {
    rows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cols) - 0.001f));
  }
  cols = std::max(cols, 1), rows = std::max(rows, 1);
  // An empty grid asks for its padding alone, with no gap subtracted.
  if (n == 0) cols = rows = 0;
  return {static_cast<float>(padding.horizontal()) + (cellSize.x + spacing.x) * cols - (cols ? spacing.x : 0),
          static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * rows - (rows ? spacing.y : 0)};
}

void GridLayoutGroup::SetLayout() {
  const auto kids = LayoutChildren();
  const int n = static_cast<int>(kids.size());
  if (n == 0) return;
  int cellCountX = 1, cellCountY = 1;
  Counts(n, &cellCountX, &cellCountY);
  const int cornerX = static_cast<int>(startCorner) % 2;
  const int cornerY = static_cast<int>(startCorner) / 2;
  // perMain is where a line wraps, while actualX and actualY count the cells in use, so that
  // alignment ignores empty columns. Three children in a five-column horizontal grid form a block
  // of 3 by 1.
  int perMain, actualX, actualY;
  if (startAxis == StartAxis::Horizontal) {
    perMain = cellCountX;
    actualX = std::clamp(cellCountX, 1, n);
    actualY = std::clamp(cellCountY, 1, static_cast<int>(std::ceil(static_cast<float>(n) / perMain)));
  } else {
    perMain = cellCountY;
    actualY = std::clamp(cellCountY, 1, n);
    actualX = std::clamp(cellCountX, 1, static_cast<int>(std::ceil(static_cast<float>(n) / perMain)));
  }
  const Rect r = RectTransform::Of(gameObject())->rect();
  const float reqX = actualX * cellSize.x + (actualX - 1) * spacing.x;
  const float reqY = actualY * cellSize.y + (actualY - 1) * spacing.y;
  const float startX = static_cast<float>(padding.left) +
                       (r.width - static_cast<float>(padding.horizontal()) - reqX) * AlignFraction(childAlignment, 0);
  const float startY = static_cast<float>(padding.top) +
                       (r.height - static_cast<float>(padding.vertical()) - reqY) * AlignFraction(childAlignment, 1);
  for (int i = 0; i < n; ++i) {
    int px, py;
    if (startAxis == StartAxis::Horizontal) {
      px = i % perMain, py = i / perMain;
    } else {
      px = i / perMain, py = i % perMain;
    }
    // Starting from a right or lower corner mirrors the index within the used block: with 3
    // columns, index 0 lands in column 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    Place(kids[i], startX + (cellSize.x + spacing.x) * px, startY + (cellSize.y + spacing.y) * py, cellSize.x,
          cellSize.y);
  }
}

void ContentSizeFitter::Awake() { LayoutSystem::EnsureInstalled(); }

void ContentSizeFitter::Fit() {
  auto* rt = RectTransform::Of(gameObject());
  if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
  // Measured once, before either axis is resized, so a height that depends on the new width is
  // picked up by the next Fit.
  const Vector2 pref = PreferredSizeOf(rt);
  auto* le = gameObject()->GetComponent<LayoutElement>();
  auto apply = [&](FitMode mode, Axis axis) {
    const int i = static_cast<int>(axis);
    if (mode == FitMode::PreferredSize) rt->SetSizeWithCurrentAnchors(axis, pref[i]);
    if (mode == FitMode::MinSize) {
      // MinSize reads only the LayoutElement; with no element or an unset minimum the axis shrinks
      // to 0.
      const float m = le ? (i == 0 ? le->minWidth : le->minHeight) : -1;
      rt->SetSizeWithCurrentAnchors(axis, std::max(0.0f, m));
    }
  };
  apply(horizontalFit, Axis::Horizontal);
  apply(verticalFit, Axis::Vertical);
}

}  // namespace ui
