/*
 * Builds the UI as trees of GameObjects: a node gets its RectTransform, then graphics and control
 * components are hung on it. The larger helpers are made from the smaller ones, so a button is a
 * placed node, a rounded image and a stretched text. Nothing is remembered between calls; the
 * returned pointer is the caller's handle for later changes. Order matters where one component is
 * handed to another, as an image to a button's targetGraphic.
 */
#include "scene/Widgets.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "presentation/UIAnimController.h"
#include "scene/BoardScreen.h"
#include "scene/Style.h"
#include "ui/Canvas.h"
#include "ui/Layout.h"
#include "ui/ScrollRect.h"

namespace zorvik::widgets {

namespace st = style;
using engine::GameObject;

GameObject* Node(const std::string& name, GameObject* parent, ui::Vector2 pos, ui::Vector2 size) {
  auto* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return go;
}

GameObject* Stretched(const std::string& name, GameObject* parent, float inset) {
  auto* go = GameObject::Create(name, parent);
  go->AddComponent<ui::RectTransform>();
  Fill(go, inset);
  return go;
}

// Overwrites all five placement values, so nothing of an earlier placement survives. The object
// must already have its RectTransform, which is why Stretched and ScrollList add one first.
ui::RectTransform* Place(GameObject* go, ui::Vector2 anchorMin, ui::Vector2 anchorMax, ui::Vector2 pos,
                         ui::Vector2 size, ui::Vector2 pivot) {
  auto* rt = ui::RectTransform::Of(go);
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

ui::RectTransform* Fill(GameObject* go, float inset) {
  // With the anchors on the parent's corners, sizeDelta is the difference from the parent's size.
  // An inset of 10 gives -20 on both axes, so a 400 wide parent gets a 380 wide child, 10 in from
  // either side thanks to the centred pivot.
  return Place(go, {0, 0}, {1, 1}, {0, 0}, {-2 * inset, -2 * inset});
}

GameObject* ScreenCanvas(const std::string& name, int sortingOrder) {
  auto* go = GameObject::Create(name);
  go->AddComponent<ui::RectTransform>();
  go->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
  go->AddComponent<ui::CanvasScaler>();
  return go;
}

GameObject* FullScreen(const std::string& name, GameObject* canvas) {
  auto* screen = Stretched(name, canvas);
  Img(Stretched("Background", screen), st::kBackground, true);
  return screen;
}

ui::Image* Img(GameObject* go, ui::Color color, std::shared_ptr<media::Sprite> sprite, bool hit) {
  auto* img = go->AddComponent<ui::Image>();
  img->color = color;
  img->sprite = std::move(sprite);
  img->raycastTarget = hit;
  return img;
}

// Lets a caller pass just the hit flag; the four arguments lead to the sprite overload, so this
// does not call itself.
ui::Image* Img(GameObject* go, ui::Color color, bool hit) { return Img(go, color, nullptr, hit); }

ui::Image* Rounded(GameObject* go, ui::Color color, bool hit) {
  return Img(go, color, board_sprites::RoundedRect(96, 14), hit);
}

ui::Text* Txt(GameObject* go, const std::string& s, int size, ui::Color color, ui::TextAnchor align, bool richText) {
  auto* t = go->AddComponent<ui::Text>();
  t->text = s;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  // A caption must not take hits, or it would cover the button or field image it lies on.
  t->raycastTarget = false;
  t->supportRichText = richText;
  return t;
}

ui::Text* Label(const std::string& name, GameObject* parent, ui::Vector2 pos, ui::Vector2 size, int fontSize,
                ui::Color color, const std::string& text) {
  return Txt(Node(name, parent, pos, size), text, fontSize, color);
}

// Takes the current font size as the upper bound, so set that first: size 40 with minSize 24 gives
// a range of 24 to 40. A minSize of zero or less leaves the text unchanged.
ui::Text* BestFit(ui::Text* t, int minSize) {
  if (minSize > 0) {
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = minSize;
    t->resizeTextMaxSize = t->fontSize;
  }
  return t;
}

ui::Button* MakeButton(const std::string& name, GameObject* parent, ui::Vector2 pos, float width,
                       const std::string& label, bool primary) {
  auto* go = Node(name, parent, pos, {width, st::kButtonHeight});
  auto* img = Rounded(go, primary ? st::kButtonPrimary : st::kButtonSecondary);
  auto* button = go->AddComponent<ui::Button>();
  button->targetGraphic = img;
  button->disabledColor = {1, 1, 1, 0.4f};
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
  // Takes 20 off the left and right and nothing off the height: a 600 wide field leaves 560 for
  // text. The placeholder gets the same rectangle so that both start at one spot.
  ui::RectTransform::Of(textGo)->sizeDelta = {-40, 0};
  field->textComponent = Txt(textGo, "", st::kBody, st::kTextPrimary, ui::TextAnchor::MiddleLeft);
  auto* phGo = Stretched("Placeholder", go);
  ui::RectTransform::Of(phGo)->sizeDelta = {-40, 0};
  field->placeholder = Txt(phGo, placeholder, st::kBody, {0.79f, 0.84f, 0.92f, 0.6f}, ui::TextAnchor::MiddleLeft);
  field->characterLimit = 40;
  return field;
}

ui::Toggle* MakeToggle(const std::string& name, GameObject* parent, ui::Vector2 pos, const std::string& label) {
  auto* go = Node(name, parent, pos, {720, 72});
  // Fully transparent but open to hits, so the whole 720 by 72 row takes the tap; box, tick and
  // label have hits off.
  auto* hit = Img(go, {0, 0, 0, 0}, true);
  auto* toggle = go->AddComponent<ui::Toggle>();
  toggle->targetGraphic = hit;
  auto* box = Node("Box", go, {-324, 0}, {64, 64});
  Rounded(box, st::kButtonSecondary, false);
  auto* tick = Node("Tick", box, {0, 0}, {36, 36});
  auto* tickImg = Rounded(tick, st::kTextHighlight, false);
  tickImg->SetAlpha(0.0f);  // off until ticked
  toggle->graphic = tickImg;
  Txt(Node("Label", go, {48, 0}, {600, 72}), label, st::kSmall, st::kTextSecondary, ui::TextAnchor::MiddleLeft);
  return toggle;
}

GameObject* Scrim(const std::string& name, GameObject* parent) {
  auto* root = Stretched(name, parent);
  Img(root, st::kScrim, true);
  return root;
}

// The panel is a child of the returned root, so showing or hiding the root covers both; content
// belongs in the panel. panelOut is written unconditionally and must not be null.
GameObject* Popup(const std::string& name, GameObject* parent, ui::Vector2 size, GameObject** panelOut) {
  auto* root = Scrim(name, parent);
  auto* panel = Node("Panel", root, {0, 0}, size);
  Rounded(panel, st::kPopup);
  panel->AddComponent<UIAnimController>();  // pops up each time the popup is shown
  *panelOut = panel;
  return root;
}

GameObject* ScrollList(const std::string& viewName, GameObject* parent, ui::Vector2 pos, ui::Vector2 viewSize,
                       const std::string& gridName, ui::Vector2 cellSize, float spacing) {
  auto* view = Node(viewName, parent, pos, viewSize);
  view->AddComponent<ui::RectMask2D>();
  auto* gridObj = GameObject::Create(gridName, view);
  gridObj->AddComponent<ui::RectTransform>();
  // Anchored along the view's top edge with the pivot at top centre: the width follows the view,
  // and the height, 0 at first, extends downwards once it is set.
  auto* rt = Place(gridObj, {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  auto* grid = gridObj->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = cellSize;
  grid->spacing = {0, spacing};
  grid->constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 1;
  grid->childAlignment = ui::TextAnchor::UpperCenter;
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  scroll->content = rt;
  scroll->horizontal = false;
  return gridObj;
}

// A file that is not found and one that fails to load end in the same log line; error stays empty
// in the first case.
std::shared_ptr<media::AudioClip> Clip(const std::string& file) {
  auto path = engine::Resources::FindFile("Sounds/" + file);
  std::string error;
  auto clip = path ? media::AudioClip::LoadFile(*path, &error) : nullptr;
  if (!clip) engine::Log::Error("Sound \"" + file + "\" is missing or unreadable " + error);
  return clip;
}

// The source is returned even when Clip gave null.
media::AudioSource* Source(GameObject* parent, const std::string& name, const std::string& file) {
  auto* go = GameObject::Create(name, parent);
  auto* src = go->AddComponent<media::AudioSource>();
  src->clip = Clip(file);
  return src;
}

}  // namespace zorvik::widgets
