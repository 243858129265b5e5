/*
 * Types into whichever input field was focused last, using an on-screen keyboard. A tap on a field
 * hands that field to the shared instance, which keeps it as the target and shows the keyboard
 * canvas if the mobile flag is on; the key handlers then rewrite the target's text. The flag is
 * set by a page message whose receiver is registered on waking and removed on destruction.
 */
#include "presentation/KeyboardScript.h"

#include "device/Device.h"
#include "engine/Log.h"
#include "ui/RectTransform.h"

namespace zorvik {

namespace {
constexpr const char* kReceiver = "KeyboardScript";

// Drops the last UTF-8 code point, so a key never leaves half a character behind.
void PopCodePoint(std::string& s) {
  if (s.empty()) return;
  // UTF-8 continuation bytes look like 10xxxxxx, so the loop steps back over them to the lead
  // byte. For the bytes 61 C3 A9 it moves from index 2 to 1, and erasing from there leaves 61.
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

engine::Ref<KeyboardScript> KeyboardScript::Instance;

void KeyboardScript::Awake() {
  Instance = this;
  // The callback tests its reference first, so a message that finds the component gone is dropped.
  device::RegisterPageReceiver(kReceiver, "IsMobileDevice",
                               [self = engine::Ref<KeyboardScript>(this)](const std::string& text) {
                                 if (self) self->IsMobileDevice(text);
                               });
}

void KeyboardScript::Start() {
  engine::Log::Error(isMobileDevice ? "DeviceType - mobile" : "DeviceType - not mobile");
}

void KeyboardScript::OnDestroy() { device::UnregisterPageReceiver(kReceiver, "IsMobileDevice"); }

void KeyboardScript::IsMobileDevice(const std::string& text) {
  if (text.empty()) return;
  isMobileDevice = text == "true";
}

void KeyboardScript::alphabetFunction(const std::string& alphabet) {
  if (TextField) TextField->SetText(TextField->text() + alphabet);
}

void KeyboardScript::BackSpace() {
  if (!TextField || TextField->text().empty()) return;
  std::string t = TextField->text();
  PopCodePoint(t);
  TextField->SetText(std::move(t));
}

void KeyboardScript::CloseAllLayouts() {
  Show(EngLayoutSml, false);
  Show(EngLayoutBig, false);
  Show(SymbLayout, false);
}

void KeyboardScript::ShowLayout(engine::GameObject* SetLayout) {
  if (!isMobileDevice) return;
  Show(keyboardCanvas, true);
  // Closing all three first keeps two layouts from overlapping; a null argument leaves the canvas
  // on with none of them shown.
  CloseAllLayouts();
  if (SetLayout) SetLayout->SetActive(true);
}

void KeyboardScript::FocusInput(ui::InputField* input) {
  TextField = input;
  if (isMobileDevice) Show(keyboardCanvas, true);
}

void KeyboardScript::CloseInputKeyboard() { Show(keyboardCanvas, false); }

void DetectInputFocus::Start() { nativeInput = GetComponent<ui::InputField>(); }

void DetectInputFocus::OnPointerClick(ui::PointerEventData&) {
  if (nativeInput && KeyboardScript::Instance) KeyboardScript::Instance->FocusInput(nativeInput.get());
}

void KeyboardDragHandler::OnDrag(ui::PointerEventData& e) {
  ui::RectTransform::Of(gameObject())->SetPosition({e.position.x, e.position.y, 0});
}

}  // namespace zorvik
