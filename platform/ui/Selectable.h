#pragma once
// Interactive widgets. A widget reacts only when its object is active, the component enabled, its own
// `interactable` set, and every canvas group above lets interaction through.
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "ui/Events.h"
#include "ui/Graphic.h"
#include "ui/Text.h"

namespace ui {

class Selectable : public engine::Component, public ISelectHandler, public IDeselectHandler {
 public:
  bool interactable = true;
  engine::Ref<Graphic> targetGraphic;
  // Tint applied to the target graphic by state (multiplies its colour when drawn).
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};

  bool IsInteractable() const;
  // Active, enabled and interactable: what a click needs.
  bool IsActiveAndInteractable() const;
  void Select();
  bool isPressed() const { return pressed_; }
  void SetPressed(bool on) { pressed_ = on; }
  Color CurrentTint() const;
  void OnSelect() override {}
  void OnDeselect() override {}
  void RemapReferences(const engine::CloneMap& map) override { map.Remap(targetGraphic); }

 protected:
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Button>(*this); }
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  engine::Ref<Graphic> graphic;  // the tick; shown while on
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Fires onValueChanged only on an actual change.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* g);
  void OnPointerClick(PointerEventData& e) override;
  void OnDestroy() override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Toggle>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void Set(bool on, bool notify);
  bool isOn_ = false;
  engine::Ref<ToggleGroup> group_;
};

class ToggleGroup : public engine::Component {
 public:
  bool allowSwitchOff = false;
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();
  std::vector<Toggle*> ActiveToggles() const;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<ToggleGroup>(); }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void NotifyOn(Toggle* t);
  std::vector<engine::Ref<Toggle>> toggles_;
};

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<media::Sprite> image;
  };
  std::vector<OptionData> options;
  engine::Ref<Text> captionText;
  engine::Ref<Text> itemText;      // the text inside the template row that each option's row copies
  engine::Ref<engine::GameObject> templateObject;  // hidden row list shown when the dropdown opens
  UIEvent<int> onValueChanged;

  int value() const { return value_; }
  // A programmatic set never fires onValueChanged; it clamps and refreshes the caption.
  void SetValue(int v);
  void SetValueWithoutNotify(int v) { SetValue(v); }
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();

  void Show();
  void Hide();
  bool isExpanded() const { return list_ != nullptr; }
  // What a tap on the row for option i does (also used by the rows' own buttons).
  void SelectOption(int i);

  void OnPointerClick(PointerEventData& e) override;
  void Start() override;
  Component* CloneOnto(engine::GameObject& t) const override;
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  int value_ = 0;
  engine::Ref<engine::GameObject> list_;
};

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

class Scrollbar;

class ScrollRect : public engine::Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler,
                   public IScrollHandler {
 public:
  engine::Ref<RectTransform> content;
  engine::Ref<RectTransform> viewport;  // own rect when empty
  bool horizontal = true, vertical = true;
  float scrollSensitivity = 30.0f;

  // 0 = left/bottom, 1 = right/top (what shows of the content).
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float v);
  // Keeps the content inside the view and applies pending positions (layout phase).
  void UpdateBounds();

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData&) override {}
  void OnScroll(PointerEventData& e, Vector2 wheel) override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<ScrollRect>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  RectTransform* View() const;
  float Range(int axis) const;
  float pending_[2] = {-1, -1};
};

// A scroll bar bound to a scroll view: its value is the view's normalized position on its axis.
class Scrollbar : public Selectable {
 public:
  engine::Ref<ScrollRect> scrollRect;
  Axis axis = Axis::Vertical;
  float value() const;
  void SetValue(float v);
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Scrollbar>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;
};

// Scene-bound pointer callbacks on any object (an empty slot does nothing).
class PointerHandlers : public engine::Component, public IPointerDownHandler, public IPointerUpHandler,
                        public IPointerClickHandler, public IBeginDragHandler, public IDragHandler,
                        public IEndDragHandler {
 public:
  std::function<void(PointerEventData&)> onPointerDown, onPointerUp, onPointerClick, onBeginDrag, onDrag, onEndDrag;
  void OnPointerDown(PointerEventData& e) override { if (onPointerDown) onPointerDown(e); }
  void OnPointerUp(PointerEventData& e) override { if (onPointerUp) onPointerUp(e); }
  void OnPointerClick(PointerEventData& e) override { if (onPointerClick) onPointerClick(e); }
  void OnBeginDrag(PointerEventData& e) override { if (onBeginDrag) onBeginDrag(e); }
  void OnDrag(PointerEventData& e) override { if (onDrag) onDrag(e); }
  void OnEndDrag(PointerEventData& e) override { if (onEndDrag) onEndDrag(e); }
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<PointerHandlers>(*this); }
};

}  // namespace ui
