/*
 * Finds the local player's number, keeps the dice button in step with the die, and turns a tap on
 * the pin into a move. SetPlayerData must settle pl_ID first, since the button state and the
 * record lookup both depend on it. A tap reads the pin's record and the rolled face, moves the pin
 * through Game and publishes the same move for the other devices. Where the face allows no step,
 * control mostly goes back to Manager::TurnAgain.
 */
#include "game/board/Player.h"

#include "core/Bus.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/quiz/QuizMngr.h"
#include "net/realtime/Client.h"
#include "ui/Button.h"

namespace zorvik {

using engine::Log;

void Player::Start() {
  SubscribeBus(this, BusHandlers().On<MSG_ID::WRONG_ANSWER_DONT_MOVE>([this] { OnWrongAnswer(); }));
  StartRoutine(SetPlayerData());
}

engine::Routine Player::SetPlayerData() {
  QuizMngr* quiz = QuizMngr::Instance.get();
  // Without a quiz or user details a default User stands in, so the fields below are still filled,
  // with empty text where nothing is set.
  const User user = quiz && quiz->userInGameDetails ? *quiz->userInGameDetails : User();
  pl_name = user.username.value_or("");
  ClientManager* cm = ClientManager::Instance.get();
  const std::vector<std::string> list = cm ? cm->InGamePlayersList : std::vector<std::string>{};
  // The full network nickname is unique by its suffix; the typed name is not.
  pl_ID = ClientManager::FindOwnNumber(list, realtime::Client::Default().localPlayer().nickName(), pl_name);
  // This loop only writes the log; pl_ID was already decided above and is not changed here.
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    Log::Error(list[i] + "\tPl_Name : " + pl_name);
    if (list[i].empty()) continue;
    Log::Error("A " + pl_name);
    Log::Error("B " + NameBeforeUnderscore(list[i]));
    if (i + 1 == pl_ID) break;
  }
  if (pl_ID == 0) Log::Error("Player ID Not Found!!!");
  Log::Error("Player Found ID : " + std::to_string(pl_ID));
  pl_email = user.userEmail.value_or("");
  pl_age = user.userAge;

  // pl_ID is already set during this wait, but the turn is not announced until Game exists,
  // because the steps below write to it.
  co_await engine::Seconds(0.5);
  while (!game) co_await engine::NextFrame();
  // 0 means the own name was not in the list. Going on would read list[-1] and announce a turn for
  // nobody.
  if (pl_ID == 0) co_return;
  if (game->playerNameTextbox && pl_ID <= static_cast<int>(list.size()))
    game->playerNameTextbox->text = NameBeforeUnderscore(list[pl_ID - 1]);
  // Manager::Update sees this as a turn change and runs its first status update from it.
  if (manager) manager->playerTurnID = pl_ID;
  if (pl_ID != 1) game->initial = true;
}

void Player::Update() {
  if (!game) return;
  // The activeSelf test limits the hiding and its log line to one pass, although Update runs every
  // frame.
  if (game->isMyGameOver && buttonBounceDice && buttonBounceDice->activeSelf()) {
    Log::Error("Game Over -> so hide the dice button");
    buttonBounceDice->SetActive(false);
  }
  if (!buttonBounceDice) return;
  auto* button = buttonBounceDice->GetComponent<ui::Button>();
  auto* anim = buttonBounceDice->GetComponent<ui::Animator>();
  const bool animOn = anim && anim->enabled();
  const bool buttonOn = button && button->interactable;
  const int turn = manager ? manager->playerTurnID : -1;
  // Switching on needs a free die and the own turn, while switching off needs only a locked die.
  // With a free die on another player's turn, the button keeps its state.
  if (game->canBounceDice && pl_ID == turn) {
    // An absent animator does not count as switched off, so a button without one is not written
    // again every frame.
    if (!buttonOn || (anim && !animOn)) {
      if (button) button->interactable = true;
      if (anim) anim->SetEnabled(true);
    }
  } else if (!game->canBounceDice) {
    if (buttonOn || animOn) {
      if (button) button->interactable = false;
      if (anim) anim->SetEnabled(false);
    }
  }
}

