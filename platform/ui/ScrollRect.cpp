/*
 * Scrolls by changing the content's anchoredPosition and measures the state as a hidden length:
 * how far the content's lower left corner lies below or left of the view's. Drag, wheel and the
 * position setters all end in UpdateBounds(), which pulls the content back to its limits.
 */
#include "ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

namespace ui {

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return RectTransform::Of(gameObject());
}

float ScrollRect::Range(int axis) const {
  RectTransform* c = content.get();
  if (!c) return 0;
  return c->size()[axis] - View()->size()[axis];
}

Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.get();
  if (!c) return {0, 0};
  Vector2 out;
  Vector2 vc[4], cc[4];
  View()->GetWorldCorners(vc);
  c->GetWorldCorners(cc);
  for (int axis = 0; axis < 2; ++axis) {
    const float range = Range(axis);
    // With nothing to scroll, the answer is top and left, which is where UpdateBounds() puts such
    // content.
    if (range <= 0.0001f) {
      out[axis] = axis == 1 ? 1.0f : 0.0f;
      continue;
    }
    const float scale = axis == 0 ? c->lossyScale().x : c->lossyScale().y;
    const float hidden = (vc[0][axis] - cc[0][axis]) / (scale == 0 ? 1 : scale);  // content below/left of view
    out[axis] = std::clamp(hidden / range, 0.0f, 1.0f);
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  // A request is kept as a fraction, with -1 meaning none. While there is no content, it waits for
  // a later UpdateBounds().
  pending_[0] = std::clamp(p.x, 0.0f, 1.0f);
  pending_[1] = std::clamp(p.y, 0.0f, 1.0f);
  UpdateBounds();
}
void ScrollRect::SetVerticalNormalizedPosition(float v) {
  pending_[1] = std::clamp(v, 0.0f, 1.0f);
  UpdateBounds();
}
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  pending_[0] = std::clamp(v, 0.0f, 1.0f);
  UpdateBounds();
}

void ScrollRect::UpdateBounds() {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 vc[4], cc[4];
  for (int axis = 0; axis < 2; ++axis) {
    View()->GetWorldCorners(vc);
    c->GetWorldCorners(cc);
    const float scale = axis == 0 ? c->lossyScale().x : c->lossyScale().y;
    const float s = scale == 0 ? 1 : scale;
    const float range = Range(axis);
    const float hidden = (vc[0][axis] - cc[0][axis]) / s;
    float want = hidden;
    if (pending_[axis] >= 0) {
      // Content 1000 high in a 400 high view has a range of 600, so 0.25 wants 150 hidden. Content
      // 300 high has a range of -100: its bottom then sits 100 above the view's, which makes the
      // tops meet.
      want = range > 0 ? pending_[axis] * range : (axis == 1 ? range : 0);
      pending_[axis] = -1;
    } else if (range > 0) {
      want = std::clamp(hidden, 0.0f, range);
    } else {
      // Content smaller than the view sits at the top (vertical) or left (horizontal).
      want = axis == 1 ? range : 0;
    }
    c->anchoredPosition[axis] += hidden - want;
  }
}

void ScrollRect::OnBeginDrag(PointerEventData&) {}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* c = content.get();
  if (!c) return;
  const Vector3 ls = c->lossyScale();
  // At a lossy scale of 2 a delta of 10 moves the content by 5 units.
  if (horizontal) c->anchoredPosition.x += e.delta.x / (ls.x == 0 ? 1 : ls.x);
  if (vertical) c->anchoredPosition.y += e.delta.y / (ls.y == 0 ? 1 : ls.y);
  UpdateBounds();
}

void ScrollRect::OnScroll(PointerEventData&, Vector2 wheel) {
  RectTransform* c = content.get();
  if (!c) return;
  if (vertical) c->anchoredPosition.y -= wheel.y * scrollSensitivity;
  if (horizontal) c->anchoredPosition.x += wheel.x * scrollSensitivity;
  UpdateBounds();
}

void ScrollRect::RemapReferences(const engine::CloneMap& map) {
  map.Remap(content);
  map.Remap(viewport);
}

}  // namespace ui
