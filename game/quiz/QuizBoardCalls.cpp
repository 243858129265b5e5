// The quiz's calls into the board, kept in one place.
#include "engine/GameObject.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#include "game/quiz/QuizMngr.h"

namespace zorvik {

// Carries out one board step for the local player's own pl_ID. Does nothing until a manager with
// both a game and a player is found.
void QuizMngr::TellBoard(BoardStep step) {
  Manager* manager = managerRef.get();
  if (!manager) {
    // The found manager is kept in managerRef, so the scene is searched again only when that
    // reference is empty.
    manager = engine::FindObjectOfType<Manager>(true);
    if (manager) managerRef = manager;
  }
  if (!manager) return;
  Game* game = manager->game.get();
  Player* player = manager->player.get();
  if (!game || !player) return;
  const int own = player->pl_ID;
  switch (step) {
    case BoardStep::HandAnim: game->EnableHandAnim(own); break;
    case BoardStep::HighlightAfterCorrect:
      // The highlighter is switched on only while it is the local player's turn.
      if (manager->playerTurnID == own)
        game->EnableHighLighter(own);
      else
        game->DisablePinHighlighter(own);
      break;
    case BoardStep::DisableHighlight: game->DisablePinHighlighter(own); break;
  }
}

}  // namespace zorvik
