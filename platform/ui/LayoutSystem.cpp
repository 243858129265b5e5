#include "ui/LayoutSystem.h"

#include <vector>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/Graphic.h"
#include "ui/Layout.h"
#include "ui/Screen.h"
#include "ui/Text.h"
#include "ui/InputField.h"
#include "ui/ScrollRect.h"

namespace ui {

namespace {

bool g_installed = false;
bool g_running = false;
std::vector<engine::Ref<Graphic>> g_fading;

void PlaceRootCanvases() {
  for (engine::GameObject* root : engine::SceneRoots())
    for (Canvas* c : root->GetComponentsInChildren<Canvas>(true)) c->PlaceOnScreen();
}

template <class T, class F>
void ForActive(F&& f) {
  for (engine::GameObject* root : engine::SceneRoots())
    for (T* t : root->GetComponentsInChildren<T>(false))
      if (t->enabled()) f(*t);
}

void FitAll() {
  // Post-order so inner fitters settle before the ones around them.
  std::vector<ContentSizeFitter*> fitters;
  ForActive<ContentSizeFitter>([&](ContentSizeFitter& f) { fitters.push_back(&f); });
  for (auto it = fitters.rbegin(); it != fitters.rend(); ++it) (*it)->Fit();
}

void LayOutGroups() {
  ForActive<LayoutGroup>([](LayoutGroup& g) { g.SetLayout(); });
}

void AdvanceFades() {
  const float dt = engine::Time::deltaTime(), udt = engine::Time::unscaledDeltaTime();
  std::erase_if(g_fading, [&](const engine::Ref<Graphic>& r) {
    Graphic* g = r.get();
    if (!g) return true;
    g->AdvanceFade(dt, udt);
    return !g->isFading();
  });
}

}  // namespace

void LayoutSystem::EnsureInstalled() {
  if (g_installed) return;
  g_installed = true;
  engine::AddFrameHook(engine::Phase::Input, [] { EventSystem::Process(); });
  engine::AddFrameHook(engine::Phase::LateUpdate, [] { AdvanceFades(); });
  engine::AddFrameHook(engine::Phase::Layout, [] { ForceUpdate(); });
}

void LayoutSystem::TrackFade(Graphic* g) {
  for (auto& r : g_fading)
    if (r.get() == g) return;
  g_fading.emplace_back(g);
}

void LayoutSystem::ForceUpdate() {
  if (g_running) return;  // re-entrant calls see the pass already under way
  g_running = true;
  PlaceRootCanvases();
  ForActive<InputField>([](InputField& f) { f.SyncTextComponent(); });
  // Two rounds: fitters feed groups, groups change the sizes fitters read.
  for (int round = 0; round < 2; ++round) {
    FitAll();
    LayOutGroups();
  }
  ForActive<ScrollRect>([](ScrollRect& s) { s.UpdateBounds(); });
  ForActive<TextBase>([](TextBase& t) { t.layout(); });
  g_running = false;
}

}  // namespace ui
