#pragma once
// A live subscription. Dropping the object does not end it: call Dispose(), or bind it with AddTo.
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace rx {

class CompositeDisposable;

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> dispose);

  void Dispose() const;
  bool IsDisposed() const;
  // Ends with the component's (or object's) destruction; at once when it is already dead.
  const Subscription& AddTo(engine::Component* owner) const;
  const Subscription& AddTo(engine::GameObject* owner) const;
  const Subscription& AddTo(CompositeDisposable& bag) const;

 private:
  struct State {
    bool disposed = false;
    std::function<void()> fn;
  };
  std::shared_ptr<State> state_;
};

// A bag of subscriptions disposed together (also on destruction).
class CompositeDisposable {
 public:
  CompositeDisposable() = default;
  CompositeDisposable(const CompositeDisposable&) = delete;
  CompositeDisposable& operator=(const CompositeDisposable&) = delete;
  ~CompositeDisposable() { Dispose(); }
  void Add(Subscription s);
  void Dispose();  // disposes all; later Adds are disposed at once
  void Clear();    // disposes all; later Adds are kept
  std::size_t size() const { return items_.size(); }
  bool IsDisposed() const { return disposed_; }

 private:
  std::vector<Subscription> items_;
  bool disposed_ = false;
};

}  // namespace rx
