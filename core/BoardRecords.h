#pragma once
// Per-player board state shared by the board's components. Kept on the device only.

#include <optional>
#include <string>
#include <vector>

#include "core/User.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "json/Fields.h"
#include "text/Color.h"

namespace zorvik {

// One per player of the game, at index player number - 1 of Game.pinPlayerData.
class PinPlayers {
 public:
  int pinIndex = 0;  // 0 = at home, p = on block p
  std::optional<std::string> playerName;  // the full network nickname
  text::Color pinColor{0, 0, 0, 0};  // none until the pin object is made
  engine::Ref<engine::GameObject> pinToMove;  // the pin itself; empty once the player left
  bool didLeftGame = false;
};

class ActivePlayerData {
 public:
  int activePlID = 0;
  std::optional<std::string> activePlName;

  ZORVIK_JSON_FIELDS(ActivePlayerData, activePlID, activePlName)
  friend bool operator==(const ActivePlayerData&, const ActivePlayerData&) = default;
};

class PlayerPinsData {
 public:
  int playerID = 0;
  int pinsID = 0;

  ZORVIK_JSON_FIELDS(PlayerPinsData, playerID, pinsID)
  friend bool operator==(const PlayerPinsData&, const PlayerPinsData&) = default;
};

class Players {
 public:
  std::optional<std::string> name;
  int score = 0;
  int knowledgeScore = 0;
  std::optional<std::string> email;
  std::optional<std::string> age;
  std::vector<StatisticsAnswer> statisticAnswList;

  ZORVIK_JSON_FIELDS(Players, name, score, knowledgeScore, email, age, statisticAnswList)
  friend bool operator==(const Players&, const Players&) = default;
};

}  // namespace zorvik
