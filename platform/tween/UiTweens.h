#pragma once
// Tweens on UI objects. Each binds to the component it moves, so destroying the object ends the tween
// without OnComplete, and KillTweensOf(component) stops them.
#include <memory>

#include "tween/Tween.h"
#include "ui/Graphic.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace tween {

using Vec2Tween = std::shared_ptr<ValueTween<ui::Vector2>>;
using Vec3Tween = std::shared_ptr<ValueTween<ui::Vector3>>;
using FloatTween = std::shared_ptr<ValueTween<float>>;
using ColorTween = std::shared_ptr<ValueTween<ui::Color>>;

// Local scale to `end` (or a uniform `end` on all three axes).
Vec3Tween ScaleTo(ui::RectTransform* rt, ui::Vector3 end, float duration);
Vec3Tween ScaleTo(ui::RectTransform* rt, float end, float duration);
// Local scale punched by `punch` and back to where it was.
std::shared_ptr<PunchTween<ui::Vector3>> PunchScale(ui::RectTransform* rt, ui::Vector3 punch, float duration,
                                                    int vibrato = 10, float elasticity = 1.0f);
// Local position (x, y) shaken around where it is, back there at the end.
std::shared_ptr<ShakeTween<ui::Vector3>> ShakePosition(ui::RectTransform* rt, float duration, float strength,
                                                       int vibrato = 10, float randomness = 90,
                                                       bool snapping = false, bool fadeOut = true);
// Local position to `end`, hopping `numJumps` times `jumpPower` high on the way.
std::shared_ptr<JumpTween<ui::Vector3>> LocalJump(ui::RectTransform* rt, ui::Vector3 end, float jumpPower,
                                                  int numJumps, float duration, bool snapping = false);
// Anchored position to `end`.
Vec2Tween MoveAnchored(ui::RectTransform* rt, ui::Vector2 end, float duration, bool snapping = false);
// One axis of the local position (0 x, 1 y, 2 z) to `end`.
FloatTween LocalMoveAxis(ui::RectTransform* rt, int axis, float end, float duration, bool snapping = false);
// The graphic's colour (alpha included) to `end`.
ColorTween ColorTo(ui::Graphic* g, ui::Color end, float duration);
// Only the colour's alpha.
FloatTween FadeTo(ui::Graphic* g, float alpha, float duration);

}  // namespace tween
