#pragma once
// The new-line pulse both chat buttons share: the button scales to `pulseScale` five times over 0.2 s each
// (restarting from its start scale) and rests at `restScale`; its image flushes pink and returns to white.
#include "engine/GameObject.h"
#include "ui/Math.h"

namespace zorvik {
void PulseNotifyButton(engine::GameObject* button, ui::Vector3 pulseScale, ui::Vector3 restScale);
}
