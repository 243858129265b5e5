#pragma once
// A text entry field; the focused one takes the keys and text.
#include <string>
#include <string_view>

#include "ui/Selectable.h"
#include "ui/Text.h"

namespace ui {

class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType {
    Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin
  };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

  engine::Ref<Text> textComponent;
  engine::Ref<Graphic> placeholder;
  int characterLimit = 0;  // code points; 0 = none
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  char32_t asteriskChar = U'*';
  UIEvent<const std::string&> onValueChanged;
  // Raised when an edit ends: Enter, Escape, or focus moving elsewhere. Never on a programmatic set.
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // The value; fires onValueChanged when it changes. Not limited by content type or limit.
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);
  bool isFocused() const;
  // Takes the keyboard focus from the next input phase.
  void ActivateInputField();
  // Ends the edit now (fires onEndEdit when it was focused).
  void DeactivateInputField();

  // Typing into the focused field: each code point passes the content type and the limit or is dropped.
  void InsertText(std::string_view utf8);
  void Backspace();
  // Enter: ends a single-line edit; adds a line break in a multi-line one.
  void Submit();

  // What the text component shows (masked for passwords).
  std::string DisplayText() const;
  // Writes the value into the text component and shows the placeholder when empty (layout phase).
  void SyncTextComponent();
  void OnPointerClick(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnDisable() override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<InputField>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;

  static bool IsValidChar(ContentType type, const std::u32string& current, char32_t c);

 private:
  friend class EventSystem;
  std::string text_;
  bool focused_ = false;
};

}  // namespace ui
