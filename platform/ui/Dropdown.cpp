/*
 * Builds the option list when the dropdown opens and destroys it when a row is picked or the
 * dropdown is clicked again. Show makes one row per option, from a copy of the template or from
 * scratch, and gives each row a click handler that leads back to SelectOption by index. list_ is
 * the record of the open list and decides whether the next click opens or closes. Rows are built
 * from the options as they stand at that moment, so later changes to options show up only when the
 * list is opened again.
 */
#include "ui/Dropdown.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/PointerHandlers.h"
#include "ui/ScrollRect.h"
#include "ui/Toggle.h"

namespace ui {

void Dropdown::SetValue(int v) {
  // With no options the value becomes 0 whatever v is, so options have to be filled before a value
  // is set. With three options, 7 becomes 2 and -4 becomes 0.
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
    // options is public and can shrink under value_, so an index outside it blanks the caption.
    cap->text = (value_ >= 0 && value_ < static_cast<int>(options.size())) ? options[value_].text : std::string();
  }
}

void Dropdown::Start() {
  if (auto* t = templateObject.get()) t->SetActive(false);
  RefreshShownValue();
}

void Dropdown::SelectOption(int i) {
  // The list closes even if the pick changes nothing. Value and caption are updated before the
  // listeners run, so they read the new choice.
  Hide();
  if (options.empty()) return;
  const int v = std::clamp(i, 0, static_cast<int>(options.size()) - 1);
  const bool changed = v != value_;
  value_ = v;
  RefreshShownValue();
  if (changed) onValueChanged.Invoke(value_);
}

void Dropdown::Show() {
  // Opening twice would overwrite list_ and lose hold of the first list.
  if (list_.get() || !IsActiveAndInteractable()) return;
  engine::GameObject* tmpl = templateObject.get();
  engine::GameObject* list = nullptr;
  if (tmpl) {
    // The list is a copy of the template; its row (the object holding the item text) is copied per option.
    list = engine::Instantiate(*tmpl, tmpl->parent());
    list->SetName("Dropdown List");
    // Start leaves the template inactive, so the list is switched on explicitly.
    list->SetActive(true);
    Text* item = itemText.get();
    engine::GameObject* rowTemplate = nullptr;
    std::string textPath;  // from a row down to its item text ("" when the row is the text)
    // The text has to lie strictly below the template; otherwise rowTemplate stays null and the
    // copied list gets no row per option.
    if (item && item->gameObject() != tmpl && item->gameObject()->IsChildOf(tmpl)) {
      // The row is the nearest object holding a toggle at or above the item text (else the text's parent).
      engine::GameObject* rowOrig = nullptr;
      for (engine::GameObject* g = item->gameObject(); g && g != tmpl; g = g->parent())
        if (g->GetComponent<Toggle>()) {
          rowOrig = g;
          break;
        }
      // A text placed directly under the template is its own row, which leaves textPath empty.
      if (!rowOrig) rowOrig = item->gameObject()->parent() != tmpl ? item->gameObject()->parent() : item->gameObject();
      // itemText points into the template, not into the copy, so the row is found again in the
      // copy by its path of names. The path starts just below `from` and ends with `to`.
      auto pathBetween = [](engine::GameObject* from, engine::GameObject* to) {
        std::string path;
        for (engine::GameObject* g = to; g && g != from; g = g->parent()) path = path.empty() ? g->name() : g->name() + "/" + path;
        return path;
      };
      // For a template holding Viewport/Content/Item/Label with the toggle on Item, textPath is
      // "Label" and the row is looked up as "Viewport/Content/Item".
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
        // Marking the current option must not count as a choice, hence the call without
        // notification.
        if (auto* toggle = row->GetComponent<Toggle>()) toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        auto* handler = row->GetComponent<PointerHandlers>();
        if (!handler) handler = row->AddComponent<PointerHandlers>();
        // The handler keeps a Ref, not a bare pointer, and checks it at click time because the
        // dropdown may be gone by then.
        engine::Ref<Dropdown> self = this;
        const int index = static_cast<int>(i);
        handler->onPointerClick = [self, index](PointerEventData&) {
          if (Dropdown* d = self.get()) d->SelectOption(index);
        };
      }
      // Hidden only after the rows are copied from it, so that it does not appear as an extra
      // option.
      rowTemplate->SetActive(false);
    }
  } else {
    // No template: a plain column of rows under the dropdown.
    list = engine::GameObject::Create("Dropdown List", gameObject());
    auto* lrt = RectTransform::Of(list);
    // The anchors span the dropdown's bottom edge and the pivot is the list's top, so the list
    // takes the dropdown's width and grows downwards. Four options at a row height of 30 give a
    // height of 120.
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
      // Offsets run down from the list's top: with a row height of 30, row 2 sits at -60.
      rrt->anchoredPosition = {0, -rowH * static_cast<float>(i)};
      row->AddComponent<Image>()->color = Color{0.9f, 0.9f, 0.9f, 1};
      engine::GameObject* label = engine::GameObject::Create("Item Label", row);
      auto* trt = RectTransform::Of(label);
      trt->anchorMin = {0, 0};
      trt->anchorMax = {1, 1};
      // With stretched anchors a negative sizeDelta is an inset, so the label is 20 units narrower
      // than its row.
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
  // A template that brings its own Canvas keeps that canvas's sorting.
  if (Canvas::Of(list) && !list->GetComponent<Canvas>()) {
    // Drawn above everything else on screen.
    auto* c = list->AddComponent<Canvas>();
    c->overrideSorting = true;
    c->sortingOrder = 30000;
  }
}

void Dropdown::Hide() {
  // Nothing is destroyed when no list is open. Clearing list_ lets the next Show build a new one.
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
  // The copied list_ refers to the source's open list; if kept, hiding the clone would destroy
  // that list.
  d->list_ = nullptr;
  return d;
}

void Dropdown::RemapReferences(const engine::CloneMap& map) {
  Selectable::RemapReferences(map);
  // Without remapping, a cloned dropdown would write to the source's caption and open the source's
  // template.
  map.Remap(captionText);
  map.Remap(itemText);
  map.Remap(templateObject);
}

}  // namespace ui
