#pragma once
// A button: onClick on a click while it is active and interactable.
#include "ui/Selectable.h"

namespace ui {

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Button>(*this); }
};

}  // namespace ui
