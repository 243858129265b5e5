/*
 * Moves, turns and times small scene objects, and reads pointer and device state. Enabling the
 * mover starts two routines: one slides the object along the chosen axes after an optional delay,
 * the other swings it between two relative turns, with a shared flag that admits one turn at a
 * time. The other components work independently of the mover and of each other.
 */
#include "presentation/ObjectMovers.h"

#include <algorithm>
#include <utility>

#include "device/Device.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "tween/UiTweens.h"
#include "ui/Screen.h"

namespace zorvik {

void ObjectMover::OnEnable() {
  StartRoutine(Move());
  StartRoutine(Rock());
}

void ObjectMover::OnDisable() {
  if (startRotation && objectToMove) {
    objectToMove->SetEulerAngles(initialRotationPoint);
    // A turn cut short by the switch-off would leave the flag set, and later turns would then be
    // skipped.
    rotating = false;
  }
}

engine::Routine ObjectMover::Move() {
  if (addStartDelay) co_await engine::Seconds(startDelay);
  auto* rt = objectToMove.get();
  if (!rt) co_return;
  if (moveXPos) tween::LocalMoveAxis(rt, 0, xPos, 1.0f, false);
  if (moveYPos) tween::LocalMoveAxis(rt, 1, yPos, 1.0f, false);
  if (moveZPos) tween::LocalMoveAxis(rt, 2, zPos, 1.0f, false);
}

engine::Routine ObjectMover::Rock() {
  while (startRotation && objectToMove) {
    const int frame = engine::Time::frameCount();
    // Both angles are relative to where their turn begins, so the default -90 and 90 about z
    // cancel out: four seconds away, four seconds back.
    co_await RotateObjectNow(pointA, 4.0f);
    co_await RotateObjectNow(pointB, 4.0f);
    if (engine::Time::frameCount() == frame) co_await engine::NextFrame();  // both skipped: never spin in place
  }
}

engine::Routine ObjectMover::RotateObjectNow(ui::Vector3 angles, float duration) {
  if (rotating || !objectToMove) co_return;
  rotating = true;
  const ui::Vector3 from = objectToMove->eulerAngles();
  const ui::Vector3 to{from.x + angles.x, from.y + angles.y, from.z + angles.z};
  float counter = 0;
  for (;;) {
    counter += engine::Time::deltaTime();
    // The clamp stops a long frame from overshooting: 4.1 of 4 seconds still gives 1. A zero or
    // negative duration jumps to the end in the first pass, without waiting for a frame.
    const float t = duration > 0 ? std::clamp(counter / duration, 0.0f, 1.0f) : 1.0f;
    if (!objectToMove) co_return;  // the object went away under the turn
    objectToMove->SetEulerAngles(
        {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t});
    if (counter >= duration) break;
    co_await engine::NextFrame();
  }
  rotating = false;
}

void Rotate::Start() { angle = ui::RectTransform::Of(gameObject())->eulerAngles(); }

void Rotate::Update() {
  // The angle is accumulated here and not read back from the object, so rotation set elsewhere is
  // overwritten in the next update. A frame of 0.02 seconds adds 2 degrees.
  angle.y += 100.0f * engine::Time::deltaTime();
  ui::RectTransform::Of(gameObject())->SetEulerAngles(angle);
}

void DragnMove::Start() { rectTransform = ui::RectTransform::Of(gameObject()); }

void DragnMove::OnDrag(ui::PointerEventData& e) {
  const ui::Vector2 p = e.position;
  if (!rectTransform) return;
  // A pointer on or beyond the screen edge leaves the object at its last position inside.
  if (p.x > 0 && p.x < static_cast<float>(ui::Screen::width()) && p.y > 0 &&
      p.y < static_cast<float>(ui::Screen::height()))
    rectTransform->SetPosition({p.x, p.y, 0});
}

void GetDestroyed::Start() { engine::Destroy(gameObject(), lifetime); }

void ButtonState::OnPointerDown(ui::PointerEventData&) {
  // A press discards an unread release and a release discards an unread press, so at most one of
  // the two latches is set.
  _isUp = false;
  _isPressed = true;
  _isDown = true;
}

void ButtonState::OnPointerUp(ui::PointerEventData&) {
  _isUp = true;
  _isPressed = false;
  _isDown = false;
}

bool ButtonState::isDown() { return std::exchange(_isDown, false); }
bool ButtonState::isUp() { return std::exchange(_isUp, false); }

int NaturalOrientation::GetDeviceDefaultOrientation() {
  const int rotation = static_cast<int>(device::GetDisplayRotation());
  const int orientation = static_cast<int>(device::GetConfigurationOrientation());
  const bool upright = rotation == ROTATION_0 || rotation == ROTATION_180;
  const bool turned = rotation == ROTATION_90 || rotation == ROTATION_270;
  // A landscape picture on an unturned display, or a portrait one on a display turned by a
  // quarter, means the device is naturally landscape. Rotation 1 with orientation 1 gives
  // LANDSCAPE; rotation 1 with orientation 2 gives PORTRAIT, as does an undefined orientation.
  if ((upright && orientation == ORIENTATION_LANDSCAPE) || (turned && orientation == ORIENTATION_PORTRAIT))
    return LANDSCAPE;
  return PORTRAIT;
}

}  // namespace zorvik
