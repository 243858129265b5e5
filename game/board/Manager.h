#pragma once
// The turn holder: the turn-again step (the one owner that frees the die), the turn-id watch, the status
// texts and the active-player list.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "net/realtime/Network.h"
#include "ui/Text.h"

namespace zorvik {

class Win;
class Game;
class Player;

class Manager : public realtime::NetworkBehaviour {
 public:
  engine::Ref<Win> win;
  engine::Ref<Game> game;
  engine::Ref<Player> player;
  int currentPlayerID = 0;
  int totalWinnerCount = 0;
  int adLastPlayerID = 0;
  std::vector<std::string> listplayer;
  int totalNumofPlayers = 0;
  int playerTurnID = 0;
  engine::Ref<ui::Text> turnStatusText;
  int lastTurnId = 0;

  Manager();
  void Start() override;
  void Update() override;
  void OnNetworkSerializeView(realtime::Stream&, const realtime::MessageInfo&) override {}

  // Locks the die at once and frees it 0.5 s later. A newer step replaces a pending one, and the die is
  // not freed while a local walk runs (the walk's end starts its own step).
  void TurnAgain();
  // Cancels a pending free (a roll or a walk took the die).
  void CancelTurnAgain();
  bool automatiquetour(int id);
  bool automatiquetour2(int id);
  bool CheckIfInInsideHome(int id);
  bool veriftour(int id);
  void TurnStatusNotification();
  // The answering player's network nickname ("" when the notice came without one).
  void QuestionStatusNotificationStatus(const std::string& answeringNickName);
  void CheckPlayerDisconnectedTurn();

 private:
  engine::Routine TurnAgainRoutine();
  bool FitTest(int id);
};

}  // namespace zorvik
