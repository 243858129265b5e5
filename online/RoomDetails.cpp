/*
 * Fills a lobby row from the service's room info and, on a click, either passes the full room name
 * to the lobby or shows that the room is full.
 */
#include "online/RoomDetails.h"

#include <vector>

#include "engine/Log.h"
#include "online/HostJoinRoomManager.h"
#include "online/LobbyManager2.h"

namespace zorvik {

using engine::Log;

namespace {
// Cuts at each underscore and keeps empty parts: "a__b" gives "a", "" and "b". An empty name gives
// one empty part, so the result is never empty.
std::vector<std::string> SplitName(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = name.find('_', start);
    parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}
}  // namespace

void RoomDetails::AssignRoomInfo(const realtime::RoomInfo* info) {
  if (!info) return;
  roomData = *info;
  fullRoomName = info->name;
  playersLimitInRoom = info->maxPlayers;
  currentPlayersInRoom = info->playerCount;
  const auto parts = SplitName(info->name);
  Log::Error("Room name parts : " + std::to_string(parts.size()));
  for (const auto& p : parts) Log::Error("Room name part : " + p);
  // A name of fewer than three parts (not made by this game) is shown whole.
  if (parts.size() < 3) {
    onlyRoomName = info->name;
  } else {
    // For "x_y_Quiz_7" onlyRoomName is "Quiz" and the row shows "Quiz_7". Joining uses
    // fullRoomName, which stays uncut.
    onlyRoomName = parts[2];
  }
  std::string shown = onlyRoomName;
  if (parts.size() > 3) shown += "_" + parts[3];
  if (roomNameText) roomNameText->text = shown;
  if (playersInRoomText)
    playersInRoomText->text = std::to_string(currentPlayersInRoom) + "/" + std::to_string(playersLimitInRoom);
}

void RoomDetails::JoinThisRoomBtnClick() {
  // Compares the counts from the last AssignRoomInfo, not the room's state at the moment of the
  // click.
  if (currentPlayersInRoom < playersLimitInRoom) {
    Log::Error("Still have space for new player");
    if (LobbyManager2* lobby = LobbyManager2::Instance.get()) lobby->ReceiveCallForJoiningSpecificRoom(fullRoomName);
    return;
  }
  const std::string text = LobbyText("roomFullTxt",
                                     "Room Limit has reached, cannot join this room. Try to join or create another room!");
  Log::Error(text);
  if (HostJoinRoomManager* hj = HostJoinRoomManager::instance.get()) hj->DisplayRoomJoinFailureMessage(text);
}

}  // namespace zorvik
