/*
 * Converts between named presets and the anchor and pivot values of a UI rect, where x runs from 0
 * at the left to 1 at the right and y from 0 at the bottom to 1 at the top. One table maps a
 * preset to its anchor pair: setting writes that pair to the rect, and naming searches the table
 * for a pair that matches the rect's anchors. Pivots are computed from the preset's number
 * instead.
 */
#include "presentation/RectTransformExtensions.h"

#include <array>
#include <optional>

namespace zorvik::RectTransformExtensions {

namespace {

struct AnchorPair {
  ui::Vector2 min, max;
};

// Equal min and max pin the rect to a point, while a difference on an axis stretches it along that
// axis. HorStretchTop, from {0, 1} to {1, 1}, spans the full width at the top edge.
std::optional<AnchorPair> AnchorsOf(AnchorPresets p) {
  switch (p) {
    case AnchorPresets::TopLeft: return AnchorPair{{0, 1}, {0, 1}};
    case AnchorPresets::TopCenter: return AnchorPair{{0.5f, 1}, {0.5f, 1}};
    case AnchorPresets::TopRight: return AnchorPair{{1, 1}, {1, 1}};
    case AnchorPresets::MiddleLeft: return AnchorPair{{0, 0.5f}, {0, 0.5f}};
    case AnchorPresets::MiddleCenter: return AnchorPair{{0.5f, 0.5f}, {0.5f, 0.5f}};
    case AnchorPresets::MiddleRight: return AnchorPair{{1, 0.5f}, {1, 0.5f}};
    case AnchorPresets::BottomLeft: return AnchorPair{{0, 0}, {0, 0}};
    case AnchorPresets::BottonCenter: return AnchorPair{{0.5f, 0}, {0.5f, 0}};
    case AnchorPresets::BottomRight: return AnchorPair{{1, 0}, {1, 0}};
    case AnchorPresets::VertStretchLeft: return AnchorPair{{0, 0}, {0, 1}};
    case AnchorPresets::VertStretchRight: return AnchorPair{{1, 0}, {1, 1}};
    case AnchorPresets::VertStretchCenter: return AnchorPair{{0.5f, 0}, {0.5f, 1}};
    case AnchorPresets::HorStretchTop: return AnchorPair{{0, 1}, {1, 1}};
    case AnchorPresets::HorStretchMiddle: return AnchorPair{{0, 0.5f}, {1, 0.5f}};
    case AnchorPresets::HorStretchBottom: return AnchorPair{{0, 0}, {1, 0}};
    case AnchorPresets::StretchAll: return AnchorPair{{0, 0}, {1, 1}};
    default: return std::nullopt;  // BottomStretch and unknown values move only
  }
}

bool Near(ui::Vector2 a, ui::Vector2 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  // Squared distances are compared, which saves a square root; the limit corresponds to about
  // 0.00001. A gap of 0.000005 on one axis gives 2.5e-11 and matches, while 0.00002 gives 4e-10
  // and does not.
  return dx * dx + dy * dy < 9.99999944e-11f;
}

}  // namespace

void SetAnchor(ui::RectTransform& source, AnchorPresets allign, int offsetX, int offsetY) {
  source.anchoredPosition = {static_cast<float>(offsetX), static_cast<float>(offsetY)};
  if (auto a = AnchorsOf(allign)) {
    source.anchorMin = a->min;
    source.anchorMax = a->max;
  }
}

AnchorPresets GetAnchorType(const ui::RectTransform& source) {
  using P = AnchorPresets;
  static constexpr std::array order{P::TopLeft,          P::TopCenter,         P::TopRight,        P::MiddleLeft,
                                    P::MiddleCenter,     P::MiddleRight,       P::BottomLeft,      P::BottonCenter,
                                    P::BottomRight,      P::HorStretchTop,     P::HorStretchMiddle, P::HorStretchBottom,
                                    P::VertStretchLeft,  P::VertStretchCenter, P::VertStretchRight, P::StretchAll};
  for (P p : order) {
    // The dereference relies on the order list holding only presets that have a table entry;
    // BottomStretch has none and must stay out.
    const AnchorPair a = *AnchorsOf(p);
    if (Near(source.anchorMin, a.min) && Near(source.anchorMax, a.max)) return p;
  }
  // Anchors that match no preset also end up here, so this result does not prove the rect is
  // centred; IsCentred tests the anchors themselves.
  return P::MiddleCenter;
}

void SetPivot(ui::RectTransform& source, PivotPresets preset) {
  const int v = static_cast<int>(preset);
  if (v < 0 || v > 8) return;
  // Presets are numbered row by row from the upper left, three to a row, so the remainder is the
  // column and the quotient the row. MiddleRight is 5: column 2, row 1, pivot {1, 0.5}. Values
  // outside 0 to 8 leave the pivot alone.
  source.pivot = {0.5f * static_cast<float>(v % 3), 1.0f - 0.5f * static_cast<float>(v / 3)};
}

bool IsCentred(const ui::RectTransform& source) {
  return Near(source.anchorMin, {0.5f, 0.5f}) && Near(source.anchorMax, {0.5f, 0.5f});
}

}  // namespace zorvik::RectTransformExtensions
