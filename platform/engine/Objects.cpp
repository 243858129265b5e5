// Objects, components, activity and destruction.
#include <algorithm>
#include <exception>
#include <unordered_set>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/detail/World.h"

namespace engine {

using detail::W;
using detail::WorldAccess;

namespace detail {

World& W() {
  // Never destroyed: a library may call exit() mid-frame (Xlib does when the display goes), and tearing the
  // scene down from a static destructor would run component code against half-destroyed statics.
  static World& world = *new World;
  return world;
}

// Only works while an exception is being handled: the bare `throw` raises the current one again so
// its type can be examined, and with none in flight the program would terminate. A null component,
// or one without an object, is logged as '?'.
void LogCallbackException(const char* what, const Component* c) {
  const std::string who = c && c->gameObject() ? c->name() : std::string("?");
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + what + " of '" + who + "': " + e.what());
  } catch (...) {
    Log::Error(std::string("Exception in ") + what + " of '" + who + "'");
  }
}

// Stops an exception at this one call, so a loop over several actions goes on to the next one and
// the kill or cleanup around it finishes.
void SafeCall(const char* what, const Component* c, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    LogCallbackException(what, c);
  }
}

void QueueStart(Component& c) {
  // The two flags keep a component from being queued twice, for example when it is disabled and
  // enabled again before its start has run.
  if (WorldAccess::started(c) || WorldAccess::startQueued(c)) return;
  WorldAccess::startQueued(c) = true;
  W().pendingStarts.emplace_back(&c, c.life());
}

// Wakes and enables one component of an object that is active in hierarchy.
static void ActivateComponent(Component& c) {
  GameObject* go = c.gameObject();
  if (!c.IsAlive() || !go->activeInHierarchy()) return;
  if (!WorldAccess::awoken(c)) {
    // Set before the call, not after: if Awake itself leads back here, for instance by toggling
    // its object, the flag stops a second Awake.
    WorldAccess::awoken(c) = true;
    SafeInvoke("Awake", &c, [&] { c.Awake(); });
    // Awake may have destroyed the component or switched its object off. OnEnable is then left for
    // a later activation, which skips Awake because the flag stays set.
    if (!c.IsAlive() || !go->activeInHierarchy()) return;
  }
  if (c.enabled() && !WorldAccess::enabledCalled(c)) {
    WorldAccess::enabledCalled(c) = true;
    SafeInvoke("OnEnable", &c, [&] { c.OnEnable(); });
    // Checked once more because OnEnable may disable or destroy its own component; such a
    // component must not be queued for a start.
    if (c.IsAlive() && c.enabled() && go->activeInHierarchy()) QueueStart(c);
  }
}

// Repeating this on a subtree that is already awake is harmless, since the per-component flags
// turn the repeat into a no-op. That is why callers may queue the same object more than once
// during a build.
void ActivateSubtree(GameObject& go) {
  if (!go.IsAlive() || !go.activeInHierarchy()) return;
  // Inside a build scope nothing wakes yet, so components can be added and configured first. Only
  // the top of the subtree is recorded; its children are reached when the scope ends.
  if (W().buildDepth > 0) {
    W().pendingWake.emplace_back(&go, go.life());
    return;
  }
  auto& comps = WorldAccess::components(go);
  // Iterates by index because Awake or OnEnable may add components, and the growing vector would
  // invalidate iterators. Components added on the way are visited too.
  for (std::size_t i = 0; i < comps.size(); ++i) {
    ActivateComponent(*comps[i]);
    if (!go.IsAlive() || !go.activeInHierarchy()) return;
  }
  auto kids = go.children();  // a callback may reorder children
  for (GameObject* child : kids)
    if (child->parent() == &go) ActivateSubtree(*child);
}

// Expects the active flag or the parent to have changed already, so OnDisable sees the object as
// inactive. Children that are switched off themselves are skipped: they were inactive before and
// have nothing to undo.
void DeactivateSubtree(GameObject& go) {
  if (!go.IsAlive()) return;
  for (std::size_t i = 0; i < go.components().size(); ++i) {  // OnDisable may add components
    Component* c = go.components()[i];
    // Runs for each component, enabled or not, because routines end with the object's activity and
    // not with the enabled flag.
    KillRoutinesOf(*c);
    if (c->IsAlive() && WorldAccess::enabledCalled(*c)) {
      WorldAccess::enabledCalled(*c) = false;
      SafeInvoke("OnDisable", c, [&] { c->OnDisable(); });
    }
  }
  auto kids = go.children();
  for (GameObject* child : kids)
    if (child->parent() == &go && child->activeSelf()) DeactivateSubtree(*child);
}

