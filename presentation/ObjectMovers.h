#pragma once
// Small scene helpers: a mover that slides and rocks a decorative object, a steady spinner, a drag
// handle, a timed self-destruct, a pointer-state reader and the device's natural orientation.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/Events.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace zorvik {

class ObjectMover : public engine::Component {
 public:
  engine::Ref<ui::RectTransform> objectToMove;
  bool moveXPos = false, moveYPos = false, moveZPos = false;
  float xPos = 0, yPos = 0, zPos = 0;
  bool addStartDelay = false;
  float startDelay = 0;
  bool startRotation = false;
  ui::Vector3 pointA{0, 0, -90};
  ui::Vector3 pointB{0, 0, 90};
  ui::Vector3 initialRotationPoint{0, 0, 0};

  void OnEnable() override;
  void OnDisable() override;
  // Turns the object by `angles` over `duration` seconds; skipped while another turn runs.
  engine::Routine RotateObjectNow(ui::Vector3 angles, float duration);

 private:
  engine::Routine Move();
  engine::Routine Rock();
  bool rotating = false;
};

class Rotate : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  ui::Vector3 angle{};
};

class DragnMove : public engine::Component, public ui::IDragHandler {
 public:
  void Start() override;
  void OnDrag(ui::PointerEventData& e) override;

 private:
  engine::Ref<ui::RectTransform> rectTransform;
};

class GetDestroyed : public engine::Component {
 public:
  float lifetime = 1;
  void Start() override;
};

class ButtonState : public engine::Component, public ui::IPointerDownHandler, public ui::IPointerUpHandler {
 public:
  void OnPointerDown(ui::PointerEventData&) override;
  void OnPointerUp(ui::PointerEventData&) override;
  bool isPressed() const { return _isPressed; }
  // Each press (and each release) is reported once.
  bool isDown();
  bool isUp();

 private:
  bool _isPressed = false, _isDown = false, _isUp = false;
};

class NaturalOrientation : public engine::Component {
 public:
  static constexpr int ORIENTATION_UNDEFINED = 0;
  static constexpr int ORIENTATION_PORTRAIT = 1;
  static constexpr int ORIENTATION_LANDSCAPE = 2;
  static constexpr int ROTATION_0 = 0;
  static constexpr int ROTATION_90 = 1;
  static constexpr int ROTATION_180 = 2;
  static constexpr int ROTATION_270 = 3;
  static constexpr int PORTRAIT = 0;
  static constexpr int PORTRAIT_UPSIDEDOWN = 1;
  static constexpr int LANDSCAPE = 2;
  static constexpr int LANDSCAPE_LEFT = 3;

  static int GetDeviceDefaultOrientation();
};

}  // namespace zorvik
