/*
 * Keeps the room's data next to its text fields; AssignRoomInfo must fill them before a click,
 * since JoinThisRoomBtnClick decides by the stored counts and name.
 */
#pragma once
// One row of the lobby's room list.
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "net/realtime/Types.h"
#include "ui/Text.h"

namespace zorvik {

class RoomDetails : public engine::Component {
 public:
  realtime::RoomInfo roomData;
  int playersLimitInRoom = 0;
  int currentPlayersInRoom = 0;
  std::string onlyRoomName;
  std::string fullRoomName;
  engine::Ref<ui::Text> roomNameText, playersInRoomText, joinBtnText;

  void AssignRoomInfo(const realtime::RoomInfo* info);
  void JoinThisRoomBtnClick();
};

}  // namespace zorvik