// Marks dead at once and runs destroy actions; callbacks follow in the cleanup phase.
static void KillComponent(Component& c) {
  if (!c.IsAlive()) return;
  ++W().hierarchyVersion;
  // Marking comes before the actions run, so an action that destroys the same component again
  // returns at the check above, and one that registers a further action has it run on the spot.
  WorldAccess::MarkDead(c);
  KillRoutinesOf(c);
  CancelInvokesOf(c);
  auto actions = std::move(WorldAccess::destroyActions(c));
  for (auto& a : actions) SafeCall("a destroy action", &c, a);
}

// Every object of the subtree is queued itself, so the cleanup reaches it wherever the hierarchy has it then.
static void KillObject(GameObject& go) {
  if (!go.IsAlive()) return;
  ++W().hierarchyVersion;
  WorldAccess::MarkDead(go);
  // The object goes into the queue ahead of its descendants, so a parent's final callbacks run
  // before its children's. Its components are killed below but not queued, because they are freed
  // together with the object.
  W().destroyQueue.push_back(&go);
  for (std::size_t i = 0; i < go.components().size(); ++i) KillComponent(*go.components()[i]);
  auto actions = std::move(WorldAccess::destroyActions(go));
  for (auto& a : actions) SafeCall("a destroy action", nullptr, a);
  auto kids = go.children();
  for (GameObject* child : kids) KillObject(*child);
}

// Final callbacks (OnDisable, OnDestroy) of a dead component.
static void FinalCallbacks(Component& c) {
  // The flags pair the callbacks: OnDisable runs only if OnEnable did, and OnDestroy only if Awake
  // did. A component that never woke gets neither. Clearing them makes a second pass harmless, as
  // when a component and then its object are destroyed in the same frame.
  if (WorldAccess::enabledCalled(c)) {
    WorldAccess::enabledCalled(c) = false;
    SafeInvoke("OnDisable", &c, [&] { c.OnDisable(); });
  }
  if (WorldAccess::awoken(c)) {
    WorldAccess::awoken(c) = false;
    SafeInvoke("OnDestroy", &c, [&] { c.OnDestroy(); });
  }
}

static void FinalCallbacksOf(GameObject& go) {
  for (std::size_t i = 0; i < go.components().size(); ++i) FinalCallbacks(*go.components()[i]);
}

static void NotifyChildrenChanged(GameObject* parent) {
  if (!parent || !parent->IsAlive()) return;
  for (std::size_t i = 0; i < parent->components().size(); ++i) {
    Component* c = parent->components()[i];
    if (c->IsAlive()) SafeInvoke("OnChildrenChanged", c, [&] { c->OnChildrenChanged(); });
  }
}

// Leaves the object in neither a child list nor the root list; the caller must put it into one of
// them straight away, as SetParent does.
static void DetachFromParent(GameObject& go) {
  GameObject* p = go.parent();
  if (p) {
    auto& kids = WorldAccess::children(*p);
    kids.erase(std::remove(kids.begin(), kids.end(), &go), kids.end());
  } else {
    auto& roots = W().roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &go), roots.end());
  }
  WorldAccess::parent(go) = nullptr;
}

// Frees dead objects (after their final callbacks) in one pass over the world's lists.
static void FreeObjects(const std::vector<GameObject*>& dead) {
  if (dead.empty()) return;
  ++W().hierarchyVersion;
  std::unordered_set<const GameObject*> dying(dead.begin(), dead.end());
  std::vector<GameObject*> parents;
  for (GameObject* go : dead) {
    GameObject* p = go->parent();
    // Only surviving parents need their lists edited, since a dying parent's list disappears with
    // it. Each is remembered once, so three dead siblings under one living parent cause a single
    // OnChildrenChanged.
    if (p && !dying.contains(p)) {
      auto& kids = WorldAccess::children(*p);
      kids.erase(std::remove(kids.begin(), kids.end(), go), kids.end());
      if (std::find(parents.begin(), parents.end(), p) == parents.end()) parents.push_back(p);
    }
    // A live child cannot be under a dead parent; should one be, it survives as a root.
    for (GameObject* child : go->children())
      if (!dying.contains(child)) {
        WorldAccess::parent(*child) = nullptr;
        W().roots.push_back(child);
      }
    WorldAccess::parent(*go) = nullptr;
  }
  std::erase_if(W().roots, [&](GameObject* r) { return dying.contains(r); });
  std::vector<std::unique_ptr<GameObject>> doomed;
  auto& owned = W().owned;
  std::vector<std::unique_ptr<GameObject>> kept;
  kept.reserve(owned.size());
  // Splits the owners into two lists, both still in creation order, and puts the survivors back
  // before the first destructor runs. The doomed are then deleted from the back, newest first.
  for (auto& u : owned) (dying.contains(u.get()) ? doomed : kept).push_back(std::move(u));
  owned = std::move(kept);
  while (!doomed.empty()) doomed.pop_back();
  // Notified last, when the lists are final and the memory is gone, so a callback cannot come
  // across a freed child.
  for (GameObject* p : parents) NotifyChildrenChanged(p);
}

