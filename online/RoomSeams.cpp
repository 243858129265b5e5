/*
 * Answers the board's room questions through a bound seam when there is one, otherwise through the
 * default realtime client.
 */
#include "online/RoomSeams.h"

#include "net/realtime/Client.h"

namespace zorvik {

RoomState CurrentRoom() {
  if (auto bound = seams::Room::Current.Call()) return *bound;
  RoomState r;
  auto& client = realtime::Client::Default();
  r.inRoom = client.inRoom();
  r.inLobby = client.inLobby();
  r.isMasterClient = client.isMasterClient();
  r.localNickName = client.localPlayer().nickName();
  if (r.inRoom)
    for (const auto& p : client.playerList()) r.playerNickNames.push_back(p.nickName);
  return r;
}

void LeaveRoom() {
  // A bound seam takes over the whole leave, and the client is not touched.
  if (seams::Room::Leave.Call()) return;
  auto& client = realtime::Client::Default();
  if (client.inRoom()) client.leaveRoom(true);
  if (client.inLobby()) client.leaveLobby();
}

}  // namespace zorvik
