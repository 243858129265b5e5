#pragma once
// The scene camera the layout adapters read and set: orthographic size, aspect of the screen, position.
#include "engine/Component.h"
#include "ui/Math.h"
#include "ui/Screen.h"

namespace ui {

class Camera : public engine::Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5.0f;
  Vector3 position{0, 0, -10};
  Color backgroundColor{0.106f, 0.165f, 0.255f, 1};

  // Viewport width over height.
  static float aspect() { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }
  // The first live camera (null when the scene has none).
  static Camera* main();
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Camera>(*this); }
};

}  // namespace ui