static void FreeComponent(Component& c) {
  GameObject* go = c.gameObject();
  auto& comps = WorldAccess::components(*go);
  ++W().hierarchyVersion;
  // Has to leave the object's list before the delete: the GameObject destructor deletes whatever
  // the list still holds, and would free it a second time.
  comps.erase(std::remove(comps.begin(), comps.end(), &c), comps.end());
  delete &c;
}

void ProcessDestroyQueue() {
  if (W().destroyQueue.empty()) return;
  // Destroy callbacks may destroy more; loop until quiet.
  while (!W().destroyQueue.empty()) {
    auto batch = std::move(W().destroyQueue);
    W().destroyQueue.clear();
    // Final callbacks run for the whole batch before anything in it is freed, so an OnDestroy may
    // still look at other objects dying with it. Whatever it destroys lands in the emptied queue
    // and is handled in the next round.
    for (Object* o : batch) {
      if (auto* go = dynamic_cast<GameObject*>(o)) FinalCallbacksOf(*go);
      else if (auto* c = dynamic_cast<Component*>(o)) FinalCallbacks(*c);
    }
    // Components first: Destroy refuses a component whose object is already dead, so none of these
    // belongs to an object freed below.
    std::vector<GameObject*> objects;
    for (Object* o : batch) {
      if (auto* go = dynamic_cast<GameObject*>(o)) objects.push_back(go);
      else if (auto* c = dynamic_cast<Component*>(o)) FreeComponent(*c);
    }
    FreeObjects(objects);
  }
  // A token may outlive its component because a Ref holds it, so an expired pointer alone is not
  // enough to tell; the freed flag covers that case.
  std::erase_if(W().components, [](const auto& e) {
    auto l = e.second.lock();
    return !l || l->freed;
  });
}

// Runs the cleanup at once instead of leaving it to the end of the frame, so the objects are gone
// on return. It walks a copy of the roots because callbacks may change the list.
void DestroyEverything(bool keepDontDestroyOnLoad) {
  auto roots = W().roots;
  for (GameObject* r : roots) {
    if (keepDontDestroyOnLoad && r->keptAcrossLoads()) continue;
    Destroy(r);
  }
  ProcessDestroyQueue();
}

}  // namespace detail

// ---------------- Object ----------------

Object::Object() : life_(std::make_shared<detail::Life>()) {}
Object::Object(const Object&) : life_(std::make_shared<detail::Life>()) {}
Object::~Object() {
  // Covers objects deleted without going through Destroy as well: the token lives on in any Ref
  // that shares it, and must read as dead from here on.
  life_->alive = false;
  life_->freed = true;
}

void Destroy(Object* target) {
  if (!target || !target->IsAlive()) return;
  // A component whose object is already queued dies with it.
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    detail::KillObject(*go);  // queues the whole subtree
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    detail::KillComponent(*c);
    W().destroyQueue.push_back(target);
  }
}

void Destroy(Object* target, float delaySeconds) {
  if (!target || !target->IsAlive()) return;
  if (delaySeconds <= 0.0f) {
    Destroy(target);
    return;
  }
  auto e = std::make_shared<detail::TimedCall>();
  e->kind = detail::TimedCall::Kind::Destroy;
  e->target = target;
  // Holds the liveness token beside the raw pointer, so a target that dies before the deadline can
  // be recognised without touching its memory. With game time at 10 and a delay of 2.5, the
  // deadline is 12.5.
  e->life = target->life();
  e->regFrame = W().frameCount;
  e->deadline = W().time + delaySeconds;
  W().due.push_back(detail::DueEntry{{}, std::move(e)});
}

