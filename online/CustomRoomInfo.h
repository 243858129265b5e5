#pragma once
// A room request of the host form.
#include <cstdint>
#include <string>

namespace zorvik {

class CustomRoomInfo {
 public:
  std::string roomName;      // as typed, not trimmed
  std::string roomNameFull;  // filled by the name check
  std::uint8_t playersLimit = 0;
};

}  // namespace zorvik
