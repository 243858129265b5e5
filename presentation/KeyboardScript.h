#pragma once
// The game's own on-screen keyboard for browser pages on phones, the field tap that opens it and the drag
// handle of its panel. Nothing but a page message turns the mobile flag on.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Events.h"
#include "ui/InputField.h"

namespace zorvik {

class KeyboardScript : public engine::Component {
 public:
  static engine::Ref<KeyboardScript> Instance;

  engine::Ref<engine::GameObject> keyboardCanvas;
  bool isMobileDevice = false;
  engine::Ref<ui::InputField> TextField;
  engine::Ref<engine::GameObject> EngLayoutSml, EngLayoutBig, SymbLayout;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Page message: "true" turns the on-screen keyboard on, any other non-empty text off.
  void IsMobileDevice(const std::string& text);
  void alphabetFunction(const std::string& alphabet);
  void BackSpace();
  void CloseAllLayouts();
  void ShowLayout(engine::GameObject* SetLayout);
  void FocusInput(ui::InputField* input);
  void CloseInputKeyboard();
};

class DetectInputFocus : public engine::Component, public ui::IPointerClickHandler, public ui::IDeselectHandler {
 public:
  void Start() override;
  void OnPointerClick(ui::PointerEventData&) override;
  void OnDeselect() override {}

 private:
  engine::Ref<ui::InputField> nativeInput;
};

class KeyboardDragHandler : public engine::Component, public ui::IDragHandler {
 public:
  void OnDrag(ui::PointerEventData& e) override;
};

}  // namespace zorvik
