#pragma once
// A countdown of the own turn drawn as a draining ring; at its end the turn is taken away.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Graphic.h"

namespace zorvik {

class PlayerTurnTimer : public engine::Component {
 public:
  static engine::Ref<PlayerTurnTimer> Instance;
  float remainingTime = 1;
  int _countdownTime = 20;
  bool startTimerAtBeginning = false;
  std::vector<engine::Ref<ui::Image>> playerTimerImgList;

  void Awake() override;
  void StartPlayerTurnTimer();
  void ResetTurnTimer();
  void StopTurnTimer();
  engine::Routine TurnCountDown();
  void TurnTimeUp();

 private:
  ui::Image* TurnImage() const;
};

}  // namespace zorvik
