#pragma once
// Records the board exchanges with the other devices of the room (compact JSON) or puts on the bus.

#include <optional>
#include <string>
#include <vector>

#include "core/ColorJson.h"
#include "json/Fields.h"
#include "text/Color.h"

namespace zorvik {

class PlayerMove {
 public:
  int playerID = 0;
  int pinID = 0;
  int startMoveIndex = 0;  // the pin's position after the move: receivers walk the pin to it
  int endMoveIndex = 0;
  bool isJump = false;

  ZORVIK_JSON_FIELDS(PlayerMove, playerID, pinID, startMoveIndex, endMoveIndex, isJump)
  friend bool operator==(const PlayerMove&, const PlayerMove&) = default;
};

class WinPlayerData {
 public:
  int winnnerID = 0;  // three n: the key peers read
  std::optional<std::string> winnerName;
  bool isGameLeft = false;
  float scores = 0;

  ZORVIK_JSON_FIELDS(WinPlayerData, winnnerID, winnerName, isGameLeft, scores)
  friend bool operator==(const WinPlayerData&, const WinPlayerData&) = default;
};

class PlayerPosData {
 public:
  int playerID = 0;
  int playerPos = 0;  // 1-based place
  std::optional<std::string> playerName;
  float playerScores = 0;

  ZORVIK_JSON_FIELDS(PlayerPosData, playerID, playerPos, playerName, playerScores)
  friend bool operator==(const PlayerPosData&, const PlayerPosData&) = default;
};

class FinishPlayerData {
 public:
  std::vector<PlayerPosData> playerData;  // in finishing order
  bool IsGameSessionEnded = false;

  ZORVIK_JSON_FIELDS(FinishPlayerData, playerData, IsGameSessionEnded)
  friend bool operator==(const FinishPlayerData&, const FinishPlayerData&) = default;
};

class KillPinData {
 public:
  int playerIDToKill = 0;
  int pinKilledIndex = 0;
  std::optional<std::string> killedPinName;
  int killedPinWayPointIndex = 0;
  std::optional<std::string> killedPinInitPosHolderName;

  ZORVIK_JSON_FIELDS(KillPinData, playerIDToKill, pinKilledIndex, killedPinName, killedPinWayPointIndex,
                     killedPinInitPosHolderName)
  friend bool operator==(const KillPinData&, const KillPinData&) = default;
};

// The pin colours of a game, index = player number - 1. Its text carries only colorDataListHolder and each
// colour's r, g, b, a: {"colorDataListHolder":[{"r":0.5,"g":1.0,"b":0.25,"a":1.0}]}.
class ColorData {
 public:
  std::vector<text::Color> colorDataListHolder;

  ZORVIK_JSON_FIELDS(ColorData, colorDataListHolder)
  friend bool operator==(const ColorData&, const ColorData&) = default;
};

class PlayerLeftData {
 public:
  int plID = 0;
  std::optional<std::string> plName;
  std::optional<std::string> plEmail;

  ZORVIK_JSON_FIELDS(PlayerLeftData, plID, plName, plEmail)
  friend bool operator==(const PlayerLeftData&, const PlayerLeftData&) = default;
};

}  // namespace zorvik
