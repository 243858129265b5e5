#pragma once
// Receivers of the client's callbacks. Every callback runs inside Client::pump(), on the main
// thread, to every registered target in registration order.
#include <string>
#include <vector>

#include "net/realtime/Types.h"

namespace realtime {

class CallbackTarget {
 public:
  virtual ~CallbackTarget() = default;
  // False skips this target for now (a disabled component stays registered but hears nothing).
  virtual bool acceptsCallbacks() const { return true; }
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
  virtual void OnLobbyStatisticsUpdate(const std::vector<LobbyStats>& /*lobbies*/) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnPlayerEnteredRoom(const Player& /*player*/) {}
  virtual void OnPlayerLeftRoom(const Player& /*player*/) {}
  virtual void OnMasterClientSwitched(const Player& /*newMaster*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
  virtual void OnRoomPropertiesUpdate(const Props& /*changed*/) {}
  virtual void OnPlayerPropertiesUpdate(const Player& /*player*/) {}
};

}  // namespace realtime
