/*
 * Passes on clicks of button 0 while active and interactable.
 */
#include "ui/Button.h"

namespace ui {

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != 0 || !IsActiveAndInteractable()) return;
  onClick.Invoke();
}

}  // namespace ui
