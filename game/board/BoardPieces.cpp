/*
 * Checks the board's jump layout and fills one row of the player list. ValidateBoard reads the
 * jumps off the block objects and passes them to ValidateJumps; both collect faults as texts
 * instead of stopping at the first, so an empty result means none was found. FillData copies a
 * row's values, then draws from what Game and ClientManager hold at that moment, so it must be
 * called again after they change.
 */
#include "game/board/BoardPieces.h"

#include <map>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/loaders/UITextHolder.h"
#include "ui/Text.h"

namespace zorvik {

std::vector<std::string> ValidateJumps(int blockCount, const std::vector<JumpSpec>& jumps) {
  std::vector<std::string> faults;
  std::map<int, int> next;  // block -> jump target
  for (const auto& j : jumps) {
    const std::string what = (j.style == JumpType::Ladder ? "ladder " : "snake head ") + std::to_string(j.from) +
                             "->" + std::to_string(j.to);
    if (j.from < 1 || j.from > blockCount) faults.push_back(what + ": starts off the board");
    if (j.to < 1 || j.to > blockCount) faults.push_back(what + ": ends off the board");
    if (j.style == JumpType::Ladder && j.to <= j.from) faults.push_back(what + ": a ladder must climb");
    if (j.style == JumpType::SnakeHead && j.to >= j.from) faults.push_back(what + ": a snake head must drop");
    if (next.count(j.from)) faults.push_back(what + ": a second jump on block " + std::to_string(j.from));
    // With two jumps on one block the later one stays, and the loop check below follows only that
    // one.
    next[j.from] = j.to;
  }
  for (const auto& [start, first] : next) {
    int at = start;
    for (std::size_t hops = 0; next.count(at); ++hops) {
      at = next[at];
      // The hop limit catches a loop that the start only leads into. With 5->3, 3->9 and 9->3, the
      // walk from 5 never returns to 5 and stops on its fifth hop, when hops is 4 and the map
      // holds 3 jumps.
      if (at == start || hops > next.size()) {
        faults.push_back("jumps from block " + std::to_string(start) + " loop back");
        break;
      }
    }
  }
  return faults;
}

std::vector<std::string> ValidateBoard(const engine::GameObject& wayPointList) {
  std::vector<JumpSpec> jumps;
  std::vector<std::string> faults;
  for (int i = 0; i < wayPointList.childCount(); ++i) {
    auto* jump = wayPointList.GetChild(i)->GetComponent<LadderORSnakeHead>();
    if (!jump) continue;
    // The child's position is the real block number; a differing stored index is reported, but the
    // jump is still checked from i + 1.
    if (jump->currentBlockIndex != i + 1)
      faults.push_back("block " + std::to_string(i + 1) + " carries the index " +
                       std::to_string(jump->currentBlockIndex));
    jumps.push_back({jump->jumpStyle, i + 1, jump->jumpToBlockIndex});
  }
  auto more = ValidateJumps(wayPointList.childCount(), jumps);
  faults.insert(faults.end(), more.begin(), more.end());
  return faults;
}

void PlayerListDetails::FillData(const PlayerListDetails& d) {
  playerID = d.playerID;
  playerName = d.playerName;
  playerPinIndex = d.playerPinIndex;
  playerPinColor = d.playerPinColor;
  hasMedal = d.hasMedal;
  medalPosition = d.medalPosition;
  positionTook = d.positionTook;

  Game* game = Game::instance.get();
  ClientManager* cm = ClientManager::Instance.get();
  if (!game || !cm) return;
  // Player numbers start at 1, so player 1 reads slot 0. A number outside the list keeps the
  // copied values but draws nothing.
  const int k = playerID - 1;
  if (k < 0 || k >= static_cast<int>(game->pinPlayerData.size())) return;
  const PinPlayers& rec = game->pinPlayerData[k];
  engine::GameObject* block = gameObject()->FindChild("BlockImg");
  if (!block) return;
  if (auto* go = block->FindChild("PlayerNameTxt"))
    if (auto* t = go->GetComponent<ui::Text>()) t->text = NameBeforeUnderscore(rec.playerName.value_or(""));
  if (auto* go = block->FindChild("PlayerPinRingImg/Filler"))
    if (auto* img = go->GetComponent<ui::Image>()) img->color = rec.pinColor;
  if (auto* go = block->FindChild("PinIndex"))
    if (auto* t = go->GetComponent<ui::Text>()) t->text = std::to_string(rec.pinIndex);
  if (auto* medal = block->FindChild("MedalImg")) {
    // Matched by player number: typed names need not be unique.
    const auto& list = cm->winPlayerFinishList.playerData;
    int i = -1;
    for (int b = 0; b < static_cast<int>(list.size()); ++b)
      if (list[b].playerID == playerID) {
        i = b;
        break;
      }
    // The position in the finish list is the place taken: i = 1 is second place and takes sprite
    // 1. A player not in the list has i = -1, and the medal is left as it was.
    if (i >= 0 && i < 3) {
      if (auto* img = medal->GetComponent<ui::Image>())
        if (i < static_cast<int>(game->winPosMedalSprite.size())) img->sprite = game->winPosMedalSprite[i];
      medal->SetActive(true);
    } else if (i >= 3) {
      engine::Log::Error("No Medal For Getting : " + std::to_string(i) + " Position");
      medal->SetActive(false);
    }
  }
  if (auto* left = block->FindChild("GameLeftTxt")) {
    if (auto* t = left->GetComponent<ui::Text>()) {
      const std::string s = UITextHolder::TextOf("gameRoomLeftTxt");
      // An empty text keeps the label's present wording.
      if (!s.empty()) t->text = s;
    }
    left->SetActive(rec.didLeftGame);
  }
}

}  // namespace zorvik
