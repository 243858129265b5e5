/*
 * Counts down the current turn, drains the ring of the player who holds it, and at zero takes the
 * turn away if it is the local player's. The countdown is a named routine, so a stop or restart
 * cancels it by that name. The turn number is read from the board's manager on every pass, so the
 * ring drawn follows the turn.
 */
#include "game/board/PlayerTurnTimer.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"

namespace zorvik {

using engine::Log;

engine::Ref<PlayerTurnTimer> PlayerTurnTimer::Instance;

void PlayerTurnTimer::Awake() {
  // The first instance stays registered; a later one destroys itself.
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
}

namespace {
Manager* BoardManager() {
  Game* game = Game::instance.get();
  return game ? game->manager.get() : nullptr;
}
}  // namespace

// playerTurnID counts from 1 and the list from 0. No manager or a number outside the list gives
// null, which callers must check.
ui::Image* PlayerTurnTimer::TurnImage() const {
  Manager* m = BoardManager();
  const int i = m ? m->playerTurnID - 1 : -1;
  if (i < 0 || i >= static_cast<int>(playerTimerImgList.size())) return nullptr;
  return playerTimerImgList[i].get();
}

void PlayerTurnTimer::StartPlayerTurnTimer() { ResetTurnTimer(); }

void PlayerTurnTimer::ResetTurnTimer() {
  // Stopping first leaves one countdown running and hides the rings of other players.
  StopTurnTimer();
  if (ui::Image* img = TurnImage()) {
    img->fillAmount = 1;
    img->SetEnabled(true);
  }
  StartRoutine("TurnCountDown", TurnCountDown());
}

void PlayerTurnTimer::StopTurnTimer() {
  StopRoutine("TurnCountDown");
  for (auto& img : playerTimerImgList)
    if (img) {
      img->SetEnabled(false);
      img->fillAmount = 1;
    }
}

engine::Routine PlayerTurnTimer::TurnCountDown() {
  float elapsed = 0;
  while (remainingTime > 0) {
    elapsed += engine::Time::deltaTime();
    // With 20 seconds, 5 elapsed leaves 15 and a fill of 0.75.
    remainingTime = static_cast<float>(_countdownTime) - elapsed;
    if (ui::Image* img = TurnImage())
      img->fillAmount = _countdownTime > 0 ? remainingTime / static_cast<float>(_countdownTime) : 0;
    if (remainingTime > 0) co_await engine::NextFrame();
  }
  StopTurnTimer();
  // Must be above 0, or the next countdown would skip its loop; the first pass overwrites it.
  remainingTime = 30;
  Manager* m = BoardManager();
  if (Game* game = Game::instance.get()) game->DisablePinHighlighter(m ? m->playerTurnID : 0);
  TurnTimeUp();
}

void PlayerTurnTimer::TurnTimeUp() {
  Log::Error("Inside TurnTimeUp()");
  ClientManager* cm = ClientManager::Instance.get();
  if (!cm || !cm->gameScriptRef) return;
  Manager* m = cm->gameScriptRef->manager.get();
  Player* p = m ? m->player.get() : nullptr;
  const int own = p ? p->pl_ID : 0;
  Log::Error("TurnTimeUp -> " + std::to_string(own));
  // own is 0 without a player, so the test of p keeps a turn number of 0 from matching.
  if (m && m->playerTurnID == own && p) {
    Log::Error("Time is up for " + p->pl_name);
    p->TimeUpNextTurn();
  }
}

}  // namespace zorvik
