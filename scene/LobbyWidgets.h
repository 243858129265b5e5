#pragma once
// Building blocks of the lobby screens (splash, registration, host and join, waiting room), in the game's look.
#include <string>

#include "engine/GameObject.h"
#include "ui/Graphic.h"
#include "ui/Math.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Toggle.h"
#include "ui/Text.h"

namespace zorvik::lobby_widgets {

engine::GameObject* Node(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, ui::Vector2 size);
engine::GameObject* Stretched(const std::string& name, engine::GameObject* parent);
// A full-screen canvas with its scaler, drawn in `sortingOrder`.
engine::GameObject* ScreenCanvas(const std::string& name, int sortingOrder);
ui::Image* Img(engine::GameObject* go, ui::Color color, bool hit = false);
ui::Image* Rounded(engine::GameObject* go, ui::Color color, bool hit = true);
// Player-typed texts are shown as typed: markup in them is not interpreted.
ui::Text* Txt(engine::GameObject* go, const std::string& s, int size, ui::Color color,
              ui::TextAnchor align = ui::TextAnchor::MiddleCenter);
ui::Button* MakeButton(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, float width,
                       const std::string& label, bool primary);
ui::InputField* MakeInput(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, float width,
                          const std::string& placeholder);
ui::Toggle* MakeToggle(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, const std::string& label);
// The component on the scene object of that name (the scene being built has not woken yet, so its
// managers' static instances are not set).
template <class T>
T* SceneComponent(const char* objectName) {
  engine::GameObject* go = engine::GameObject::Find(objectName);
  return go ? go->GetComponent<T>() : nullptr;
}

// A popup: a scrim over the whole screen and a panel in the middle (returned through panelOut).
engine::GameObject* Popup(const std::string& name, engine::GameObject* parent, ui::Vector2 size,
                          engine::GameObject** panelOut);

}  // namespace zorvik::lobby_widgets
