#pragma once
// Entry animations of a panel: a pop-up scale, a punch or a jump each time it is switched on, and a
// pop-down the quiz runs before it closes its explanation popup.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "tween/Tween.h"
#include "ui/Math.h"

namespace zorvik {

class UIAnimController : public engine::Component {
 public:
  enum class AnimationStyle { Popup = 0, PunchAnim = 1, JumpAnim = 2 };

  AnimationStyle thisAnimStyle = AnimationStyle::Popup;
  float chatBoxMinimizeValue = 0.35f;
  float chatBoxMaximizeValue = 1.0f;
  float timeDuration = 0.35f;
  float initialDelay = 0.0f;
  float jumpOffset = 50.0f;
  float jumpForce = 50.0f;
  int numOfJumps = 3;
  float jumpDuration = 2.0f;

  void OnEnable() override;
  void OnDisable() override;

  void Animate();
  // The pop-down, as a routine for the caller's own component to run: it holds this panel weakly, so a
  // panel destroyed meanwhile ends it.
  engine::Routine HidePopupAnim();

  Component* CloneOnto(engine::GameObject& t) const override;

 private:
  static engine::Routine PopupRoutine(engine::Ref<UIAnimController> self);
  static engine::Routine PunchRoutine(engine::Ref<UIAnimController> self);
  static engine::Routine JumpRoutine(engine::Ref<UIAnimController> self);
  static engine::Routine HideRoutine(engine::Ref<UIAnimController> self);
  void Track(tween::TweenPtr t);
  void KillOwnTweens();

  bool snapping_ = true;
  // What the panel looks like at rest, taken at its first switch-on: the switch-off zeroes the scale, and
  // a punch or jump must start from the rest pose again, not from where the last one left it.
  bool restTaken_ = false;
  ui::Vector3 restScale_{1, 1, 1};
  ui::Vector3 restPosition_{};
  std::vector<std::weak_ptr<tween::Tween>> tweens_;
};

}  // namespace zorvik
