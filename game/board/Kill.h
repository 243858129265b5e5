#pragma once
// Sending a pin home: the receiving side (bus 39) walks the named pin back to its start point.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "core/RXMsg.h"
#include "media/Audio.h"

namespace zorvik {

class Game;

class Kill : public engine::Component {
 public:
  engine::Ref<Game> gameRef;
  std::vector<int> saveplace{1, 9, 14, 22, 27, 35, 40, 48};
  std::vector<engine::Ref<engine::GameObject>> playerInitialPosition{4};
  engine::Ref<media::AudioSource> audioKill;
  bool canUpdateInitial = true;

  void Start() override;
  void Update() override;
  void KillOwnPin(const RXMsg& msg);
  void KillPinMove(int x, engine::GameObject* y, int plWayPointIndex, engine::GameObject* init);
  engine::Routine DelayJumpMove(int x, engine::GameObject* pin, engine::GameObject* start);
  void VerifyKill(engine::GameObject* _currPlayer, int _currWapointIndex);
  void SendMessageToKillOtherPlayer(int x, engine::GameObject* y, int plWayPointIndex, engine::GameObject* init,
                                    int playerKilledID);
  // The start point of record i (child i of the first holder), or null.
  engine::GameObject* StartPoint(int i) const;
};

}  // namespace zorvik
