#pragma once
// Process-wide notification with owner-bound handlers.
//   static engine::Event<bool> OnSetAnswerState;
//   auto id = OnSetAnswerState.Subscribe(this, [this](bool ok) { ... });   // removed when `this` dies
//   if (OnSetAnswerState.HasSubscribers()) OnSetAnswerState.Raise(true);
// Raise is synchronous, in subscription order, over a snapshot: handlers added during a raise wait for the
// next one; handlers removed (or whose owner died) meanwhile are skipped. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

using EventHandlerId = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Bound to `owner`: dropped once it is destroyed (a null owner binds to nothing).
  EventHandlerId Subscribe(const Object* owner, Handler fn) {
    return Add(owner ? owner->life() : nullptr, owner != nullptr, std::move(fn));
  }
  // Not bound to any object; stays until Unsubscribe.
  EventHandlerId Subscribe(Handler fn) { return Add(nullptr, false, std::move(fn)); }
  void Unsubscribe(EventHandlerId id) {
    for (auto& e : entries_)
      if (e->id == id) e->removed = true;
    Prune();
  }
  // Removes every handler bound to `owner`.
  void UnsubscribeAll(const Object* owner) {
    if (!owner) return;
    for (auto& e : entries_)
      if (e->bound && e->owner.lock() == owner->life()) e->removed = true;
    Prune();
  }
  void Clear() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }

  bool HasSubscribers() const {
    for (auto& e : entries_)
      if (Live(*e)) return true;
    return false;
  }
  std::size_t SubscriberCount() const {
    std::size_t n = 0;
    for (auto& e : entries_) n += Live(*e) ? 1 : 0;
    return n;
  }

  void Raise(Args... args) {
    Prune();
    auto snapshot = entries_;
    for (auto& e : snapshot)
      if (Live(*e)) e->fn(args...);
    Prune();
  }

 private:
  struct Entry {
    EventHandlerId id;
    bool bound;
    bool removed = false;
    std::weak_ptr<detail::Life> owner;
    Handler fn;
  };
  static bool Live(const Entry& e) {
    if (e.removed) return false;
    if (!e.bound) return true;
    auto life = e.owner.lock();
    return life && life->alive;
  }
  EventHandlerId Add(std::shared_ptr<detail::Life> owner, bool bound, Handler fn) {
    Prune();
    auto e = std::make_shared<Entry>();
    e->id = ++nextId_;
    e->bound = bound;
    e->owner = owner;
    e->fn = std::move(fn);
    entries_.push_back(std::move(e));
    return nextId_;
  }
  void Prune() {
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !Live(*e); });
  }
  std::vector<std::shared_ptr<Entry>> entries_;
  EventHandlerId nextId_ = 0;
};

}  // namespace engine
