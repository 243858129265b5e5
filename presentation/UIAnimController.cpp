/*
 * Plays a panel's entry animation at each switch-on and offers a shrink for closing it. OnEnable
 * records the rest pose once and starts the routine of the chosen style; that routine waits out
 * the delay, sets the starting pose and hands its tween to Track. OnDisable kills the tracked
 * tweens and zeroes the scale, so the next entry has to set a scale before the panel shows again.
 */
#include "presentation/UIAnimController.h"

#include "engine/GameObject.h"
#include "tween/UiTweens.h"
#include "ui/RectTransform.h"

namespace zorvik {

namespace {
ui::RectTransform* RectOf(UIAnimController* c) { return c ? ui::RectTransform::Of(c->gameObject()) : nullptr; }
}  // namespace

void UIAnimController::OnEnable() {
  if (!restTaken_) {
    auto* rt = RectOf(this);
    restScale_ = rt->localScale;
    restPosition_ = rt->localPosition();
    restTaken_ = true;
  }
  Animate();
}

void UIAnimController::OnDisable() {
  // Killed first, because a tween still running would write its own scale over the zero.
  KillOwnTweens();
  RectOf(this)->localScale = {0, 0, 0};
}

void UIAnimController::Animate() {
  engine::Ref<UIAnimController> self(this);
  switch (thisAnimStyle) {
    case AnimationStyle::Popup:
      StartRoutine(PopupRoutine(self));
      break;
    case AnimationStyle::PunchAnim:
      StartRoutine(PunchRoutine(self));
      break;
    case AnimationStyle::JumpAnim:
      StartRoutine(JumpRoutine(self));
      break;
  }
}

engine::Routine UIAnimController::HidePopupAnim() { return HideRoutine(engine::Ref<UIAnimController>(this)); }

engine::Routine UIAnimController::PopupRoutine(engine::Ref<UIAnimController> self) {
  co_await engine::Seconds(self->initialDelay);
  // The panel may be destroyed during the wait, so the reference is tested again before use.
  if (!self) co_return;
  auto* rt = RectOf(self.get());
  const float m = self->chatBoxMinimizeValue;
  rt->localScale = {m, m, m};
  self->Track(tween::ScaleTo(rt, self->chatBoxMaximizeValue, self->timeDuration));
}

engine::Routine UIAnimController::PunchRoutine(engine::Ref<UIAnimController> self) {
  co_await engine::Seconds(self->initialDelay);
  if (!self) co_return;
  auto* rt = RectOf(self.get());
  rt->localScale = self->restScale_;
  self->Track(tween::PunchScale(rt, {0.5f, 0.5f, 0.5f}, 0.25f, 10, 1.0f));
}

engine::Routine UIAnimController::JumpRoutine(engine::Ref<UIAnimController> self) {
  co_await engine::Seconds(self->initialDelay);
  if (!self) co_return;
  auto* rt = RectOf(self.get());
  rt->localScale = self->restScale_;
  const ui::Vector3 from = self->restPosition_;
  rt->SetLocalPosition(from);
  // By default a panel resting at y = 0 lands at y = 50 after three hops; starting from the rest
  // position keeps a second entry from ending at 100.
  self->Track(tween::LocalJump(rt, {from.x, from.y + self->jumpOffset, from.z}, self->jumpForce, self->numOfJumps,
                               self->jumpDuration, self->snapping_));
}

engine::Routine UIAnimController::HideRoutine(engine::Ref<UIAnimController> self) {
  if (!self) co_return;
  co_await engine::Seconds(self->initialDelay);
  if (!self) co_return;
  auto* rt = RectOf(self.get());
  // Starts at full size and shrinks to 0.35 by default. The routine ends once the tween is
  // launched, and switching the panel off is left to the caller.
  const float m = self->chatBoxMaximizeValue;
  rt->localScale = {m, m, m};
  self->Track(tween::ScaleTo(rt, self->chatBoxMinimizeValue, self->timeDuration));
}

void UIAnimController::Track(tween::TweenPtr t) {
  // Finished tweens are dropped at each addition, so repeated entries do not pile up dead
  // references.
  std::erase_if(tweens_, [](const std::weak_ptr<tween::Tween>& w) { return w.expired() || !w.lock()->IsActive(); });
  tweens_.push_back(std::move(t));
}

void UIAnimController::KillOwnTweens() {
  for (auto& w : tweens_)
    if (auto t = w.lock()) t->Kill();
  tweens_.clear();
}

engine::Component* UIAnimController::CloneOnto(engine::GameObject& t) const {
  // The rest pose is not copied: the copy records its own at its first switch-on.
  auto* c = t.AddComponent<UIAnimController>();
  c->thisAnimStyle = thisAnimStyle;
  c->chatBoxMinimizeValue = chatBoxMinimizeValue;
  c->chatBoxMaximizeValue = chatBoxMaximizeValue;
  c->timeDuration = timeDuration;
  c->initialDelay = initialDelay;
  c->jumpOffset = jumpOffset;
  c->jumpForce = jumpForce;
  c->numOfJumps = numOfJumps;
  c->jumpDuration = jumpDuration;
  return c;
}

}  // namespace zorvik
