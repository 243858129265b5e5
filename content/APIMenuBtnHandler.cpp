/*
 * Turns clicks flagged between frames into a tap count, firing onTapClick at targetClicks and
 * restarting after a pause longer than tapSpeed.
 */
#include "content/APIMenuBtnHandler.h"

#include "engine/Time.h"

namespace zorvik {

void APIMenuBtnHandler::Update() {
  if (pressed) {
    pressed = false;
    lastTapTime = engine::Time::time();
    if (++clickCount >= targetClicks) {
      onTapClick.Invoke();
      clickCount = 0;
    }
  }
  if (engine::Time::time() - lastTapTime > tapSpeed) clickCount = 0;
}

}  // namespace zorvik
