/*
 * Edits a field's value by code point: typed UTF-8 is decoded, filtered, encoded again and handed
 * to SetText, which refreshes the text component before it raises onValueChanged. Focus is
 * recorded twice, in focused_ and in EventSystem, and isFocused needs both to agree. Deselecting,
 * disabling and a single-line Submit all end in DeactivateInputField, so onEndEdit has one source.
 */
#include "ui/InputField.h"

#include "text/Utf8.h"
#include "ui/EventSystem.h"

namespace ui {

namespace detail {
void SetFocused(InputField* f);
void RequestFocus(InputField* f);
}  // namespace detail

namespace {
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// U+00D7 and U+00F7 are the multiplication and division signs, which sit among the accented Latin
// letters.
bool IsLetter(char32_t c) {
  // Letters of the scripts the game ships (Latin, Cyrillic, Arabic, ...): anything above ASCII that is
  // not punctuation-like, plus ASCII letters.
  return IsAsciiLetter(c) || (c >= 0x00C0 && c != 0x00D7 && c != 0x00F7 && !(c >= 0x2000 && c <= 0x2BFF));
}
}  // namespace

// Judges c as the next character appended to cur, so the position rules look only at what is
// already there. With cur "1.5" a decimal field refuses a second point, and a minus passes only
// while cur is empty.
bool InputField::IsValidChar(ContentType type, const std::u32string& cur, char32_t c) {
  if (c < 0x20 || c == 0x7F) return false;  // controls never go in as text
  switch (type) {
    case ContentType::Standard:
    case ContentType::Autocorrected:
    case ContentType::Password: return true;
    case ContentType::IntegerNumber: return IsDigit(c) || (c == U'-' && cur.empty());
    case ContentType::DecimalNumber:
      return IsDigit(c) || (c == U'-' && cur.empty()) || (c == U'.' && cur.find(U'.') == std::u32string::npos);
    case ContentType::Pin: return IsDigit(c);
    case ContentType::Alphanumeric: return IsAsciiLetter(c) || IsDigit(c);
    case ContentType::Name:
      return IsLetter(c) || c == U'\'' || c == U'-' || (c == U' ' && !cur.empty() && cur.back() != U' ');
    case ContentType::EmailAddress: {
      static const std::u32string kAllowed = U"!#$%&'*+-/=?^_`{|}~.";
      if (IsAsciiLetter(c) || IsDigit(c) || kAllowed.find(c) != std::u32string::npos) return true;
      return c == U'@' && cur.find(U'@') == std::u32string::npos;
    }
  }
  return true;
}

void InputField::SetText(std::string value) {
  // An equal value raises no event, so a handler that sets the same text again does not recurse.
  if (value == text_) return;
  text_ = std::move(value);
  SyncTextComponent();
  onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string value) {
  text_ = std::move(value);
  SyncTextComponent();
}

bool InputField::isFocused() const { return focused_ && EventSystem::focusedField() == this; }

void InputField::ActivateInputField() {
  if (!isActiveAndEnabled()) return;
  detail::RequestFocus(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the callback, so a handler that deactivates the field again returns at once and
  // onEndEdit fires once.
  focused_ = false;
  detail::SetFocused(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::InsertText(std::string_view utf8) {
  if (!IsActiveAndInteractable()) return;
  std::u32string cur = text::DecodeUtf8(text_);
  const std::u32string add = text::DecodeUtf8(utf8);
  // A refused character is skipped but a full field ends the loop: "12a3" typed into an empty
  // integer field gives 123. SetText runs once at the end, so a long paste raises one change
  // event.
  bool changed = false;
  for (char32_t c : add) {
    if (c == U'\n' || c == U'\r') {
      // Line breaks are handled before IsValidChar, which would refuse them as controls.
      if (lineType == LineType::MultiLineNewline) {
        if (characterLimit > 0 && static_cast<int>(cur.size()) >= characterLimit) break;
        cur.push_back(U'\n');
        changed = true;
        continue;
      }
      Submit();
      break;
    }
    if (characterLimit > 0 && static_cast<int>(cur.size()) >= characterLimit) break;
    if (!IsValidChar(contentType, cur, c)) continue;
    cur.push_back(c);
    changed = true;
  }
  if (changed) SetText(text::EncodeUtf8(cur));
}

void InputField::Backspace() {
  if (!IsActiveAndInteractable() || text_.empty()) return;
  std::u32string cur = text::DecodeUtf8(text_);
  cur.pop_back();  // one whole character, never half of a multi-byte letter
  SetText(text::EncodeUtf8(cur));
}

void InputField::Submit() {
  // InsertText calls Submit only for the other line types, so the two cannot call each other
  // endlessly.
  if (lineType == LineType::MultiLineNewline) {
    InsertText("\n");  // Enter starts a new line in a multi-line field
    return;
  }
  DeactivateInputField();
}

std::string InputField::DisplayText() const {
  if (contentType != ContentType::Password && contentType != ContentType::Pin) return text_;
  if (contentType == ContentType::Pin) return text_;
  std::string masked;
  // One mask character per code point, not per byte, so a two-byte letter shows as one.
  const std::size_t n = text::CodePointCount(text_);
  for (std::size_t i = 0; i < n; ++i) text::AppendUtf8(masked, asteriskChar);
  return masked;
}

void InputField::SyncTextComponent() {
  if (Text* t = textComponent.get()) {
    t->supportRichText = false;  // typed text is shown as typed
    const std::string shown = DisplayText();
    if (t->text != shown) t->text = shown;
  }
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::OnPointerClick(PointerEventData&) {
  if (IsActiveAndInteractable() && !focused_) OnSelect();
}

void InputField::OnSelect() {
  if (!IsActiveAndInteractable() || focused_) return;
  // The other field must end its edit first, because its deactivation passes null to SetFocused
  // and would undo the focus set below.
  if (InputField* other = EventSystem::focusedField(); other && other != this) other->DeactivateInputField();
  focused_ = true;
  detail::SetFocused(this);
}

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::RemapReferences(const engine::CloneMap& map) {
  Selectable::RemapReferences(map);
  map.Remap(textComponent);
  map.Remap(placeholder);
  // A clone of a field being edited must start unfocused, since the focus stays with the source.
  focused_ = false;
}

}  // namespace ui
