#pragma once
// A switch with a tick graphic, optionally one of a group.
#include "ui/Selectable.h"

namespace ui {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  engine::Ref<Graphic> graphic;  // the tick; shown while on
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Fires onValueChanged only on an actual change.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* g);
  void OnPointerClick(PointerEventData& e) override;
  void OnDestroy() override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Toggle>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void Set(bool on, bool notify);
  bool isOn_ = false;
  engine::Ref<ToggleGroup> group_;
};

}  // namespace ui
