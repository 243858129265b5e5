/*
 * Tracks registered toggles by reference and switches the others off when one reports that it went
 * on.
 */
#include "ui/ToggleGroup.h"

#include <algorithm>

namespace ui {

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

void ToggleGroup::SetAllTogglesOff() {
  const bool old = allowSwitchOff;
  // Without this, Toggle::Set() would refuse to turn off the last active toggle that is on.
  allowSwitchOff = true;
  for (auto& r : std::vector<engine::Ref<Toggle>>(toggles_))
    if (Toggle* t = r.get()) t->SetIsOn(false);
  allowSwitchOff = old;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::Register(Toggle* t) {
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  // Entries whose toggle no longer exists are dropped as well.
  std::erase_if(toggles_, [t](const engine::Ref<Toggle>& r) { return r.get() == t || !r.get(); });
}

void ToggleGroup::NotifyOn(Toggle* on) {
  // Loops over a copy, because a listener called from SetIsOn() may register or unregister toggles
  // and so invalidate iterators into toggles_.
  for (auto& r : std::vector<engine::Ref<Toggle>>(toggles_)) {
    Toggle* t = r.get();
    if (!t || t == on || !t->isOn()) continue;
    const bool old = allowSwitchOff;
    allowSwitchOff = true;
    t->SetIsOn(false);
    allowSwitchOff = old;
  }
}

}  // namespace ui
