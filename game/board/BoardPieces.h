#pragma once
// Small components of the board: the jump blocks, the pin's details and a players-panel row.
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Graphic.h"

namespace zorvik {

enum class JumpType { Ladder = 0, SnakeHead = 1 };

// On a block that starts a jump. Positions are 1-based (block p is child p - 1 of the way points).
class LadderORSnakeHead : public engine::Component {
 public:
  JumpType jumpStyle = JumpType::Ladder;
  int currentBlockIndex = 0;
  int jumpToBlockIndex = 0;
  int Distance() const { return jumpToBlockIndex - currentBlockIndex; }
};

class PinButtonDetails : public engine::Component {
 public:
  int thisPinPlayerID = 0;
  ui::Color thisPinBtnColor{0, 0, 0, 0};
  engine::Ref<ui::Image> ringInsideFillerImg;
};

// One jump of a board layout, as the scene builder lays it out.
struct JumpSpec {
  JumpType style = JumpType::Ladder;
  int from = 0;
  int to = 0;
};

// Checks a board's jumps: each starts on its own block, ends on the board, climbs for a ladder and drops
// for a snake head, at most one per block, and no chain of jumps comes back to a block it passed.
// Returns the faults found (empty when the board is sound).
std::vector<std::string> ValidateJumps(int blockCount, const std::vector<JumpSpec>& jumps);
// The same checks on the LadderORSnakeHead components found under a way-point list (blocks = children).
std::vector<std::string> ValidateBoard(const engine::GameObject& wayPointList);

class PlayerListDetails : public engine::Component {
 public:
  enum class PositionList { None = 0, Gold = 1, Silver = 2, Bronze = 3 };
  int playerID = 0;
  std::optional<std::string> playerName;
  int playerPinIndex = 0;
  ui::Color playerPinColor{0, 0, 0, 0};
  bool hasMedal = false;
  PositionList medalPosition = PositionList::None;
  int positionTook = 0;

  // Copies the fields and draws the row from the record of its player number.
  void FillData(const PlayerListDetails& playerDataToFill);
};

}  // namespace zorvik
