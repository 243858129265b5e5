#pragma once
// The content side of the main scene: the content parser and manager, the start-up check with its
// "connecting" message and download popup (progress bar), the status line, the restart screen, the
// server-error popup and the extra downloading screen.
#include <string>

namespace engine {
class GameObject;
}

namespace zorvik {

// A rounded popup panel of the content screens, centred in `parent`, that takes the taps on it.
engine::GameObject* ContentPanel(const std::string& name, engine::GameObject* parent, int width, int height);

// Call after BuildQuizScreen (the screens bind their texts to the interface-text holder).
void BuildContentScreens();

}  // namespace zorvik
