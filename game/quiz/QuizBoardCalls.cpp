// The quiz's calls into the board, kept in one place. A build without the board leaves them out.
#include "engine/GameObject.h"
#include "game/quiz/QuizMngr.h"

#if __has_include("game/board/Manager.h")
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#define ZORVIK_QUIZ_HAS_BOARD 1
#endif

namespace zorvik {

#ifndef ZORVIK_QUIZ_HAS_BOARD
void QuizMngr::TellBoard(BoardStep) {}
#else
void QuizMngr::TellBoard(BoardStep step) {
  Manager* manager = managerRef.get();
  if (!manager) {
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
      if (manager->playerTurnID == own)
        game->EnableHighLighter(own);
      else
        game->DisablePinHighlighter(own);
      break;
    case BoardStep::DisableHighlight: game->DisablePinHighlighter(own); break;
  }
}

#endif

}  // namespace zorvik
