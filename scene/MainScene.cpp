/*
 * Registers the builders of the start scene and the main scene. Each builder runs when its scene
 * is built and creates the objects from code. The start scene shows a title and carries the
 * ReloadMainScene loader, while the main scene calls the screen builders one after another. That
 * sequence is part of the contract, since later builders look up objects and components made by
 * earlier ones.
 */
#include "scene/MainScene.h"

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "game/board/ReloadMainScene.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "scene/BoardScreen.h"
#include "scene/ChatPanel.h"
#include "scene/ContentScreens.h"
#include "scene/DeviceLayer.h"
#include "scene/LobbyScreens.h"
#include "scene/QuizScreen.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/Graphic.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

namespace zorvik {
namespace {

ui::RectTransform* Stretch(engine::GameObject* go) {
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return rt;
}

// Pointer and key input reach the widgets only through a live event system.
void AddEventSystem() { engine::GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>(); }

engine::GameObject* BuildCanvas() {
  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<ui::RectTransform>();
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::CanvasScaler>();  // 1920x1080 reference, match 0.5
  // Created as the canvas's first child, so that children added later, such as the title, are
  // drawn over it.
  auto* bg = engine::GameObject::Create("Background", canvas);
  Stretch(bg);
  bg->AddComponent<ui::Image>()->color = {0.106f, 0.165f, 0.255f, 1};
  return canvas;
}

void AddTitle(engine::GameObject* canvas, const std::string& line) {
  auto* title = engine::GameObject::Create("Title", canvas);
  auto* rt = title->AddComponent<ui::RectTransform>();
  // Both texts are full-width bands tied to mid-height. The title covers -40 to 160 and the
  // subtitle -130 to -50, which leaves 10 between them.
  rt->anchorMin = {0, 0.5f};
  rt->anchorMax = {1, 0.5f};
  rt->sizeDelta = {0, 200};
  rt->anchoredPosition = {0, 60};
  auto* t = title->AddComponent<ui::Text>();
  t->text = "zorvik";
  t->fontSize = 160;
  t->fontStyle = ui::FontStyle::Bold;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->color = {1, 0.82f, 0.25f, 1};
  t->raycastTarget = false;

  auto* sub = engine::GameObject::Create("Subtitle", canvas);
  auto* srt = sub->AddComponent<ui::RectTransform>();
  srt->anchorMin = {0, 0.5f};
  srt->anchorMax = {1, 0.5f};
  srt->sizeDelta = {0, 80};
  srt->anchoredPosition = {0, -90};
  auto* s = sub->AddComponent<ui::Text>();
  s->text = line;
  s->fontSize = 48;
  s->alignment = ui::TextAnchor::MiddleCenter;
  s->color = {1, 1, 1, 1};
  s->raycastTarget = false;
}

// Every UI root built so far gets the right-to-left switch.
void AddRightToLeftSwitch() {
  std::vector<engine::Ref<engine::GameObject>> roots;
  // The argument true includes switched-off objects; without it, roots whose canvas starts off,
  // such as the quiz or the host-or-join canvas, would be left out.
  for (engine::GameObject* r : engine::SceneRoots())
    if (r->GetComponentInChildren<ui::Canvas>(true)) roots.emplace_back(r);
  auto* ctrl = engine::GameObject::Create("ArabicTranslatorCtrl")->AddComponent<ArabicTranslatorCtrl>();
  ctrl->UIRoots = std::move(roots);
}

}  // namespace

void RegisterScenes() {
  engine::SceneManager::RegisterScene(kStartSceneName, [] {
    AddEventSystem();
    auto* canvas = BuildCanvas();
    AddTitle(canvas, "loading...");
    engine::GameObject::Create("ReloadMainScene")->AddComponent<ReloadMainScene>();
  });
  // The board comes before the lobby, whose services use the ClientManager's object. The quiz
  // comes before the content screens, which bind texts to its UITextHolder, and before the device
  // layer, which looks up QuizWebGLView. The right-to-left switch stays last, because it collects
  // only the roots that exist when it runs.
  engine::SceneManager::RegisterScene(kMainSceneName, [] {
    AddEventSystem();
    BuildCanvas();
    BuildBoardScreen();
    BuildQuizScreen();
    BuildLobbyScreens();
    BuildContentScreens();
    BuildChatPanel();
    device_layer::BuildDeviceLayer();
    AddRightToLeftSwitch();
  });
}

}  // namespace zorvik
