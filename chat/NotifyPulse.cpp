/*
 * Starts two separate tweens on the button, one for scale and one for image colour, and puts back
 * the caller's rest values as each completes.
 */
#include "chat/NotifyPulse.h"

#include "engine/Ref.h"
#include "tween/UiTweens.h"
#include "ui/Graphic.h"
#include "ui/RectTransform.h"

namespace zorvik {

void PulseNotifyButton(engine::GameObject* button, ui::Vector3 pulseScale, ui::Vector3 restScale, ui::Color restColor) {
  if (!button) return;
  if (auto* rt = button->GetComponent<ui::RectTransform>()) {
    // The callback holds a Ref and tests it because the button may be gone when the loops end, 5 x
    // 0.2 s = 1 s later.
    engine::Ref<ui::RectTransform> target = rt;
    tween::ScaleTo(rt, pulseScale, 0.2f)->SetLoops(5, tween::LoopType::Restart).OnComplete([target, restScale] {
      if (target) target->localScale = restScale;
    });
  }
  if (auto* img = button->GetComponent<ui::Image>()) {
    engine::Ref<ui::Image> target = img;
    tween::ColorTo(img, ui::Color{0.97f, 0.78f, 0.78f, 1}, 0.2f)->SetLoops(5, tween::LoopType::Restart).OnComplete([target, restColor] {
      if (target) target->color = restColor;
    });
  }
}

}  // namespace zorvik
