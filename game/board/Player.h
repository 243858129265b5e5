#pragma once
// The local player: its number, the move request, the wrong-answer step and the dice button's state.
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "net/realtime/Network.h"

namespace zorvik {

class Game;
class Manager;

class Player : public realtime::NetworkBehaviour {
 public:
  int pl_ID = 0;
  std::string pl_name;
  std::string pl_email;
  int pl_age = 0;
  int pl_PinID = 0;
  char pinSelected = 0;
  char pinColorSelected = 0;
  engine::Ref<Game> game;
  engine::Ref<Manager> manager;
  engine::Ref<engine::GameObject> buttonBounceDice;
  bool pcTurn = false;
  bool condition1 = false;
  bool condition2 = false;
  bool skipOnce = true;

  void Start() override;
  void Update() override;
  void OnNetworkSerializeView(realtime::Stream&, const realtime::MessageInfo&) override {}

  engine::Routine SetPlayerData();
  void buttonmov();
  void SkipTurn();
  void TimeUpNextTurn();
  engine::Routine TurnOverWait();
  void OnWrongAnswer();
};

}  // namespace zorvik
