#pragma once
// Keeps one object's placement alike on every device of a room: the owner of the object's network view
// writes position and rotation into the state stream, every other device takes them over at once.
#include "net/realtime/Network.h"
#include "net/realtime/Types.h"

namespace zorvik {

// Rotation between the engine's Euler angles (degrees, z, then x, then y) and the stream's quaternion.
realtime::Quat QuatFromEuler(float xDeg, float yDeg, float zDeg);
void EulerFromQuat(const realtime::Quat& q, float& xDeg, float& yDeg, float& zDeg);

class SyncImageObject : public realtime::NetworkBehaviour {
 public:
  realtime::Vec3 realPos{};
  realtime::Quat realRot{};
  float moveSpeed = 0;

  void OnNetworkSerializeView(realtime::Stream& stream, const realtime::MessageInfo& info) override;
};

// A networked holder of an image reference; it sends nothing.
class NetworkImageReference : public realtime::NetworkBehaviour {
 public:
  void OnNetworkSerializeView(realtime::Stream&, const realtime::MessageInfo&) override {}
};

}  // namespace zorvik
