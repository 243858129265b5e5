#pragma once
// Engine internals shared by the engine's .cpp files. Not for game code.
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine::detail {

struct RoutineTask : std::enable_shared_from_this<RoutineTask> {
  Component* owner = nullptr;
  std::weak_ptr<Life> ownerLife;
  std::string name;
  Routine::handle_type top;
  Routine::handle_type current;  // the innermost frame, where it waits
  bool running = false;
  bool stopped = false;
  bool finished = false;
  ~RoutineTask() {
    if (top) top.destroy();  // only reached at process exit without a Reset
  }
};

// One entry of the routine phase: a waiting routine, a delayed call, or a delayed destroy.
struct DueEntry {
  enum class Kind { Routine, Invoke, Destroy } kind = Kind::Routine;
  bool cancelled = false;
  int regFrame = 0;
  double deadline = 0.0;
  // Routine
  std::shared_ptr<RoutineTask> task;
  WaitSpec waitOn;
  // Invoke / Destroy
  Component* owner = nullptr;  // Invoke
  Object* target = nullptr;    // Destroy
  std::weak_ptr<Life> life;
  std::string method;
  bool repeating = false;
  double rate = 0.0;
};

struct FixedWaiter {
  std::shared_ptr<RoutineTask> task;
  std::int64_t regPass = 0;
};

struct Hook {
  HookId id;
  Phase phase;
  std::function<void()> fn;
  bool removed = false;
};

struct SceneEntry {
  std::string name;
  std::function<void()> build;
};

struct World {
  // Ownership: every live or pending-removal object; hierarchy is through raw pointers.
  std::vector<std::unique_ptr<GameObject>> owned;
  std::vector<GameObject*> roots;
  std::vector<std::pair<Component*, std::weak_ptr<Life>>> components;  // creation order
  std::deque<std::pair<Component*, std::weak_ptr<Life>>> pendingStarts;
  std::vector<Object*> destroyQueue;  // marked dead, removed in the cleanup phase
  std::uint64_t hierarchyVersion = 1;  // see HierarchyVersion()

  // Routines
  std::vector<std::shared_ptr<RoutineTask>> tasks;
  std::vector<std::shared_ptr<DueEntry>> due;      // routine phase, FIFO by when they began waiting
  std::vector<std::shared_ptr<DueEntry>> invokes;  // index of delayed calls for IsInvoking / CancelInvoke
  std::vector<std::shared_ptr<DueEntry>> duePool;  // spent routine entries, so a routine wait does not allocate
  std::vector<FixedWaiter> fixedWaiters;
  std::vector<std::shared_ptr<RoutineTask>> endOfFrameWaiters;
  std::int64_t fixedPass = 0;

  // Build scopes
  int buildDepth = 0;
  std::vector<std::pair<GameObject*, std::weak_ptr<Life>>> pendingWake;

  // Time
  double time = 0, deltaTime = 0, unscaledTime = 0, unscaledDeltaTime = 0;
  double fixedTime = 0, fixedDeltaTime = 0.02, timeScale = 1.0;
  int frameCount = 0;
  bool inFixedStep = false;
  int phase = 0;
  bool quit = false;

  // Hooks
  std::vector<Hook> hooks;
  HookId nextHookId = 0;

  // Templates and scenes
  std::vector<std::pair<std::string, std::function<void(GameObject&)>>> templates;
  std::vector<SceneEntry> scenes;
  int activeScene = -1;
  int requestedScene = -1;
  std::vector<std::shared_ptr<ManualAsyncOperation>> sceneOps;
};

World& W();

// Friend access to private members of objects and components.
struct WorldAccess {
  static void MarkDead(Object& o) { o.life_->alive = false; }
  static bool& awoken(Component& c) { return c.awoken_; }
  static bool& started(Component& c) { return c.started_; }
  static bool& startQueued(Component& c) { return c.startQueued_; }
  static bool& enabledCalled(Component& c) { return c.enabledCalled_; }
  static void SetOwner(Component& c, GameObject* go) { c.gameObject_ = go; }
  static std::vector<std::function<void()>>& destroyActions(Component& c) { return c.destroyActions_; }
  static std::vector<std::function<void()>>& destroyActions(GameObject& g) { return g.destroyActions_; }
  static std::vector<GameObject*>& children(GameObject& g) { return g.children_; }
  static std::vector<Component*>& components(GameObject& g) { return g.components_; }
  static GameObject*& parent(GameObject& g) { return g.parent_; }
  static bool& dontDestroyOnLoad(GameObject& g) { return g.dontDestroyOnLoad_; }
  static const std::function<void()>* method(const Component& c, std::string_view name) {
    auto it = c.methods_.find(name);
    return it == c.methods_.end() ? nullptr : &it->second;
  }
  static GameObject* NewObject(std::string name) { return new GameObject(std::move(name)); }
};

// Calls a component callback; an exception is logged, never propagated into the frame loop.
void SafeCall(const char* what, const Component* c, const std::function<void()>& fn);
// Logs an exception that escaped a callback (call from inside a catch block).
void LogCallbackException(const char* what, const Component* c);
// The per-frame path: no std::function built for each call.
template <class F>
void SafeInvoke(const char* what, const Component* c, F&& f) {
  try {
    f();
  } catch (...) {
    LogCallbackException(what, c);
  }
}

// Lifecycle steps.
void ActivateSubtree(GameObject& go);    // wake + enable what is now active in hierarchy
void DeactivateSubtree(GameObject& go);  // disable + stop routines of what was active
void QueueStart(Component& c);
void KillRoutinesOf(const Component& c);
void CancelInvokesOf(const Component& c);
void KillTask(const std::shared_ptr<RoutineTask>& t);
void ResumeTask(const std::shared_ptr<RoutineTask>& t);
// False once the owner, or an object one of its frames is a member of, was destroyed.
bool FramesAlive(const RoutineTask& t);
void RunHooks(Phase p);
// A cleared routine entry (from the pool when it has one) and its return once no one else holds it.
std::shared_ptr<DueEntry> NewDueEntry();
void RecycleDueEntry(std::shared_ptr<DueEntry>&& e);
void ProcessDestroyQueue();
bool SceneLoadTick();  // carries out a requested scene load; true if one happened
void DestroyEverything(bool keepDontDestroyOnLoad);
void BuildScene(int index);

}  // namespace engine::detail
