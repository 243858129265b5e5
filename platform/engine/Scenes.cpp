// Object templates, cloning, and scenes.
#include <algorithm>
#include <exception>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "engine/detail/World.h"

namespace engine {

using detail::W;

// ---------------- templates ----------------

void RegisterTemplate(std::string name, TemplateBuilder build) {
  // Replaces in place, so a name occurs at most once and the lookups can stop at or keep any
  // match.
  for (auto& [n, b] : W().templates)
    if (n == name) {
      b = std::move(build);
      return;
    }
  W().templates.emplace_back(std::move(name), std::move(build));
}

bool HasTemplate(std::string_view name) {
  return std::any_of(W().templates.begin(), W().templates.end(), [&](const auto& t) { return t.first == name; });
}

void UnregisterTemplate(std::string_view name) {
  std::erase_if(W().templates, [&](const auto& t) { return t.first == name; });
}

GameObject* Instantiate(std::string_view templateName, GameObject* parent) {
  // Works on a copy of the builder, since a builder that registers or removes templates could move
  // or destroy the stored one while it runs.
  TemplateBuilder build;
  for (auto& [n, b] : W().templates)
    if (n == templateName) build = b;
  if (!build) {
    Log::Error("Instantiate: unknown template '" + std::string(templateName) + "'");
    return nullptr;
  }
  if (parent && !parent->IsAlive()) {
    Log::Error("Instantiate: the parent of '" + std::string(templateName) + "' was destroyed");
    return nullptr;
  }
  GameObject* root = nullptr;
  {
    // The inner block sets the lifetime of the BuildScope: the root is created, built and queued
    // in pendingWake before the scope closes.
    BuildScope scope;
    root = GameObject::Create(std::string(templateName), parent);
    try {
      build(*root);
    } catch (const std::exception& e) {
      Log::Error("Instantiate: template '" + std::string(templateName) + "' failed: " + e.what());
      // A half-built object is destroyed and never queued for waking; the caller gets nullptr as
      // for an unknown template.
      Destroy(root);
      return nullptr;
    }
    // The life record goes along with the raw pointer, so it can still be told whether the object
    // was destroyed while queued.
    W().pendingWake.emplace_back(root, root->life());
  }
  return root;
}

namespace {

// Copies a node, its components, then its children, recording each original and its copy in the
// map. References are left alone here, because a component may point at an object further on in
// the tree that has no copy yet.
GameObject* CopyTree(const GameObject& src, GameObject* parent, CloneMap& map, std::vector<Component*>& copies) {
  GameObject* copy = GameObject::Create(src.name(), parent);
  copy->SetTag(src.tag());
  // Takes the object's own flag, not its state in the hierarchy: a child switched off only through
  // its parent is copied as active.
  copy->SetActive(src.activeSelf());
  map.Add(&src, copy);
  for (Component* c : src.components()) {
    if (!c->IsAlive()) continue;
    // CloneOnto may return null; such a component gets no map entry and no remapping.
    if (Component* cc = c->CloneOnto(*copy)) {
      map.Add(c, cc);
      copies.push_back(cc);
    }
  }
  for (GameObject* child : src.children())
    if (child->IsAlive()) CopyTree(*child, copy, map, copies);
  return copy;
}

}  // namespace

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
  if (!original.IsAlive()) {
    Log::Error("Instantiate: the original '" + original.name() + "' was destroyed");
    return nullptr;
  }
  if (parent && !parent->IsAlive()) {
    Log::Error("Instantiate: the parent of '" + original.name() + "' was destroyed");
    return nullptr;
  }
  GameObject* root = nullptr;
  {
    BuildScope scope;
    CloneMap map;
    std::vector<Component*> copies;
    root = CopyTree(original, parent, map, copies);
    // Runs only once the tree is complete. If a component on the first child refers to the second
    // child, the map has no entry for that target until CopyTree has returned.
    for (Component* c : copies) detail::SafeInvoke("RemapReferences", c, [&] { c->RemapReferences(map); });
    W().pendingWake.emplace_back(root, root->life());
  }
  return root;
}

// ---------------- scenes ----------------

