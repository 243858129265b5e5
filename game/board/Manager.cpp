/*
 * Runs the turn state on this device. Update watches playerTurnID and, on a change, has Game
 * react, checks that the player is still active and refreshes the status text. TurnAgain hands the
 * turn to the own player, locks the die through Game's flags and starts a delayed routine that
 * frees it. Start fills the active-player list which the turn check searches later, so it has to
 * run before the first turn change.
 */
#include "game/board/Manager.h"

#include "core/Bus.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Player.h"
#include "game/loaders/UITextHolder.h"
#include "net/realtime/Client.h"

namespace zorvik {

using engine::Log;

Manager::Manager() : listplayer{"", ""} {}

void Manager::Start() {
  SubscribeBus(this, BusHandlers().OnMessage(MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS,
                                             [this](const RXMsg& msg) {
                                               auto who = BusData<MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS>(msg);
                                               QuestionStatusNotificationStatus(who ? *who : "");
                                             }));
  // The head count is taken once here. Win later compares it with the players still in the room,
  // so it must stay the number at the start.
  const int count = static_cast<int>(realtime::Client::Default().playerList().size());
  listplayer = {"VSPer", std::to_string(count)};
  totalNumofPlayers = count;
  if (auto* cm = ClientManager::Instance.get())
    for (int j = 0; j < static_cast<int>(cm->InGamePlayersList.size()); ++j)
      if (!cm->InGamePlayersList[j].empty()) {
        ActivePlayerData a;
        // IDs are list positions counted from 1, and empty slots still use up a number: a list of
        // "ann", "" and "bob" yields the IDs 1 and 3.
        a.activePlID = j + 1;
        a.activePlName = cm->InGamePlayersList[j];
        cm->activePlayerList.push_back(a);
      }
}

void Manager::Update() {
  // Both IDs start at 0, so nothing happens until a turn ID is assigned; after that the steps
  // below run once per change.
  if (playerTurnID == lastTurnId) return;
  // Stored before the calls below because CheckPlayerDisconnectedTurn looks up lastTurnId, not
  // playerTurnID.
  lastTurnId = playerTurnID;
  Log::Error("Turn ID : " + std::to_string(playerTurnID));
  if (game) {
    game->automatiquescale(playerTurnID);
    CheckPlayerDisconnectedTurn();
  }
  // Comes after the disconnect check, which may move the turn to the own player through SkipTurn;
  // the text then already shows the new turn.
  TurnStatusNotification();
}

void Manager::TurnAgain() {
  const int own = player ? player->pl_ID : 0;
  playerTurnID = own;
  if (game) {
    // Player::buttonmov needs verif and moveEarned, so clearing them also blocks pin taps until a
    // new roll has earned a move.
    game->canBounceDice = false;
    game->verif = false;
    game->moveEarned = false;
    game->questionPending = false;
  }
  if (player) player->pcTurn = false;
  // One pending free at a time: the newest step decides when the die comes back.
  StopRoutine("TurnAgain");
  StartRoutine("TurnAgain", TurnAgainRoutine());
}

void Manager::CancelTurnAgain() { StopRoutine("TurnAgain"); }

engine::Routine Manager::TurnAgainRoutine() {
  co_await engine::Seconds(0.5);
  // A walk still running holds the die; its own end frees it.
  if (game && game->localWalksRunning > 0) co_return;
  Log::Error("Getting Turn Again");
  if (game) {
    game->canBounceDice = true;
    // The counter rises by one per freed die and drops to 0 once it has reached showAdAtTurn. With
    // a value of 3 it runs 1, 2, 3, 0, so the reset falls on every fourth pass.
    if (game->turnCounterForAds < game->showAdAtTurn) {
      game->turnCounterForAds += 1;
      Log::Error("Increasing Ad Counter : " + std::to_string(game->turnCounterForAds));
    } else {
      game->turnCounterForAds = 0;
      Log::Error("Resetting Ad Counter : 0");
      Log::Error("Now Time for some Ads");
    }
  }
}

// Tells whether the current face keeps the pin on the track. IDs count from 1 and records from 0.
// A pin still at 0 never fits, and landing exactly on the last block does: with 50 blocks, a pin
// at 46 fits a 4 but not a 5.
bool Manager::FitTest(int id) {
  if (!game) return false;
  const PinPlayers* rec = game->Record(id - 1);
  if (!rec) return false;
  return rec->pinIndex > 0 && rec->pinIndex + game->facedice <= game->BlockCount();
}

bool Manager::automatiquetour(int id) {
  const bool fits = FitTest(id);
  Log::Error(std::string("Autmamtique Tour 1 -> ") + (fits ? "True" : "False"));
  return fits;
}

bool Manager::automatiquetour2(int id) {
  const bool fits = FitTest(id);
  Log::Error(std::string("Autmamtique Tour 2 -> ") + (fits ? "True" : "False"));
  return fits;
}

bool Manager::CheckIfInInsideHome(int id) {
  if (!game) return false;
  const PinPlayers* rec = game->Record(id - 1);
  if (!rec) return false;
  // True for a pin at the start or before the last six positions. With 50 blocks, 44 gives true
  // and 45 to 50 give false.
  return rec->pinIndex == 0 || rec->pinIndex < game->BlockCount() - 5;
}

bool Manager::veriftour(int id) { return id == playerTurnID; }

void Manager::TurnStatusNotification() {
  if (!turnStatusText) return;
  // Cleared first, so a missing translation leaves the field blank instead of showing the previous
  // turn's message.
  turnStatusText->text.clear();
  const int own = player ? player->pl_ID : 0;
  if (playerTurnID == own) {
    const std::string s = UITextHolder::TextOf("yourTurnText");
    if (!s.empty()) turnStatusText->text = s;
  } else {
    const std::string s = UITextHolder::TextOf("opponentTurnText");
    std::string name;
    if (auto* cm = ClientManager::Instance.get())
      if (playerTurnID >= 1 && playerTurnID <= static_cast<int>(cm->InGamePlayersList.size()))
        name = NameBeforeUnderscore(cm->InGamePlayersList[playerTurnID - 1]);
    if (!s.empty()) turnStatusText->text = name + s;
  }
}

void Manager::QuestionStatusNotificationStatus(const std::string& answeringNickName) {
  Log::Error("Receiving Opponet is Answering a Question So update the text");
  if (!turnStatusText) return;
  turnStatusText->text.clear();
  // The notice names the player who is answering; the turn id is always this device's own player, whose
  // name would be the wrong one. A notice without a name shows the text alone.
  const std::string name = NameBeforeUnderscore(answeringNickName);
  const std::string s = UITextHolder::TextOf("opponentAnsweringText");
  if (!s.empty()) turnStatusText->text = name.empty() ? s : name + " " + s;
}

// Searches the active list for lastTurnId; without a ClientManager the player counts as not found.
// Every device makes the check, but only the master client acts on it, by way of SkipTurn and so
// TurnAgain.
void Manager::CheckPlayerDisconnectedTurn() {
  Log::Error("Checking Current Turn Validity -> " + std::to_string(lastTurnId));
  bool found = false;
  if (auto* cm = ClientManager::Instance.get())
    for (const auto& a : cm->activePlayerList)
      if (a.activePlID == lastTurnId) found = true;
  if (found) {
    Log::Error("/////////// Player Found -> Don't Change the Turn ///////////");
    return;
  }
  Log::Error("/////////// No player Found -> Change the Turn ///////////");
  if (realtime::Client::Default().isMasterClient() && player) player->SkipTurn();
}

}  // namespace zorvik