// ---------------- GameObject ----------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
  // Deletes without any callbacks; the cleanup has run OnDisable and OnDestroy before an object
  // gets here.
  for (Component* c : components_) delete c;
  components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  GameObject* go = WorldAccess::NewObject(std::move(name));
  // The world's list is the sole owner. Child lists and the root list hold plain pointers, so
  // moving an object between them never affects its lifetime.
  W().owned.emplace_back(go);
  ++W().hierarchyVersion;
  if (parent && !parent->IsAlive()) Log::Warning("GameObject '" + go->name_ + "' created under a destroyed parent; made a root");
  if (parent && parent->IsAlive()) {
    go->parent_ = parent;
    parent->children_.push_back(go);
    detail::NotifyChildrenChanged(parent);
  } else {
    W().roots.push_back(go);
  }
  return go;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  ++W().hierarchyVersion;
  bool wasActive = activeInHierarchy();
  // The flag drops before the subtree is told, so callbacks already see the object as inactive.
  // When an ancestor is off, the subtree was inactive anyway and only the flag changes below,
  // without callbacks.
  if (!active && wasActive && IsAlive()) {
    activeSelf_ = false;
    detail::DeactivateSubtree(*this);
    return;
  }
  activeSelf_ = active;
  if (active && activeInHierarchy() && IsAlive()) detail::ActivateSubtree(*this);
}

GameObject* GameObject::root() {
  GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (!IsAlive()) {
    Log::Warning("SetParent: '" + name_ + "' is destroyed; it stays where it is until the end of the frame");
    return;
  }
  // IsChildOf counts the object itself, so this also refuses making an object its own parent. A
  // cycle would make each walk up to the root endless.
  if (parent && parent->IsChildOf(this)) {
    Log::Error("SetParent: '" + name_ + "' cannot become a child of its own descendant '" + parent->name_ + "'");
    return;
  }
  if (parent && !parent->IsAlive()) parent = nullptr;
  // Runs while the old parent is still in place, so a component can record what depends on it,
  // before OnParentChanged reports the new one.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->IsAlive()) detail::SafeInvoke("OnParentChanging", c, [&] { c->OnParentChanging(parent, worldPositionStays); });
  }
  bool wasActive = activeInHierarchy();
  GameObject* old = parent_;
  ++W().hierarchyVersion;
  detail::DetachFromParent(*this);
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  else W().roots.push_back(this);
  bool nowActive = activeInHierarchy();
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->IsAlive()) detail::SafeInvoke("OnParentChanged", c, [&] { c->OnParentChanged(worldPositionStays); });
  }
  detail::NotifyChildrenChanged(old);
  detail::NotifyChildrenChanged(parent);
  if (!IsAlive()) return;
  // Only a change in effective activity triggers callbacks: moving between two active parents runs
  // neither OnDisable nor OnEnable.
  if (wasActive && !nowActive) {
    detail::DeactivateSubtree(*this);
  } else if (!wasActive && nowActive) {
    detail::ActivateSubtree(*this);
  }
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int GameObject::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : W().roots;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : W().roots;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  ++W().hierarchyVersion;
  list.erase(it);
  // The object is already out of the list, so the index counts among the others. In A B C D,
  // moving A to 2 leaves B C D and gives B C A D; an index of 9 is clamped to 3, the last place.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  detail::NotifyChildrenChanged(parent_);
}

void GameObject::SetAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : W().roots;
  SetSiblingIndex(static_cast<int>(list.size()));
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (g == ancestor) return true;
  return false;
}

