/*
 * Lets a tap outside a browser input field close the keyboard. Awake publishes the instance,
 * registers for a page message and makes two helper objects, the catcher and the close button.
 * FocusInput puts both next to the given field and shows them through SetActiveCloseKeyboardBtn.
 * The button forwards pointer-down, which stores a start time, and click, which hides both helpers
 * and raises OnCloseKeyboard if the tap was short enough.
 */
#include "presentation/WebGLInputCtrl.h"

#include "device/Device.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "ui/Canvas.h"
#include "ui/CanvasRenderer.h"
#include "ui/Graphic.h"

namespace zorvik {

namespace {
constexpr const char* kReceiver = "WebGLInputCtrl";
}

engine::Ref<WebGLInputCtrl> WebGLInputCtrl::Instance;
WebGLInputCtrl::CloseKeyboard WebGLInputCtrl::OnCloseKeyboard;

void WebGLInputCtrl::Awake() {
  Instance = this;
  // The page may call after this component is gone, so the callback holds a reference it tests;
  // OnDestroy removes it under the same two names.
  device::RegisterPageReceiver(kReceiver, "SetIsMobileDevice",
                               [self = engine::Ref<WebGLInputCtrl>(this)](const std::string& text) {
                                 if (self) self->SetIsMobileDevice(text);
                               });
  auto* catcher = engine::GameObject::Create("FuseImgForUnfocusBg");
  catcher->AddComponent<ui::CanvasRenderer>();
  auto* rt = ui::RectTransform::Of(catcher);
  auto* img = catcher->AddComponent<ui::Image>();
  img->raycastTarget = true;
  img->color.a = 0.001f;
  catcher->SetParent(gameObject(), false);
  rt->SetLocalPosition({0, 0, 0});
  catcher->SetActive(false);
  fuseImgForUnfocusBgBtn_GO = catcher;
  // Without a template, or if it cannot be instantiated, the close button stays empty and the
  // methods below test for that.
  if (!closeKeyboardBtnTemplate.empty()) {
    if (auto* btn = engine::Instantiate(std::string_view(closeKeyboardBtnTemplate), gameObject())) {
      btn->SetActive(false);
      closeKeyboardBtnGO = btn;
    }
  }
}

void WebGLInputCtrl::OnDestroy() { device::UnregisterPageReceiver(kReceiver, "SetIsMobileDevice"); }

void WebGLInputCtrl::SetIsMobileDevice(const std::string& text) {
  if (text.empty()) return;
  isMobileDevice = text == "true";
  engine::Log::Error(std::string("SetIsMobileDevice: ") + (isMobileDevice ? "True" : "False"));
}

void WebGLInputCtrl::FocusInput(ui::InputField* inField) {
  if (!inField) return;
  engine::GameObject* field = inField->gameObject();
  engine::Log::Error("FocusInput: " + field->name());
  // Must be set before SetActiveCloseKeyboardBtn, which places both helpers by this field and
  // skips the placing without one.
  curInputField = inField;
  engine::GameObject* parent = field->parent();
  // Sibling order counts only within one parent, so both move under the field's parent before they
  // are ordered.
  if (closeKeyboardBtnGO) closeKeyboardBtnGO->SetParent(parent, true);
  if (fuseImgForUnfocusBgBtn_GO) fuseImgForUnfocusBgBtn_GO->SetParent(parent, true);
  SetActiveCloseKeyboardBtn(true);
  // Field on top, the catcher under it, the close button under both.
  if (closeKeyboardBtnGO) closeKeyboardBtnGO->SetAsLastSibling();
  if (fuseImgForUnfocusBgBtn_GO) fuseImgForUnfocusBgBtn_GO->SetAsLastSibling();
  field->SetAsLastSibling();
}

void WebGLInputCtrl::SetActiveCloseKeyboardBtn(bool setActive) {
  if (closeKeyboardBtnGO) closeKeyboardBtnGO->SetActive(setActive);
  if (curInputField) {
    auto* fieldRect = ui::RectTransform::Of(curInputField->gameObject());
    if (closeKeyboardBtnGO) {
      auto* btn = ui::RectTransform::Of(closeKeyboardBtnGO.get());
      btn->localScale = {1, 1, 1};
      if (auto* canvas = curInputField->gameObject()->GetComponentInParent<ui::Canvas>(true))
        MatchOther(btn, ui::RectTransform::Of(canvas->gameObject()));
    }
    if (fuseImgForUnfocusBgBtn_GO) {
      auto* catcher = ui::RectTransform::Of(fuseImgForUnfocusBgBtn_GO.get());
      catcher->localScale = {1, 1, 1};
      fuseImgForUnfocusBgBtn_GO->SetActive(setActive);
      MatchOther(catcher, fieldRect);
    }
  }
  engine::Log::Error("SetActiveCloseKeyboardBtn");
}

void WebGLInputCtrl::MatchOther(ui::RectTransform* rt, ui::RectTransform* other) {
  if (!rt || !other) return;
  const ui::Vector2 pivot = other->pivot;
  rt->SetPosition(other->position());
  // A canvas's own scale is not taken over: the close button keeps the 1 its caller set, while the
  // catcher copies the field's scale.
  if (!other->GetComponent<ui::Canvas>()) rt->localScale = other->localScale;
  const ui::Vector2 size = other->rect().size();
  rt->SetSizeWithCurrentAnchors(ui::Axis::Horizontal, size.x);
  rt->SetSizeWithCurrentAnchors(ui::Axis::Vertical, size.y);
  rt->pivot = pivot;
  engine::Log::Error("MatchOther");
}

void WebGLInputCtrl::StartCountTouchTime() { startTime = engine::Time::unscaledTime(); }

void WebGLInputCtrl::CloseKeyboardBtn() {
  if (!closeKeyboardBtnGO || !closeKeyboardBtnGO->activeSelf() || startTime == 0) return;
  // Pressed at 10.0, a click at 10.3 closes and one at 10.5 does not.
  if (engine::Time::unscaledTime() - startTime >= 0.5f) return;
  SetActiveCloseKeyboardBtn(false);
  if (OnCloseKeyboard.HasSubscribers()) OnCloseKeyboard.Raise();
  // Zero means no press is pending, so a second click without a new press does nothing.
  startTime = 0;
}

void CloseKeyboardButton::StartCountTouchTime() {
  if (WebGLInputCtrl::Instance) WebGLInputCtrl::Instance->StartCountTouchTime();
}

void CloseKeyboardButton::CloseKeyboardBtn() {
  if (WebGLInputCtrl::Instance) WebGLInputCtrl::Instance->CloseKeyboardBtn();
}

}  // namespace zorvik
