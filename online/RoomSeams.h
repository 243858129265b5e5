#pragma once
// What the board asks of the room while the online part (lobby, room protocol) is not built: the room it is
// in, and leaving it. Unbound, both go to the realtime client; a room double in the tests binds them to
// itself. The seams go once the online part owns the room.
#include <string>
#include <vector>

#include "engine/Seam.h"

namespace zorvik {

struct RoomState {
  bool inRoom = false;
  bool inLobby = false;
  bool isMasterClient = false;
  std::string localNickName;
  std::vector<std::string> playerNickNames;  // the room's players in service order
};

// The room as the realtime client sees it, unless a room seam is bound.
RoomState CurrentRoom();
// Leaves the room (become inactive) when in one, the lobby when in it.
void LeaveRoom();

namespace seams::Room {
inline engine::Seam<RoomState()> Current;
inline engine::Seam<void()> Leave;
}  // namespace seams::Room

}  // namespace zorvik
