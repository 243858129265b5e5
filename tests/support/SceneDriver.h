#pragma once
// Drives a built scene the way a player would, on the manual clock: taps go through the event system as
// pointer events at an object's centre (so inactive objects, disabled or non-interactable buttons, covered
// objects and canvas groups behave as they do for a person), typing goes to the focused field.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "ui/EventSystem.h"
#include "ui/Math.h"

namespace support {

class SceneDriver {
 public:
  // Every step runs frames of `dt` seconds.
  explicit SceneDriver(double dt = 1.0 / 60.0) : dt_(dt) {}

  // "Root/Child/Grandchild" from the scene roots, inactive objects included; null when absent.
  static engine::GameObject* Find(std::string_view path);
  // Same, but throws std::runtime_error naming the missing path.
  static engine::GameObject& Require(std::string_view path);

  // Screen point at the centre of the object's rect (after a layout pass).
  static ui::Vector2 CenterOf(engine::GameObject& go);
  // The object a tap at its centre would hit (topmost raycast target), or null.
  static engine::GameObject* HitAt(ui::Vector2 screenPoint);

  // Pointer down and up at the centre, carried out in one frame. Returns whether the topmost hit at that
  // point is the object or inside it (false: something covers it, or it is not hittable).
  bool Tap(std::string_view path);
  bool Tap(engine::GameObject& go);
  void TapAt(ui::Vector2 screenPoint);
  // Press at `from`, move to `to` in `steps` frames, release.
  void Drag(ui::Vector2 from, ui::Vector2 to, int steps = 5);

  // Text into the focused input field (one frame); keys likewise.
  void Type(std::string_view utf8);
  void PressKey(ui::Key key);

  // The shown text: an input field's value, else the object's own Text, else the first Text below it.
  static std::string TextOf(std::string_view path);
  static std::string TextOf(engine::GameObject& go);
  // Active in hierarchy (false when absent).
  static bool IsActive(std::string_view path);
  // What shows of the object's graphic: colour alpha x renderer alpha x canvas groups (0 when absent,
  // inactive or disabled).
  static float AlphaOf(std::string_view path);
  // Screen rect of the object (after a layout pass); empty when absent.
  static ui::Rect WorldRectOf(std::string_view path);
  // Writes what the screen shows to a PNG (offscreen when there is no window).
  static bool Screenshot(const std::string& file, std::string* error = nullptr);

  void Frames(int n = 1);
  void Step(double seconds);
  // Frames until `done()` or `maxSeconds` of game clock; returns done().
  bool StepUntil(const std::function<bool()>& done, double maxSeconds);

  // One line per object ("  " per level, "name [inactive]"), for failure messages.
  static std::string Dump();

 private:
  double dt_;
};

}  // namespace support