void Player::buttonmov() {
  if (!game || !manager) return;
  PinPlayers* rec = game->Record(pl_ID - 1);
  if (!pcTurn) {
    // The listener sits on the own pin, so its name is read directly (a click may come without a selection).
    const std::string name = rec && rec->pinToMove ? rec->pinToMove->name() : "";
    if (name.size() < 2) return;
    // The first character of the pin's name is its colour and the second its number: "R2" gives
    // 'R' and 2. A second character that is not a digit gives -1.
    pinColorSelected = name[0];
    pinSelected = name[1];
    pl_PinID = (name[1] >= '0' && name[1] <= '9') ? name[1] - '0' : -1;
  }
  Log::Error("Pin Selected, Now checking if can be moved or not !!!");
  // A tap moves the pin only once the roll's question was answered correctly.
  if (!manager->veriftour(pl_ID) || !game->verif || !game->moveEarned || !rec) return;

  game->DisablePinHighlighter(pl_ID);
  auto move = std::make_shared<PlayerMove>();
  move->playerID = pl_ID;
  move->pinID = pl_PinID;
  const int f = game->facedice;
  Log::Error("New Face : " + std::to_string(f));
  // Position and track length are read before any move, since the branches below overwrite
  // rec->pinIndex.
  const int P = rec->pinIndex;
  const int N = game->BlockCount();
  engine::GameObject* pin = rec->pinToMove.get();
  // Captures by reference, so the start and end indices must be filled in before each call.
  auto send = [&](const char* tag) {
    Log::Error(std::string("****************** ") + tag +
               " Sending other Clients to move this Pin in their View ******************");
    Log::Error("Starting Index : " + std::to_string(move->startMoveIndex) + "\tFace ID : " + std::to_string(f) +
               "\t Ending Index : " + std::to_string(move->endMoveIndex));
    PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(this, move);
  };
  // A six is the only face that brings a pin out of its start point. The others are told start 1
  // and end 1, the first block.
  if (P == 0 && f == 6) {
    rec->pinIndex = game->MovePlayerPin(0, pin, pl_ID - 1, false, 0);
    move->startMoveIndex = 1;
    move->endMoveIndex = 1;
    send("1-1");
  } else if (P > 0 && f == 6 && P + 6 <= N) {
    // The published range is built on the index that MovePlayerPin returned, not on P: a return of
    // 10 with a six is sent as 10 to 16.
    rec->pinIndex = game->MovePlayerPin(P, pin, pl_ID - 1, false, 0);
    move->startMoveIndex = rec->pinIndex;
    move->endMoveIndex = rec->pinIndex + 6;
    send("1-2");
  } else if (P > 0 && f == 6) {
    // A six that would overshoot moves nothing. With 50 blocks and the pin at 46, 52 is past the
    // end, so the turn simply starts again.
    Log::Error("Calling TurnOverWait() From Player -> btnMov() -> 1");
    manager->TurnAgain();
  } else if (P == N && f != 6) {
    game->canBounceDice = false;
  } else if (P > 0 && P + f <= N) {
    // Reaching the last block exactly is allowed: 46 plus 4 on a track of 50 passes the test, 46
    // plus 5 falls through to the next branch.
    rec->pinIndex = game->MovePlayerPin(P, pin, pl_ID - 1, false, 0);
    move->startMoveIndex = rec->pinIndex;
    move->endMoveIndex = rec->pinIndex + f;
    send("1-3");
    // The walk's end frees the die; a second step started here would free it mid-walk.
    Log::Error("Calling TurnOverWait() From Player -> btnMov() -> 2");
  } else if (P > 0) {
    Log::Error("Calling TurnOverWait() From Player -> btnMov() -> 3");
    manager->TurnAgain();
  } else {
    // Left for a pin at its start point with a face other than six: it has to stay there, so a new
    // roll is offered.
    Log::Error("Calling TurnOverWait() From Player -> btnMov() -> 4");
    manager->TurnAgain();
  }
}

// A wrong answer costs the move: TurnAgain clears verif and moveEarned, so the rolled face can no
// longer be used. If the pin has not left its start point, firstTurnTime is set again as well.
void Player::OnWrongAnswer() {
  Log::Error("Receiving Wrong Answer So Changing Turn");
  if (game)
    if (const PinPlayers* rec = game->Record(pl_ID - 1))
      if (rec->pinIndex == 0) game->firstTurnTime = true;
  if (manager) manager->TurnAgain();
}

void Player::SkipTurn() {
  Log::Error("Calling TurnOverWait() From Player -> SkipTurn()");
  if (manager) manager->TurnAgain();
}

void Player::TimeUpNextTurn() {
  Log::Error("Calling TurnOverWait() From Player -> TimeUpNextTurn()");
  if (manager) manager->TurnAgain();
}

engine::Routine Player::TurnOverWait() {
  if (!game || game->isMyGameOver) co_return;
  game->canBounceDice = false;
  game->verif = false;
  pcTurn = false;
  co_await engine::Seconds(1);
  Log::Error("Here Debug TurnOver Delay");
}

}  // namespace zorvik
