/*
 * Runs a dispose callback at most once however many copies of the handle exist, because the copies
 * share one state block. AddTo hangs a copy on an owner's destroy actions, or puts it in a bag
 * that disposes its members together.
 */
#include "rx/Subscription.h"

#include <utility>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace rx {

Subscription::Subscription(std::function<void()> dispose) : state_(std::make_shared<State>()) {
  state_->fn = std::move(dispose);
}

void Subscription::Dispose() const {
  if (!state_ || state_->disposed) return;
  // The flag is set and the callback moved out first, so a callback that disposes this
  // subscription again returns at once.
  state_->disposed = true;
  auto fn = std::move(state_->fn);
  state_->fn = nullptr;
  if (fn) fn();
}

bool Subscription::IsDisposed() const { return !state_ || state_->disposed; }

const Subscription& Subscription::AddTo(engine::Component* owner) const {
  if (!owner || !owner->IsAlive()) {
    Dispose();
    return *this;
  }
  auto s = *this;
  owner->AddDestroyAction([s] { s.Dispose(); });
  return *this;
}

const Subscription& Subscription::AddTo(engine::GameObject* owner) const {
  if (!owner || !owner->IsAlive()) {
    Dispose();
    return *this;
  }
  auto s = *this;
  owner->AddDestroyAction([s] { s.Dispose(); });
  return *this;
}

const Subscription& Subscription::AddTo(CompositeDisposable& bag) const {
  bag.Add(*this);
  return *this;
}

void CompositeDisposable::Add(Subscription s) {
  if (disposed_) {
    s.Dispose();
    return;
  }
  std::erase_if(items_, [](const Subscription& x) { return x.IsDisposed(); });
  items_.push_back(std::move(s));
}

void CompositeDisposable::Dispose() {
  disposed_ = true;
  Clear();
}

void CompositeDisposable::Clear() {
  // A local list keeps the loop valid when a callback adds to or clears this bag.
  auto items = std::move(items_);
  items_.clear();
  for (auto& s : items) s.Dispose();
}

}  // namespace rx
