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

// A delayed call or a delayed destroy (shared with the index of delayed calls).
struct TimedCall {
  enum class Kind { Invoke, Destroy } kind = Kind::Invoke;
  bool cancelled = false;
  int regFrame = 0;
  double deadline = 0.0;
  Component* owner = nullptr;  // Invoke
  Object* target = nullptr;    // Destroy
  std::weak_ptr<Life> life;
  std::string method;
  bool repeating = false;
  double rate = 0.0;
};

// One entry of the routine phase: a waiting routine (what it waits for is on its task) or a timed call.
struct DueEntry {
  TaskRef task;
  std::shared_ptr<TimedCall> call;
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
  std::uint64_t starts = 0;            // components started so far
  struct Ticking {
    std::uint64_t version = 0, starts = 0;
    std::size_t components = 0;
    std::vector<std::pair<std::size_t, Component*>> list;  // index in `components`, component
  } ticking;

  // Routines
  std::vector<TaskRef> tasks;
  std::vector<DueEntry> due;       // routine phase, FIFO by when they began waiting
  std::vector<DueEntry> dueSpare;  // the other buffer of the routine phase, kept for its capacity
  std::vector<std::shared_ptr<TimedCall>> invokes;  // index of delayed calls for IsInvoking / CancelInvoke
  std::vector<TaskRef> fixedWaiters;
  std::vector<TaskRef> fixedSpare;
  std::vector<TaskRef> endOfFrameWaiters;
  std::vector<TaskRef> endOfFrameSpare;
  std::uint64_t tasksFinished = 0;    // grows whenever a task ends
  std::size_t finishedInTasks = 0;    // ended tasks still in `tasks` (swept out in batches)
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
// The caller holds a TaskRef to `t` across these calls.
void KillTask(RoutineTask* t);
void ResumeTask(RoutineTask* t);
// Same, for a task whose frames were just found alive.
void ResumeLiveTask(RoutineTask* t);
// False once the owner, or an object one of its frames is a member of, was destroyed.
bool FramesAlive(const RoutineTask& t);
void RunHooks(Phase p);
void ProcessDestroyQueue();
bool SceneLoadTick();  // carries out a requested scene load; true if one happened
void DestroyEverything(bool keepDontDestroyOnLoad);
void BuildScene(int index);

}  // namespace engine::detail
