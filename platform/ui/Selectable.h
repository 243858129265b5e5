#pragma once
// Base of the interactive widgets. A widget reacts only when its object is active, the component enabled,
// its own `interactable` set, and every canvas group above lets interaction through.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Events.h"
#include "ui/Graphic.h"

namespace ui {

class Selectable : public engine::Component, public ISelectHandler, public IDeselectHandler {
 public:
  bool interactable = true;
  engine::Ref<Graphic> targetGraphic;
  // Tint applied to the target graphic by state (multiplies its colour when drawn).
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};

  bool IsInteractable() const;
  // Active, enabled and interactable: what a click needs.
  bool IsActiveAndInteractable() const;
  void Select();
  bool isPressed() const { return pressed_; }
  void SetPressed(bool on) { pressed_ = on; }
  Color CurrentTint() const;
  void OnSelect() override {}
  void OnDeselect() override {}
  void RemapReferences(const engine::CloneMap& map) override { map.Remap(targetGraphic); }

 protected:
  bool pressed_ = false;
};

}  // namespace ui
