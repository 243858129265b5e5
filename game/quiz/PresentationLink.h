#pragma once
// The quiz's view of the panel animations (UIAnimController). Empty until that component registers itself.
#include <functional>

namespace engine {
class GameObject;
}

namespace zorvik {

struct PresentationLink {
  // UIAnimController::HidePopupAnim on `popup`; false when the popup carries no such component.
  std::function<bool(engine::GameObject* popup)> hidePopupAnim;

  static PresentationLink& Get() {
    static PresentationLink link;
    return link;
  }
};

}  // namespace zorvik
