#pragma once
// The building blocks every screen is made of, in the game's look: nodes and their placement, texts,
// images and rounded panels, buttons, input fields, toggles, popups, clipped scroll lists and sounds.
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "media/Audio.h"
#include "media/AudioClip.h"
#include "media/Texture.h"
#include "ui/Button.h"
#include "ui/Graphic.h"
#include "ui/InputField.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

namespace zorvik::widgets {

// --- nodes and placement ---
// A child at `pos` (from the parent's centre) of `size`.
engine::GameObject* Node(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, ui::Vector2 size);
// A child filling its parent, less `inset` on every side.
engine::GameObject* Stretched(const std::string& name, engine::GameObject* parent, float inset = 0);
ui::RectTransform* Place(engine::GameObject* go, ui::Vector2 anchorMin, ui::Vector2 anchorMax, ui::Vector2 pos,
                         ui::Vector2 size, ui::Vector2 pivot = {0.5f, 0.5f});
// Makes `go` fill its parent, less `inset` on every side.
ui::RectTransform* Fill(engine::GameObject* go, float inset = 0);
// A full-screen canvas with its scaler, drawn in `sortingOrder`.
engine::GameObject* ScreenCanvas(const std::string& name, int sortingOrder);
// A screen of a canvas: a child filling it, on the game's background (which takes the taps).
engine::GameObject* FullScreen(const std::string& name, engine::GameObject* canvas);

// --- images and texts ---
ui::Image* Img(engine::GameObject* go, ui::Color color, std::shared_ptr<media::Sprite> sprite = nullptr,
               bool hit = false);
ui::Image* Img(engine::GameObject* go, ui::Color color, bool hit);
// A rounded panel (the shared rounded sprite, tinted).
ui::Image* Rounded(engine::GameObject* go, ui::Color color, bool hit = true);
// Texts built here are plain unless asked: player-typed names show as typed, markup in them is not read.
ui::Text* Txt(engine::GameObject* go, const std::string& s, int size, ui::Color color,
              ui::TextAnchor align = ui::TextAnchor::MiddleCenter, bool richText = false);
// A text node in one call.
ui::Text* Label(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, ui::Vector2 size, int fontSize,
                ui::Color color, const std::string& text);
// Shrinks the text down to `minSize` where it would not fit at its own size.
ui::Text* BestFit(ui::Text* t, int minSize);

// --- controls ---
ui::Button* MakeButton(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, float width,
                       const std::string& label, bool primary);
ui::InputField* MakeInput(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, float width,
                          const std::string& placeholder);
ui::Toggle* MakeToggle(const std::string& name, engine::GameObject* parent, ui::Vector2 pos, const std::string& label);

// The component on the scene object of that name (the scene being built has not woken yet, so its
// managers' static instances are not set).
template <class T>
T* SceneComponent(const char* objectName) {
  engine::GameObject* go = engine::GameObject::Find(objectName);
  return go ? go->GetComponent<T>() : nullptr;
}

// --- popups and lists ---
// A dimmed cover over the whole parent that keeps taps off what lies below.
engine::GameObject* Scrim(const std::string& name, engine::GameObject* parent);
// A popup: a scrim over the whole screen and a rounded panel in the middle (returned through panelOut).
engine::GameObject* Popup(const std::string& name, engine::GameObject* parent, ui::Vector2 size,
                          engine::GameObject** panelOut);
// A vertical list clipped to `viewSize` at `pos`: the view "viewName" (mask and scroll view) holds the grid
// "gridName" of one column, which is returned; rows added to it scroll.
engine::GameObject* ScrollList(const std::string& viewName, engine::GameObject* parent, ui::Vector2 pos,
                               ui::Vector2 viewSize, const std::string& gridName, ui::Vector2 cellSize, float spacing);

// --- sounds ---
// A built-in sound by file name; null (and logged) when it is missing or unreadable.
std::shared_ptr<media::AudioClip> Clip(const std::string& file);
media::AudioSource* Source(engine::GameObject* parent, const std::string& name, const std::string& file);

}  // namespace zorvik::widgets
