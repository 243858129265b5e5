#include "presentation/SubMenuButtonMover.h"

#include "engine/GameObject.h"
#include "tween/UiTweens.h"

namespace zorvik {

void SubMenuButtonMover::Start() {
  if (!objToMove) objToMove = ui::RectTransform::Of(gameObject());
}

void SubMenuButtonMover::ShowHideSubMenu(bool _activeStatus) {
  if (!objToMove) return;
  // The newest call decides where the button ends, from wherever the last slide had it.
  if (auto running = slide_.lock()) running->Kill();
  slide_ = tween::MoveAnchored(objToMove.get(), _activeStatus ? SubMenuViewUIPos : SubMenuHideUIPos, duration, false);
}

void SubMenuButtonMover::ResetSubButtonSelectionStatus(bool /*isPressed*/) {}

engine::Component* SubMenuButtonMover::CloneOnto(engine::GameObject& t) const {
  auto* c = t.AddComponent<SubMenuButtonMover>();
  c->SubMenuHideUIPos = SubMenuHideUIPos;
  c->SubMenuViewUIPos = SubMenuViewUIPos;
  c->duration = duration;
  return c;
}

}  // namespace zorvik
