#include "ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "text/Utf8.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"

namespace ui {

namespace detail {
void SetFocused(InputField* f);
void RequestFocus(InputField* f);
}  // namespace detail

// ---- Selectable ----

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableAt(gameObject()); }

bool Selectable::IsActiveAndInteractable() const { return isActiveAndEnabled() && IsInteractable(); }

void Selectable::Select() {
  if (isActiveAndEnabled()) EventSystem::SetSelectedGameObject(gameObject());
}

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != 0 || !IsActiveAndInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle ----

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  ToggleGroup* g = group_.get();
  if (g && !on && !g->allowSwitchOff && isActiveAndEnabled()) {
    // The last one on in a group that must keep one stays on.
    bool otherOn = false;
    for (Toggle* t : g->ActiveToggles()) otherOn = otherOn || t != this;
    if (!otherOn) return;
  }
  isOn_ = on;
  if (auto* gr = graphic.get()) gr->SetAlpha(on ? 1.0f : 0.0f);
  if (on && g) g->NotifyOn(this);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::SetGroup(ToggleGroup* g) {
  if (auto* old = group_.get()) old->Unregister(this);
  group_ = g;
  if (g) {
    g->Register(this);
    if (isOn_) g->NotifyOn(this);
  }
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != 0 || !IsActiveAndInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnDestroy() {
  if (auto* g = group_.get()) g->Unregister(this);
}

void Toggle::RemapReferences(const engine::CloneMap& map) {
  Selectable::RemapReferences(map);
  map.Remap(graphic);
  ToggleGroup* g = group_.get();
  group_ = nullptr;
  engine::Ref<ToggleGroup> copy = g;
  map.Remap(copy);
  if (copy.get()) SetGroup(copy.get());
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

void ToggleGroup::SetAllTogglesOff() {
  const bool old = allowSwitchOff;
  allowSwitchOff = true;
  for (auto& r : std::vector<engine::Ref<Toggle>>(toggles_))
    if (Toggle* t = r.get()) t->SetIsOn(false);
  allowSwitchOff = old;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::Register(Toggle* t) {
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  std::erase_if(toggles_, [t](const engine::Ref<Toggle>& r) { return r.get() == t || !r.get(); });
}

void ToggleGroup::NotifyOn(Toggle* on) {
  for (auto& r : std::vector<engine::Ref<Toggle>>(toggles_)) {
    Toggle* t = r.get();
    if (!t || t == on || !t->isOn()) continue;
    const bool old = allowSwitchOff;
    allowSwitchOff = true;
    t->SetIsOn(false);
    allowSwitchOff = old;
  }
}

// ---- Dropdown ----

void Dropdown::SetValue(int v) {
  value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (Text* cap = captionText.get()) {
    cap->text = (value_ >= 0 && value_ < static_cast<int>(options.size())) ? options[value_].text : std::string();
  }
}

void Dropdown::Start() {
  if (auto* t = templateObject.get()) t->SetActive(false);
  RefreshShownValue();
}

void Dropdown::SelectOption(int i) {
  Hide();
  if (options.empty()) return;
  const int v = std::clamp(i, 0, static_cast<int>(options.size()) - 1);
  const bool changed = v != value_;
  value_ = v;
  RefreshShownValue();
  if (changed) onValueChanged.Invoke(value_);
}

void Dropdown::Show() {
  if (list_.get() || !IsActiveAndInteractable()) return;
  engine::GameObject* tmpl = templateObject.get();
  engine::GameObject* list = nullptr;
  if (tmpl) {
    // The list is a copy of the template; its row (the object holding the item text) is copied per option.
    list = engine::Instantiate(*tmpl, tmpl->parent());
    list->SetName("Dropdown List");
    list->SetActive(true);
    Text* item = itemText.get();
    engine::GameObject* rowTemplate = nullptr;
    std::string textPath;  // from a row down to its item text ("" when the row is the text)
    if (item && item->gameObject() != tmpl && item->gameObject()->IsChildOf(tmpl)) {
      // The row is the nearest object holding a toggle at or above the item text (else the text's parent).
      engine::GameObject* rowOrig = nullptr;
      for (engine::GameObject* g = item->gameObject(); g && g != tmpl; g = g->parent())
        if (g->GetComponent<Toggle>()) {
          rowOrig = g;
          break;
        }
      if (!rowOrig) rowOrig = item->gameObject()->parent() != tmpl ? item->gameObject()->parent() : item->gameObject();
      auto pathBetween = [](engine::GameObject* from, engine::GameObject* to) {
        std::string path;
        for (engine::GameObject* g = to; g && g != from; g = g->parent()) path = path.empty() ? g->name() : g->name() + "/" + path;
        return path;
      };
      textPath = pathBetween(rowOrig, item->gameObject());
      rowTemplate = list->FindChild(pathBetween(tmpl, rowOrig));
    }
    if (rowTemplate) {
      engine::GameObject* rowParent = rowTemplate->parent();
      for (std::size_t i = 0; i < options.size(); ++i) {
        engine::GameObject* row = engine::Instantiate(*rowTemplate, rowParent);
        row->SetName("Item " + std::to_string(i) + ": " + options[i].text);
        row->SetActive(true);
        engine::GameObject* textObj = textPath.empty() ? row : row->FindChild(textPath);
        if (Text* t = textObj ? textObj->GetComponent<Text>() : nullptr) t->text = options[i].text;
        if (auto* toggle = row->GetComponent<Toggle>()) toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        auto* handler = row->GetComponent<PointerHandlers>();
        if (!handler) handler = row->AddComponent<PointerHandlers>();
        engine::Ref<Dropdown> self = this;
        const int index = static_cast<int>(i);
        handler->onPointerClick = [self, index](PointerEventData&) {
          if (Dropdown* d = self.get()) d->SelectOption(index);
        };
      }
      rowTemplate->SetActive(false);
    }
  } else {
    // No template: a plain column of rows under the dropdown.
    list = engine::GameObject::Create("Dropdown List", gameObject());
    auto* lrt = RectTransform::Of(list);
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 0};
    lrt->pivot = {0.5f, 1};
    const float rowH = RectTransform::Of(gameObject())->size().y;
    lrt->sizeDelta = {0, rowH * static_cast<float>(options.size())};
    list->AddComponent<Image>()->color = Color{1, 1, 1, 1};
    for (std::size_t i = 0; i < options.size(); ++i) {
      engine::GameObject* row = engine::GameObject::Create("Item " + std::to_string(i) + ": " + options[i].text, list);
      auto* rrt = RectTransform::Of(row);
      rrt->anchorMin = {0, 1};
      rrt->anchorMax = {1, 1};
      rrt->pivot = {0.5f, 1};
      rrt->sizeDelta = {0, rowH};
      rrt->anchoredPosition = {0, -rowH * static_cast<float>(i)};
      row->AddComponent<Image>()->color = Color{0.9f, 0.9f, 0.9f, 1};
      engine::GameObject* label = engine::GameObject::Create("Item Label", row);
      auto* trt = RectTransform::Of(label);
      trt->anchorMin = {0, 0};
      trt->anchorMax = {1, 1};
      trt->sizeDelta = {-20, 0};
      auto* t = label->AddComponent<Text>();
      t->text = options[i].text;
      t->alignment = TextAnchor::MiddleLeft;
      if (Text* cap = captionText.get()) t->fontSize = cap->fontSize;
      auto* handler = row->AddComponent<PointerHandlers>();
      engine::Ref<Dropdown> self = this;
      const int index = static_cast<int>(i);
      handler->onPointerClick = [self, index](PointerEventData&) {
        if (Dropdown* d = self.get()) d->SelectOption(index);
      };
    }
  }
  list_ = list;
  if (Canvas::Of(list) && !list->GetComponent<Canvas>()) {
    // Drawn above everything else on screen.
    auto* c = list->AddComponent<Canvas>();
    c->overrideSorting = true;
    c->sortingOrder = 30000;
  }
}

void Dropdown::Hide() {
  if (engine::GameObject* l = list_.get()) engine::Destroy(l);
  list_ = nullptr;
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button != 0 || !IsActiveAndInteractable()) return;
  if (isExpanded()) {
    Hide();
  } else {
    Show();
  }
}

engine::Component* Dropdown::CloneOnto(engine::GameObject& t) const {
  auto* d = t.AddComponent<Dropdown>(*this);
  d->list_ = nullptr;
  return d;
}

void Dropdown::RemapReferences(const engine::CloneMap& map) {
  Selectable::RemapReferences(map);
  map.Remap(captionText);
  map.Remap(itemText);
  map.Remap(templateObject);
}

// ---- InputField ----

namespace {
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsLetter(char32_t c) {
  // Letters of the scripts the game ships (Latin, Cyrillic, Arabic, ...): anything above ASCII that is
  // not punctuation-like, plus ASCII letters.
  return IsAsciiLetter(c) || (c >= 0x00C0 && c != 0x00D7 && c != 0x00F7 && !(c >= 0x2000 && c <= 0x2BFF));
}
}  // namespace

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
  focused_ = false;
  detail::SetFocused(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::InsertText(std::string_view utf8) {
  if (!IsActiveAndInteractable()) return;
  std::u32string cur = text::DecodeUtf8(text_);
  const std::u32string add = text::DecodeUtf8(utf8);
  bool changed = false;
  for (char32_t c : add) {
    if (c == U'\n' || c == U'\r') {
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
  focused_ = false;
}

// ---- ScrollRect ----

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return RectTransform::Of(gameObject());
}

float ScrollRect::Range(int axis) const {
  RectTransform* c = content.get();
  if (!c) return 0;
  return c->size()[axis] - View()->size()[axis];
}

Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.get();
  if (!c) return {0, 0};
  Vector2 out;
  Vector2 vc[4], cc[4];
  View()->GetWorldCorners(vc);
  c->GetWorldCorners(cc);
  for (int axis = 0; axis < 2; ++axis) {
    const float range = Range(axis);
    if (range <= 0.0001f) {
      out[axis] = axis == 1 ? 1.0f : 0.0f;
      continue;
    }
    const float scale = axis == 0 ? c->lossyScale().x : c->lossyScale().y;
    const float hidden = (vc[0][axis] - cc[0][axis]) / (scale == 0 ? 1 : scale);  // content below/left of view
    out[axis] = std::clamp(hidden / range, 0.0f, 1.0f);
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  pending_[0] = std::clamp(p.x, 0.0f, 1.0f);
  pending_[1] = std::clamp(p.y, 0.0f, 1.0f);
  UpdateBounds();
}
void ScrollRect::SetVerticalNormalizedPosition(float v) {
  pending_[1] = std::clamp(v, 0.0f, 1.0f);
  UpdateBounds();
}
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  pending_[0] = std::clamp(v, 0.0f, 1.0f);
  UpdateBounds();
}

void ScrollRect::UpdateBounds() {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 vc[4], cc[4];
  for (int axis = 0; axis < 2; ++axis) {
    View()->GetWorldCorners(vc);
    c->GetWorldCorners(cc);
    const float scale = axis == 0 ? c->lossyScale().x : c->lossyScale().y;
    const float s = scale == 0 ? 1 : scale;
    const float range = Range(axis);
    const float hidden = (vc[0][axis] - cc[0][axis]) / s;
    float want = hidden;
    if (pending_[axis] >= 0) {
      want = range > 0 ? pending_[axis] * range : (axis == 1 ? range : 0);
      pending_[axis] = -1;
    } else if (range > 0) {
      want = std::clamp(hidden, 0.0f, range);
    } else {
      // Content smaller than the view sits at the top (vertical) or left (horizontal).
      want = axis == 1 ? range : 0;
    }
    c->anchoredPosition[axis] += hidden - want;
  }
}

void ScrollRect::OnBeginDrag(PointerEventData&) {}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* c = content.get();
  if (!c) return;
  const Vector3 ls = c->lossyScale();
  if (horizontal) c->anchoredPosition.x += e.delta.x / (ls.x == 0 ? 1 : ls.x);
  if (vertical) c->anchoredPosition.y += e.delta.y / (ls.y == 0 ? 1 : ls.y);
  UpdateBounds();
}

void ScrollRect::OnScroll(PointerEventData&, Vector2 wheel) {
  RectTransform* c = content.get();
  if (!c) return;
  if (vertical) c->anchoredPosition.y -= wheel.y * scrollSensitivity;
  if (horizontal) c->anchoredPosition.x += wheel.x * scrollSensitivity;
  UpdateBounds();
}

void ScrollRect::RemapReferences(const engine::CloneMap& map) {
  map.Remap(content);
  map.Remap(viewport);
}

float Scrollbar::value() const {
  ScrollRect* s = scrollRect.get();
  if (!s) return 0;
  return axis == Axis::Vertical ? s->verticalNormalizedPosition() : s->horizontalNormalizedPosition();
}

void Scrollbar::SetValue(float v) {
  ScrollRect* s = scrollRect.get();
  if (!s) return;
  if (axis == Axis::Vertical) {
    s->SetVerticalNormalizedPosition(v);
  } else {
    s->SetHorizontalNormalizedPosition(v);
  }
}

void Scrollbar::RemapReferences(const engine::CloneMap& map) {
  Selectable::RemapReferences(map);
  map.Remap(scrollRect);
}

}  // namespace ui
