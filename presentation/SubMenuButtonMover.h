#pragma once
// Slides one button of the settings sub-menu between its hidden and its shown place.
#include <memory>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "tween/Tween.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace zorvik {

class SubMenuButtonMover : public engine::Component {
 public:
  engine::Ref<ui::RectTransform> objToMove;
  ui::Vector2 SubMenuHideUIPos{};
  ui::Vector2 SubMenuViewUIPos{};
  float duration = 0.4f;

  void Start() override;
  void ShowHideSubMenu(bool _activeStatus);
  void ResetSubButtonSelectionStatus(bool isPressed);

  Component* CloneOnto(engine::GameObject& t) const override;

 private:
  std::weak_ptr<tween::Tween> slide_;
};

}  // namespace zorvik
