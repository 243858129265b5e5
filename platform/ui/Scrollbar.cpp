/*
 * Stores no position itself: reads and writes go to the bound scroll view, and without one the
 * value reads 0 and writes are dropped.
 */
#include "ui/Scrollbar.h"

namespace ui {

float Scrollbar::value() const {
  ScrollRect* s = scrollRect.get();
  if (!s) return 0;
  return axis == Axis::Vertical ? s->verticalNormalizedPosition() : s->horizontalNormalizedPosition();
}

void Scrollbar::SetValue(float v) {
  ScrollRect* s = scrollRect.get();
  if (!s) return;
  if (axis == Axis::Vertical) {
    s->SetVerticalNormalizedPosition(v);
  } else {
    s->SetHorizontalNormalizedPosition(v);
  }
}

void Scrollbar::RemapReferences(const engine::CloneMap& map) {
  Selectable::RemapReferences(map);
  map.Remap(scrollRect);
}

}  // namespace ui
