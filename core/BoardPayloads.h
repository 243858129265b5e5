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
};

class WinPlayerData {
 public:
  int winnnerID = 0;  // three n: the key peers read
  std::optional<std::string> winnerName;
  bool isGameLeft = false;
  float scores = 0;

  ZORVIK_JSON_FIELDS(WinPlayerData, winnnerID, winnerName, isGameLeft, scores)
};

class PlayerPosData {
 public:
  int playerID = 0;
  int playerPos = 0;  // 1-based place
  std::optional<std::string> playerName;
  float playerScores = 0;

  ZORVIK_JSON_FIELDS(PlayerPosData, playerID, playerPos, playerName, playerScores)
};

class FinishPlayerData {
 public:
  std::vector<PlayerPosData> playerData;  // in finishing order
  bool IsGameSessionEnded = false;

  ZORVIK_JSON_FIELDS(FinishPlayerData, playerData, IsGameSessionEnded)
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
};

// The pin colours of a game, index = player number - 1. Its text carries only colorDataListHolder and each
// colour's r, g, b, a: {"colorDataListHolder":[{"r":0.5,"g":1.0,"b":0.25,"a":1.0}]}.
class ColorData {
 public:
  std::vector<text::Color> colorDataListHolder;

  ZORVIK_JSON_FIELDS(ColorData, colorDataListHolder)
};

class PlayerLeftData {
 public:
  int plID = 0;
  std::optional<std::string> plName;
  std::optional<std::string> plEmail;

  ZORVIK_JSON_FIELDS(PlayerLeftData, plID, plName, plEmail)
};

}  // namespace zorvik
