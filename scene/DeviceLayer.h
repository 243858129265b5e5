#pragma once
// The scene side of the device layer: page fades, the on-screen keyboard for browser pages on phones with
// its tap-outside-to-close catcher, the display-density fix, the page's orientation receiver and the
// file browser's permission check.
#include "engine/GameObject.h"
#include "ui/InputField.h"

namespace zorvik::device_layer {

// The page fades in, element after element, each time it is switched on.
void FadeInPage(engine::GameObject* page);
// A tap on the field hands it to the on-screen keyboard (shown only on a phone's page).
void FocusOpensKeyboard(ui::InputField* field);
// The keyboard canvas and the scene-wide device components.
void BuildDeviceLayer();

}  // namespace zorvik::device_layer