namespace detail {

// An index out of range changes nothing. Otherwise the old objects go first, so the builder does
// not meet the previous scene's objects.
void BuildScene(int index) {
  auto& w = W();
  if (index < 0 || index >= static_cast<int>(w.scenes.size())) return;
  DestroyEverything(true);
  // Copied because registering a scene can reallocate the vector, and re-registering this one
  // would replace the function while it runs. The name is copied for the same reason and is still
  // needed for the event.
  auto build = w.scenes[static_cast<std::size_t>(index)].build;  // the builder may register more scenes
  std::string name = w.scenes[static_cast<std::size_t>(index)].name;
  {
    BuildScope scope;
    try {
      build();
    } catch (const std::exception& e) {
      // A failed build is logged but not undone: what was built so far is queued for waking, and
      // the scene still becomes the active one.
      Log::Error("LoadScene: building '" + name + "' failed: " + e.what());
    }
    for (GameObject* r : w.roots) w.pendingWake.emplace_back(r, r->life());
  }
  // Set before the event, so a sceneLoaded handler that calls GetActiveScene gets the new scene.
  w.activeScene = index;
  SceneManager::sceneLoaded().Raise(name);
}

bool SceneLoadTick() {
  auto& w = W();
  if (w.requestedScene < 0) return false;
  // The request is cleared before building, so a LoadScene made by the builder or a sceneLoaded
  // handler is kept for a later tick. The operations are taken out for the same reason: one added
  // during the build belongs to that later load.
  int index = std::exchange(w.requestedScene, -1);
  auto ops = std::move(w.sceneOps);
  w.sceneOps.clear();
  BuildScene(index);
  // Completes every operation collected so far. After LoadSceneAsync of "A" and then "B" before
  // one tick, only "B" is built, yet both operations finish, so no routine waits forever on the
  // replaced request.
  for (auto& op : ops) op->Complete();
  return true;
}

}  // namespace detail

namespace {
// The position in the list is the build index; -1 means not registered.
int SceneIndex(std::string_view name) {
  auto& s = W().scenes;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].name == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

void SceneManager::RegisterScene(std::string name, std::function<void()> build) {
  int i = SceneIndex(name);
  // Keeping the position matters because activeScene and requestedScene hold plain indices into
  // this list.
  if (i >= 0) W().scenes[static_cast<std::size_t>(i)].build = std::move(build);
  else W().scenes.push_back({std::move(name), std::move(build)});
}

bool SceneManager::HasScene(std::string_view name) { return SceneIndex(name) >= 0; }

void SceneManager::LoadScene(std::string_view name) {
  int i = SceneIndex(name);
  if (i < 0) {
    Log::Error("LoadScene: unknown scene '" + std::string(name) + "'");
    return;
  }
  // Just one request is held, so the last call before the tick wins.
  W().requestedScene = i;
}

void SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(W().scenes.size())) {
    Log::Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
    return;
  }
  W().requestedScene = buildIndex;
}

namespace {
// A rejected request gets an operation that is already complete; left pending, it would block a
// routine awaiting it, as no load would ever finish it.
std::shared_ptr<AsyncOperation> TrackLoad(bool requested) {
  auto op = std::make_shared<ManualAsyncOperation>();
  if (requested) W().sceneOps.push_back(op);
  else op->Complete();
  return op;
}
}  // namespace

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  LoadScene(name);
  // Repeats the test LoadScene has just made, since that returns no result.
  return TrackLoad(SceneIndex(name) >= 0);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  LoadScene(buildIndex);
  return TrackLoad(buildIndex >= 0 && buildIndex < static_cast<int>(W().scenes.size()));
}

bool SceneManager::BuildSceneNow(std::string_view name) {
  int i = SceneIndex(name);
  if (i < 0) {
    Log::Error("LoadScene: unknown scene '" + std::string(name) + "'");
    return false;
  }
  if (W().phase != 0) {
    // Objects must not be freed under a running frame: load at its end instead.
    Log::Warning("BuildSceneNow called inside a frame; loading at the end of the frame");
    W().requestedScene = i;
    // Here true means the load was accepted; the old scene stays in place until the frame ends.
    return true;
  }
  detail::BuildScene(i);
  return true;
}

SceneInfo SceneManager::GetActiveScene() {
  auto& w = W();
  // Before the first build this returns an empty name and index -1.
  if (w.activeScene < 0) return {};
  return {w.scenes[static_cast<std::size_t>(w.activeScene)].name, w.activeScene};
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(W().scenes.size()); }

Event<const std::string&>& SceneManager::sceneLoaded() {
  static Event<const std::string&> e;
  return e;
}

}  // namespace engine
