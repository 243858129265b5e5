#pragma once
// Base of every behaviour. Derive, override the callbacks you need, add with go->AddComponent<T>().
//
// Lifecycle: Awake (once, when the object is first active in hierarchy; at once inside Instantiate /
// SetActive / AddComponent), OnEnable / OnDisable (every activity or `enabled` change), Start (once, in the
// start phase, before the first FixedUpdate / Update), Update, FixedUpdate, LateUpdate, OnDestroy (at the end
// of the frame in which it was destroyed; only for components that woke).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class CloneMap;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  // The owning object's name.
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, alive, and its object active in hierarchy.
  bool isActiveAndEnabled() const;

  // Shortcuts to the owning object's lookups.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  // --- callbacks ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  // Called on every component of an object around a SetParent on it.
  virtual void OnParentChanging(GameObject* /*newParent*/, bool /*worldPositionStays*/) {}
  virtual void OnParentChanged(bool /*worldPositionStays*/) {}
  // Called when the object's list of children changed (added, removed, reordered).
  virtual void OnChildrenChanged() {}

  // --- cloning a live object (Instantiate(const GameObject&, ...)) ---
  // Return a copy of this component added to `target` (typically `return target.AddComponent<Me>(*this);`,
  // the copy constructor of Component gives the copy a fresh identity). Returning nullptr leaves it out.
  virtual Component* CloneOnto(GameObject& /*target*/) const { return nullptr; }
  // Called on each copy after the whole subtree is copied, before it wakes: point references into the
  // copied subtree at the copies.
  virtual void RemapReferences(const CloneMap& /*map*/) {}

  // --- routines ---
  // Refused (error logged, returns an empty handle) when the component is dead or its object inactive.
  RoutineHandle StartRoutine(Routine routine);
  RoutineHandle StartRoutine(std::string name, Routine routine);
  // Stops every routine of that name started on this component, and nothing else.
  void StopRoutine(std::string_view name);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;

  // --- delayed calls by name (continue while disabled or inactive; end with the component) ---
  void RegisterMethod(std::string name, std::function<void()> fn);
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatRate);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;
  bool IsInvoking() const;

  // Runs `fn` when the component is destroyed, at once (subscriptions bound with AddTo use this).
  void AddDestroyAction(std::function<void()> fn);

 protected:
  // Copies keep settings (enabled, registered methods are not copied), never identity or state.
  Component(const Component& other);

 private:
  friend struct detail::WorldAccess;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  std::map<std::string, std::function<void()>, std::less<>> methods_;
  std::vector<std::function<void()>> destroyActions_;
};

}  // namespace engine

// GameObject (and the bodies of the lookup shortcuts above) come with this header.
#include "engine/GameObject.h"