// Takes the first living child with each name, active or not, and does not back up: if two
// children are named A and only the second has a B, "A/B" yields null. Empty parts are skipped, so
// "A//B" equals "A/B", and an empty path yields null.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (GameObject* c : cur->children_)
      if (c->IsAlive() && c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

void GameObject::AttachComponent(std::unique_ptr<Component> owned) {
  Component* c = owned.release();
  WorldAccess::SetOwner(*c, this);
  components_.push_back(c);
  ++W().hierarchyVersion;
  W().components.emplace_back(c, c->life());
  // A component added to a dead object is killed before it ever wakes, so it gets no callbacks,
  // and its memory goes with the object.
  if (!IsAlive()) {
    detail::KillComponent(*c);
    return;
  }
  if (activeInHierarchy()) {
    if (W().buildDepth > 0) W().pendingWake.emplace_back(this, life());
    else detail::ActivateComponent(*c);
  }
}

GameObject* GameObject::Find(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    // A path: from a root when it starts with '/', else from any active object named like its first part.
    bool fromRoot = name.front() == '/';
    std::string_view rest = fromRoot ? name.substr(1) : name;
    auto slash = rest.find('/');
    std::string_view first = rest.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    GameObject* found = nullptr;
    for (GameObject* r : W().roots) {
      r->VisitSubtree(false, [&](const GameObject& g) {
        if (g.name_ == first) {
          // For "/A/B" the first part is "A" and the tail "B". FindChild ignores activity, so the
          // hit is tested separately. Without the leading slash, an A that lacks a B does not end
          // the search; the next A is tried.
          GameObject* hit = tail.empty() ? const_cast<GameObject*>(&g) : g.FindChild(tail);
          if (hit && hit->activeInHierarchy()) found = hit;
        }
        return found == nullptr && !fromRoot;
      });
      if (found) break;
    }
    return found;
  }
  GameObject* found = nullptr;
  for (GameObject* r : W().roots) {
    r->VisitSubtree(false, [&](const GameObject& g) {
      if (g.name_ == name) found = const_cast<GameObject*>(&g);
      return found == nullptr;
    });
    if (found) break;
  }
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* r : W().roots)
    r->VisitSubtree(false, [&](const GameObject& g) {
      if (g.tag_ == tag) out.push_back(const_cast<GameObject*>(&g));
      return true;
    });
  return out;
}

// The mark sits on the root, so it covers the whole tree. An object later moved under another root
// follows that root's mark instead.
void GameObject::DontDestroyOnLoad() { root()->dontDestroyOnLoad_ = true; }

bool GameObject::keptAcrossLoads() const {
  const GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g->dontDestroyOnLoad_;
}

void GameObject::AddDestroyAction(std::function<void()> fn) {
  if (!IsAlive()) {
    // Too late to wait for the destruction, so the action runs now, directly in the caller: an
    // exception from it is not caught here.
    if (fn) fn();
    return;
  }
  destroyActions_.push_back(std::move(fn));
}

std::uint64_t HierarchyVersion() { return W().hierarchyVersion; }

std::vector<GameObject*> SceneRoots() {
  std::vector<GameObject*> out;
  for (GameObject* r : W().roots)
    if (r->IsAlive()) out.push_back(r);
  return out;
}

// ---------------- Component ----------------

Component::Component() = default;
// Takes over only the enabled flag. Owner, wake state and destroy actions are not copied, so the
// copy must be attached and goes through its own Awake.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
Component::~Component() = default;

const std::string& Component::name() const {
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

bool Component::isActiveAndEnabled() const {
  return IsAlive() && enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  ++W().hierarchyVersion;
  if (!IsAlive() || !gameObject_) return;
  if (on) {
    if (!gameObject_->activeInHierarchy()) return;
    if (W().buildDepth > 0) {
      W().pendingWake.emplace_back(gameObject_, gameObject_->life());  // enabled when the build ends
      return;
    }
    // A component that has not woken yet is left alone: its activation reads the enabled flag
    // after Awake. Inside Awake the flag is already set, so enabling there calls OnEnable at once
    // and the activation does not repeat it.
    if (awoken_ && !enabledCalled_) {
      enabledCalled_ = true;
      detail::SafeInvoke("OnEnable", this, [&] { OnEnable(); });
      if (IsAlive() && enabled_ && gameObject_->activeInHierarchy()) detail::QueueStart(*this);
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    detail::SafeInvoke("OnDisable", this, [&] { OnDisable(); });
  }
}

void Component::AddDestroyAction(std::function<void()> fn) {
  if (!IsAlive()) {
    if (fn) fn();
    return;
  }
  destroyActions_.push_back(std::move(fn));
}

// ---------------- Build scopes ----------------

BuildScope::BuildScope() { ++W().buildDepth; }

BuildScope::~BuildScope() {
  // Only the outermost scope wakes anything: with two nested scopes the inner one lowers the depth
  // from 2 to 1 and returns.
  if (--W().buildDepth > 0) return;
  // Wake in the order things were built; what waking builds comes after.
  while (!W().pendingWake.empty()) {
    // The depth is zero by now, so objects created by a callback wake directly unless it opens a
    // scope of its own. Taking the batch out first keeps new entries from disturbing the loop over
    // it.
    auto batch = std::move(W().pendingWake);
    W().pendingWake.clear();
    for (auto& [go, life] : batch)
      if (auto l = life.lock(); l && l->alive) detail::ActivateSubtree(*go);
  }
}

}  // namespace engine
