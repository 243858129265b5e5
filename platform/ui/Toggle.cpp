/*
 * Holds a switch's state and routes changes through Set(), which asks the group for permission,
 * updates the tick, has the group turn the others off and then tells listeners.
 */
#include "ui/Toggle.h"

#include "engine/GameObject.h"
#include "ui/ToggleGroup.h"

namespace ui {

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  ToggleGroup* g = group_.get();
  if (g && !on && !g->allowSwitchOff && isActiveAndEnabled()) {
    // The last one on in a group that must keep one stays on.
    bool otherOn = false;
    for (Toggle* t : g->ActiveToggles()) otherOn = otherOn || t != this;
    if (!otherOn) return;
  }
  isOn_ = on;
  if (auto* gr = graphic.get()) gr->SetAlpha(on ? 1.0f : 0.0f);
  // Runs after isOn_ is set and before the callback, so listeners already find the group's other
  // toggles off.
  if (on && g) g->NotifyOn(this);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::SetGroup(ToggleGroup* g) {
  if (auto* old = group_.get()) old->Unregister(this);
  group_ = g;
  if (g) {
    g->Register(this);
    if (isOn_) g->NotifyOn(this);
  }
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != 0 || !IsActiveAndInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnDestroy() {
  if (auto* g = group_.get()) g->Unregister(this);
}

void Toggle::RemapReferences(const engine::CloneMap& map) {
  Selectable::RemapReferences(map);
  map.Remap(graphic);
  ToggleGroup* g = group_.get();
  // Cleared first, so that SetGroup() does not try to unregister this clone from the group its
  // source belongs to.
  group_ = nullptr;
  engine::Ref<ToggleGroup> copy = g;
  map.Remap(copy);
  if (copy.get()) SetGroup(copy.get());
}

}  // namespace ui
