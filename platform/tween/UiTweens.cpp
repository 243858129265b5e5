/*
 * Builds UI tweens by wrapping a component's property in a getter and a setter and handing both to
 * the generic starters, which read the start value at once and begin playing. The lambdas capture
 * a raw pointer, so the same component must also be passed as the target: Advance checks it before
 * applying a value. A null component gives a null tween, so callers must check the result before
 * chaining settings.
 */
#include "tween/UiTweens.h"

namespace tween {

Vec3Tween ScaleTo(ui::RectTransform* rt, ui::Vector3 end, float duration) {
  if (!rt) return nullptr;
  return To<ui::Vector3>([rt] { return rt->localScale; }, [rt](const ui::Vector3& v) { rt->localScale = v; }, end,
                         duration, rt);
}

Vec3Tween ScaleTo(ui::RectTransform* rt, float end, float duration) { return ScaleTo(rt, {end, end, end}, duration); }

std::shared_ptr<PunchTween<ui::Vector3>> PunchScale(ui::RectTransform* rt, ui::Vector3 punch, float duration,
                                                    int vibrato, float elasticity) {
  if (!rt) return nullptr;
  // From a scale of 1, a punch of 0.2 stays within 0.8 and 1.2; elasticity 0 keeps it from
  // dropping below 1.
  return Punch<ui::Vector3>([rt] { return rt->localScale; }, [rt](const ui::Vector3& v) { rt->localScale = v; },
                            punch, duration, vibrato, elasticity, rt);
}

std::shared_ptr<ShakeTween<ui::Vector3>> ShakePosition(ui::RectTransform* rt, float duration, float strength,
                                                       int vibrato, float randomness, bool snapping, bool fadeOut) {
  if (!rt) return nullptr;
  // Each step writes the sampled start plus an offset, so a move made elsewhere during the shake
  // is overwritten.
  return Shake<ui::Vector3>([rt] { return rt->localPosition(); },
                            [rt](const ui::Vector3& v) { rt->SetLocalPosition(v); }, duration, strength, vibrato,
                            randomness, snapping, fadeOut, rt);
}

std::shared_ptr<JumpTween<ui::Vector3>> LocalJump(ui::RectTransform* rt, ui::Vector3 end, float jumpPower,
                                                  int numJumps, float duration, bool snapping) {
  if (!rt) return nullptr;
  // The arcs are added to y on the straight path; two jumps peak at a quarter and three quarters
  // of the time.
  return Jump<ui::Vector3>([rt] { return rt->localPosition(); },
                           [rt](const ui::Vector3& v) { rt->SetLocalPosition(v); }, end, jumpPower, numJumps,
                           duration, snapping, rt);
}

Vec2Tween MoveAnchored(ui::RectTransform* rt, ui::Vector2 end, float duration, bool snapping) {
  if (!rt) return nullptr;
  auto t = To<ui::Vector2>([rt] { return rt->anchoredPosition; },
                           [rt](const ui::Vector2& v) { rt->anchoredPosition = v; }, end, duration, rt);
  // Setting this after the start is early enough, since the first value is applied in a later
  // step.
  t->SetSnapping(snapping);
  return t;
}

FloatTween LocalMoveAxis(ui::RectTransform* rt, int axis, float end, float duration, bool snapping) {
  // Without the range check, the selections below would treat any other axis as z.
  if (!rt || axis < 0 || axis > 2) return nullptr;
  auto get = [rt, axis] {
    const ui::Vector3 p = rt->localPosition();
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
  };
  auto set = [rt, axis](const float& v) {
    // Reads the current position each time and replaces one axis, so tweens on x and y can run
    // together.
    ui::Vector3 p = rt->localPosition();
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
    rt->SetLocalPosition(p);
  };
  auto t = To<float>(get, set, end, duration, rt);
  t->SetSnapping(snapping);
  return t;
}

ColorTween ColorTo(ui::Graphic* g, ui::Color end, float duration) {
  if (!g) return nullptr;
  return To<ui::Color>([g] { return g->color; },
                       [g](const ui::Color& c) {
                         g->color = c;
                         g->SetVerticesDirty();
                       },
                       end, duration, g);
}

FloatTween FadeTo(ui::Graphic* g, float alpha, float duration) {
  if (!g) return nullptr;
  return To<float>([g] { return g->color.a; },
                   [g](const float& a) {
                     // Leaves the other channels alone. A ColorTo on the same graphic writes alpha
                     // too, and the later started one wins the frame.
                     g->color.a = a;
                     g->SetVerticesDirty();
                   },
                   alpha, duration, g);
}

}  // namespace tween
