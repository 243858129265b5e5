/*
 * Resets the engine and the event system around each test, fixes the screen size, and builds
 * object trees in code. Canvas makes a root, Rect hangs a sized child under a parent, and Button
 * and Field add their widgets on top of Rect. The builders hand back plain pointers into the
 * engine's world, so a test that resets the engine halfway has to build its tree again.
 */
#pragma once
// A fresh world per test with a 1280x720 screen, plus small builders for UI trees.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "support/SceneDriver.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/Layout.h"
#include "ui/LayoutSystem.h"
#include "ui/Screen.h"
#include "ui/Button.h"
#include "ui/InputField.h"

namespace uitest {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Reset();
    // The event system's state is static and is reset by its own call, next to that of the engine.
    ui::EventSystem::ResetState();
    ui::Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    engine::Reset();
    ui::EventSystem::ResetState();
  }

  // A root canvas at scale 1 (no scaler) covering the screen.
  static engine::GameObject* Canvas(const std::string& name, int sortingOrder = 0) {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<ui::RectTransform>();
    go->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
    return go;
  }
  // A point-anchored rect centred at `pos` (from the parent's centre) of `size`.
  static engine::GameObject* Rect(const std::string& name, engine::GameObject* parent, ui::Vector2 pos,
                                  ui::Vector2 size) {
    auto* go = engine::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<ui::RectTransform>();
    // Anchors and pivot are left at their defaults; a test that needs others sets them afterwards.
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
  }
  static ui::Button* Button(const std::string& name, engine::GameObject* parent, ui::Vector2 pos,
                            ui::Vector2 size = {200, 88}) {
    auto* go = Rect(name, parent, pos, size);
    auto* img = go->AddComponent<ui::Image>();
    auto* b = go->AddComponent<ui::Button>();
    // Wired by hand here, as the Image is a separate component on the same object.
    b->targetGraphic = img;
    return b;
  }
  static ui::InputField* Field(const std::string& name, engine::GameObject* parent, ui::Vector2 pos) {
    auto* go = Rect(name, parent, pos, {400, 60});
    go->AddComponent<ui::Image>();
    auto* label = Rect("Text", go, {0, 0}, {380, 50});
    auto* t = label->AddComponent<ui::Text>();
    // The label lies over the middle of the field, so as a raycast target it would stand between a
    // tap at the centre and the field's own Image.
    t->raycastTarget = false;
    auto* f = go->AddComponent<ui::InputField>();
    f->textComponent = t;
    return f;
  }

  support::SceneDriver driver;
};

}  // namespace uitest
