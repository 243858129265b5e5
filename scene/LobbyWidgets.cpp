/*
 * Makes the small UI pieces of the lobby screens, each as a new object with its components already
 * set up. Node and Stretched place an object under a parent, Img, Rounded and Txt add one graphic
 * to it, and the button, input, toggle and popup makers combine these. Hit testing is settled
 * here: the backgrounds of controls take taps, while their texts let them through. The makers
 * return plain pointers to what they created.
 */
#include "scene/LobbyWidgets.h"

#include "scene/BoardScreen.h"
#include "scene/BoardStyle.h"
#include "ui/Canvas.h"
#include "ui/Button.h"
#include "ui/Toggle.h"
#include "ui/InputField.h"

namespace zorvik::lobby_widgets {

namespace st = board_style;
using engine::GameObject;

GameObject* Node(const std::string& name, GameObject* parent, ui::Vector2 pos, ui::Vector2 size) {
  auto* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return go;
}

// With the anchors on the parent's corners, sizeDelta is the difference from the parent's size, so
// zero keeps the object exactly as large as its parent even when that changes.
GameObject* Stretched(const std::string& name, GameObject* parent) {
  auto* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return go;
}

GameObject* ScreenCanvas(const std::string& name, int sortingOrder) {
  auto* go = GameObject::Create(name);
  go->AddComponent<ui::RectTransform>();
  go->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
  go->AddComponent<ui::CanvasScaler>();
  return go;
}

ui::Image* Img(GameObject* go, ui::Color color, bool hit) {
  auto* img = go->AddComponent<ui::Image>();
  img->color = color;
  img->raycastTarget = hit;
  return img;
}

// The sprite carries the rounded shape and the image's colour tints it, so differently coloured
// pieces ask for the same sprite arguments.
ui::Image* Rounded(GameObject* go, ui::Color color, bool hit) {
  auto* img = Img(go, color, hit);
  img->sprite = board_sprites::RoundedRect(96, 14);
  return img;
}

ui::Text* Txt(GameObject* go, const std::string& s, int size, ui::Color color, ui::TextAnchor align) {
  auto* t = go->AddComponent<ui::Text>();
  t->text = s;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->raycastTarget = false;
  t->supportRichText = false;
  return t;
}

ui::Button* MakeButton(const std::string& name, GameObject* parent, ui::Vector2 pos, float width,
                       const std::string& label, bool primary) {
  auto* go = Node(name, parent, pos, {width, st::kButtonHeight});
  auto* img = Rounded(go, primary ? st::kButtonPrimary : st::kButtonSecondary);
  auto* button = go->AddComponent<ui::Button>();
  button->targetGraphic = img;
  button->disabledColor = {1, 1, 1, 0.4f};
  // The label is a stretched child named "Text"; code that needs it later can find it by that
  // name.
  Txt(Stretched("Text", go), label, st::kButton, primary ? st::kButtonPrimaryText : st::kTextPrimary);
  return button;
}

ui::InputField* MakeInput(const std::string& name, GameObject* parent, ui::Vector2 pos, float width,
                          const std::string& placeholder) {
  auto* go = Node(name, parent, pos, {width, st::kButtonHeight});
  auto* bg = Rounded(go, st::kPanel);
  auto* field = go->AddComponent<ui::InputField>();
  field->targetGraphic = bg;
  auto* textGo = Stretched("Text", go);
  // Takes 40 off the width, 20 on each side, so a 720 wide field has 680 for its text. The
  // placeholder gets the same inset and so starts at the same point as typed text.
  ui::RectTransform::Of(textGo)->sizeDelta = {-40, 0};
  field->textComponent = Txt(textGo, "", st::kBody, st::kTextPrimary, ui::TextAnchor::MiddleLeft);
  auto* phGo = Stretched("Placeholder", go);
  ui::RectTransform::Of(phGo)->sizeDelta = {-40, 0};
  field->placeholder = Txt(phGo, placeholder, st::kBody, {0.79f, 0.84f, 0.92f, 0.6f}, ui::TextAnchor::MiddleLeft);
  // A default limit; a caller can set another one on the returned field.
  field->characterLimit = 40;
  return field;
}

ui::Toggle* MakeToggle(const std::string& name, GameObject* parent, ui::Vector2 pos, const std::string& label) {
  auto* go = Node(name, parent, pos, {720, 72});
  // Fully transparent, but it takes hits over the whole 720 by 72 row, so a tap on the label works
  // the toggle as well as one on the box.
  auto* hit = Img(go, {0, 0, 0, 0}, true);
  auto* toggle = go->AddComponent<ui::Toggle>();
  toggle->targetGraphic = hit;
  // The box covers -356 to -292 from the centre, 4 in from the row's left edge, and the label
  // starts at -252, which leaves a gap of 40.
  auto* box = Node("Box", go, {-324, 0}, {64, 64});
  Rounded(box, st::kButtonSecondary, false);
  auto* tick = Node("Tick", box, {0, 0}, {36, 36});
  auto* tickImg = Rounded(tick, st::kTextHighlight, false);
  tickImg->SetAlpha(0.0f);  // off until ticked
  toggle->graphic = tickImg;
  Txt(Node("Label", go, {48, 0}, {600, 72}), label, st::kSmall, st::kTextSecondary, ui::TextAnchor::MiddleLeft);
  return toggle;
}

// The scrim takes hits, which keeps taps from what lies under it. The popup is returned switched
// on, so the caller hides it when needed, and panelOut must not be null because it is always
// written.
GameObject* Popup(const std::string& name, GameObject* parent, ui::Vector2 size, GameObject** panelOut) {
  auto* root = Stretched(name, parent);
  Img(root, st::kScrim, true);
  auto* panel = Node("Panel", root, {0, 0}, size);
  Rounded(panel, st::kPopup);
  *panelOut = panel;
  return root;
}

}  // namespace zorvik::lobby_widgets
