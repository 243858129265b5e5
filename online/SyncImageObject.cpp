/*
 * Copies a rectangle's position and rotation through the network stream, in a direction chosen by
 * the stream's writing flag. Rotation travels as a quaternion, so the two conversion functions
 * must stay exact inverses in axis order.
 */
#include "online/SyncImageObject.h"

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "ui/RectTransform.h"

namespace zorvik {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}

// Builds the product from half angles: (0, 90, 0) gives w and y of about 0.707, with x and z at 0.
realtime::Quat QuatFromEuler(float xDeg, float yDeg, float zDeg) {
  const float cx = std::cos(xDeg * kDeg / 2), sx = std::sin(xDeg * kDeg / 2);
  const float cy = std::cos(yDeg * kDeg / 2), sy = std::sin(yDeg * kDeg / 2);
  const float cz = std::cos(zDeg * kDeg / 2), sz = std::sin(zDeg * kDeg / 2);
  // q = qy * qx * qz (z applied first, then x, then y)
  realtime::Quat q;
  q.w = cy * cx * cz + sy * sx * sz;
  q.x = cy * sx * cz + sy * cx * sz;
  q.y = sy * cx * cz - cy * sx * sz;
  q.z = cy * cx * sz - sy * sx * cz;
  return q;
}

void EulerFromQuat(const realtime::Quat& q, float& xDeg, float& yDeg, float& zDeg) {
  // Rounding can push the sine just past 1, where asin would return NaN, hence the clamp.
  const float sinX = std::clamp(2 * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  xDeg = std::asin(sinX) / kDeg;
  yDeg = std::atan2(2 * (q.w * q.y + q.x * q.z), 1 - 2 * (q.x * q.x + q.y * q.y)) / kDeg;
  zDeg = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.x * q.x + q.z * q.z)) / kDeg;
}

void SyncImageObject::OnNetworkSerializeView(realtime::Stream& stream, const realtime::MessageInfo&) {
  auto* rt = GetComponent<ui::RectTransform>();
  if (!rt) return;
  if (stream.isWriting()) {
    const auto p = rt->position();
    const auto e = rt->eulerAngles();
    stream.sendNext(realtime::Vec3{p.x, p.y, p.z});
    stream.sendNext(QuatFromEuler(e.x, e.y, e.z));
    return;
  }
  // Read in the order they were sent, position first; each value is then applied or ignored on its
  // own.
  const auto pos = stream.receiveNext();
  const auto rot = stream.receiveNext();
  // A peer's stream that does not hold a placement changes nothing.
  if (const auto* p = std::get_if<realtime::Vec3>(&pos)) rt->SetPosition({p->x, p->y, p->z});
  if (const auto* q = std::get_if<realtime::Quat>(&rot)) {
    float x = 0, y = 0, z = 0;
    EulerFromQuat(*q, x, y, z);
    rt->SetEulerAngles({x, y, z});
  }
}

}  // namespace zorvik
