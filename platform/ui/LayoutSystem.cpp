#include "ui/LayoutSystem.h"

#include <cstdint>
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

// The tree's components of one type in scene order, walked again only when the hierarchy changed: the layout
// runs several times a frame and the tree rarely changes between runs.
template <class T>
const std::vector<T*>& Collected(bool includeInactive) {
  struct Cache {
    std::uint64_t version = 0;
    std::vector<T*> list;
  };
  static Cache caches[2];
  Cache& c = caches[includeInactive ? 1 : 0];
  if (c.version != engine::HierarchyVersion()) {
    c.list.clear();
    for (engine::GameObject* root : engine::SceneRoots())
      root->VisitSubtree(includeInactive, [&](const engine::GameObject& go) {
        for (engine::Component* comp : go.components())
          if (comp->IsAlive())
            if (auto* t = dynamic_cast<T*>(comp)) c.list.push_back(t);
        return true;
      });
    c.version = engine::HierarchyVersion();
  }
  return c.list;
}

void PlaceRootCanvases() {
  const auto& canvases = Collected<Canvas>(true);
  for (std::size_t i = 0; i < canvases.size(); ++i) canvases[i]->PlaceOnScreen();
}

// Components destroyed meanwhile stay allocated until the end of the frame, as with a fresh walk.
template <class T, class F>
void ForActive(F&& f) {
  const auto& list = Collected<T>(false);
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n && i < list.size(); ++i)
    if (list[i]->enabled()) f(*list[i]);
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
