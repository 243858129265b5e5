#pragma once
// Tap-outside-to-close for browser input fields: an invisible close button over the field's whole canvas
// and a near-transparent catcher under the field. A short tap (under half a second) closes.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/RectTransform.h"
#include "ui/InputField.h"

namespace zorvik {

class WebGLInputCtrl : public engine::Component {
 public:
  using CloseKeyboard = engine::Event<>;
  static engine::Ref<WebGLInputCtrl> Instance;
  static CloseKeyboard OnCloseKeyboard;

  bool isMobileDevice = false;
  std::string closeKeyboardBtnTemplate;  // object template carrying CloseKeyboardButton
  engine::Ref<engine::GameObject> closeKeyboardBtnGO;
  engine::Ref<engine::GameObject> fuseImgForUnfocusBgBtn_GO;
  float startTime = 0;
  engine::Ref<ui::InputField> curInputField;

  void Awake() override;
  void OnDestroy() override;

  bool Is_MobileDevice() const { return isMobileDevice; }
  // Page message: "true" or anything else; empty does nothing.
  void SetIsMobileDevice(const std::string& text);
  void FocusInput(ui::InputField* inField);
  void SetActiveCloseKeyboardBtn(bool setActive);
  void MatchOther(ui::RectTransform* rt, ui::RectTransform* other);
  void StartCountTouchTime();
  void CloseKeyboardBtn();
};

class CloseKeyboardButton : public engine::Component, public ui::IPointerDownHandler, public ui::IPointerClickHandler {
 public:
  void StartCountTouchTime();
  void CloseKeyboardBtn();
  void OnPointerDown(ui::PointerEventData&) override { StartCountTouchTime(); }
  void OnPointerClick(ui::PointerEventData&) override { CloseKeyboardBtn(); }
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<CloseKeyboardButton>(); }
};

}  // namespace zorvik
