/*
 * Gives toggles private access for joining, leaving and reporting, while other code can query the
 * group or clear it.
 */
#pragma once
// The toggles of which at most one is on.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Toggle.h"

namespace ui {

class ToggleGroup : public engine::Component {
 public:
  bool allowSwitchOff = false;
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();
  std::vector<Toggle*> ActiveToggles() const;
  // The new group starts with no members; cloned toggles join through SetGroup() in
  // Toggle::RemapReferences().
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<ToggleGroup>(); }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void NotifyOn(Toggle* t);
  std::vector<engine::Ref<Toggle>> toggles_;
};

}  // namespace ui
