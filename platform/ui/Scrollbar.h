#pragma once
// A scroll bar bound to a scroll view: its value is the view's normalized position on its axis.
#include "ui/ScrollRect.h"
#include "ui/Selectable.h"

namespace ui {

class Scrollbar : public Selectable {
 public:
  engine::Ref<ScrollRect> scrollRect;
  Axis axis = Axis::Vertical;
  float value() const;
  void SetValue(float v);
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Scrollbar>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace ui
