#pragma once
// The hidden opener of the settings menu: five quick taps on its area fire onTapClick.
#include "engine/Component.h"
#include "ui/Events.h"

namespace zorvik {

class APIMenuBtnHandler : public engine::Component, public ui::IPointerClickHandler {
 public:
  int targetClicks = 5;
  int clickCount = 0;
  float tapSpeed = 0.2f;
  float lastTapTime = -10;
  bool pressed = false;
  ui::UIEvent<> onTapClick;

  // A click is counted by the next frame, so taps are timed by the frames that see them.
  void OnPointerClick(ui::PointerEventData&) override { pressed = true; }
  void Update() override;
};

}  // namespace zorvik
