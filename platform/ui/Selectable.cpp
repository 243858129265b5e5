/*
 * Decides whether a widget may react and which tint it shows, combining its own flag, the
 * component's state and the canvas groups.
 */
#include "ui/Selectable.h"

#include "ui/Canvas.h"
#include "ui/EventSystem.h"

namespace ui {

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableAt(gameObject()); }

bool Selectable::IsActiveAndInteractable() const { return isActiveAndEnabled() && IsInteractable(); }

void Selectable::Select() {
  if (isActiveAndEnabled()) EventSystem::SetSelectedGameObject(gameObject());
}

Color Selectable::CurrentTint() const {
  // Tested first, so a pressed widget that gets disabled shows disabledColor.
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

}  // namespace ui
