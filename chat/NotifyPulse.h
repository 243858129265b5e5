#pragma once
// The new-line pulse both chat buttons share: the button scales to `pulseScale` five times over 0.2 s each
// (restarting from its start scale) and rests at `restScale`; its image flushes pink and rests at `restColor`.
// Our buttons take their colour from the tint (their sprite is white): resting on white would blank the
// button and its white label, so the caller passes the button's own colour, taken before any pulse.
#include "engine/GameObject.h"
#include "ui/Graphic.h"
#include "ui/Math.h"

namespace zorvik {
void PulseNotifyButton(engine::GameObject* button, ui::Vector3 pulseScale, ui::Vector3 restScale, ui::Color restColor);
}
