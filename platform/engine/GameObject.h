#pragma once
// Scene objects: name, tag, active flag, parent and ordered children, components.
// The world owns every object; hold other objects through engine::Ref<T>.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ref.h"

namespace engine {

class GameObject : public Object {
 public:
  // A new, active object under `parent` (a scene root when null).
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // Activity. Waking / enabling / disabling happen inside the call.
  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;

  // Hierarchy (children in sibling order).
  GameObject* parent() const { return parent_; }
  GameObject* root();
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;
  // Destroyed children stay listed (and counted) until the end of the frame; FindChild skips them.
  const std::vector<GameObject*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const GameObject* ancestor) const;  // true for itself too
  // Direct child by name, or a path "A/B/C" below this object; inactive children included.
  GameObject* FindChild(std::string_view nameOrPath) const;

  // Components. Adding to an active object wakes the component inside the call.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AttachComponent(std::move(owned));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (Component* c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  // Self first, then descendants in pre-order. Inactive objects are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitSubtree(includeInactive, [&](const GameObject& go) {
      found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitSubtree(includeInactive, [&](const GameObject& go) {
      for (T* t : go.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // Self first, then parents, nearest first.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (includeInactive || g->activeInHierarchy())
        if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const GameObject* g = this; g; g = g->parent_)
      if (includeInactive || g->activeInHierarchy())
        for (T* t : g->GetComponents<T>()) out.push_back(t);
    return out;
  }
  const std::vector<Component*>& components() const { return components_; }

  // Whole-scene lookups: active objects only. Find also takes a path "A/B" ("/A/B": A is a root).
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);  // scene order

  // Keeps this object's root (and so the whole tree) across scene loads.
  void DontDestroyOnLoad();
  bool keptAcrossLoads() const;

  // Runs `fn` when the object is destroyed, at once (subscriptions bound with AddTo use this).
  void AddDestroyAction(std::function<void()> fn);

  // Pre-order walk of this subtree (this first); `visit` returns false to stop.
  template <class F>
  bool VisitSubtree(bool includeInactive, F&& visit) const {
    if (!IsAlive()) return true;
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!visit(*this)) return false;
    for (GameObject* c : children_)
      if (!c->VisitSubtree(includeInactive, visit)) return false;
    return true;
  }

 private:
  friend struct detail::WorldAccess;
  friend class Component;
  GameObject(std::string name);
  void AttachComponent(std::unique_ptr<Component> c);

  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool dontDestroyOnLoad_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<Component*> components_;
  std::vector<std::function<void()>> destroyActions_;
};

// Scene order (roots in creation order, each tree in pre-order).
std::vector<GameObject*> SceneRoots();

// Moves on whenever an object or component is created, destroyed, (de)activated, enabled or disabled,
// re-parented or reordered, so a cached walk of the tree knows when to walk again.
std::uint64_t HierarchyVersion();

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  for (GameObject* r : SceneRoots())
    if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (GameObject* r : SceneRoots())
    for (T* t : r->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

// Maps originals to copies while a live object is cloned.
class CloneMap {
 public:
  void Add(const Object* original, Object* copy) { pairs_.emplace_back(original, copy); }
  Object* Find(const Object* original) const {
    for (auto& [o, c] : pairs_)
      if (o == original) return c;
    return nullptr;
  }
  // Points `ref` at the copy of its target when the target was copied; leaves it alone otherwise.
  template <class T>
  void Remap(Ref<T>& ref) const {
    if (T* t = ref.get())
      if (Object* c = Find(t))
        if (auto* ct = dynamic_cast<T*>(c)) ref = Ref<T>(ct);
  }
  template <class T>
  void Remap(T*& ptr) const {
    if (ptr)
      if (Object* c = Find(ptr))
        if (auto* ct = dynamic_cast<T*>(c)) ptr = ct;
  }

 private:
  std::vector<std::pair<const Object*, Object*>> pairs_;
};

// --- bodies of Component's lookup shortcuts ---
template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace engine
