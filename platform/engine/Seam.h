#pragma once
// A call into a part of the game that is not built yet: one handler, bound to the object that serves it, empty
// again once that object dies (so a handler that captured `this` never outlives it, e.g. across a scene reload).
//
//   static engine::Seam<bool(engine::GameObject*)> hidePopupAnim;    // declared by the caller's side
//   hidePopupAnim.Bind(this, [this](engine::GameObject* p) { ... });   // by the serving component, in Awake
//   if (auto shown = hidePopupAnim.Call(popup)) ...                    // nullopt: nobody serves it
//
// Binding again replaces the handler (the newest owner serves); Unbind(owner) empties it only when that owner
// still holds it. Binding to a null owner leaves the seam empty. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/Object.h"

namespace engine {

template <class Signature>
class Seam;

template <class R, class... Args>
class Seam<R(Args...)> {
 public:
  using Handler = std::function<R(Args...)>;
  using Result = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

  void Bind(const Object* owner, Handler fn) {
    if (!owner || !owner->IsAlive() || !fn) {
      Clear();
      return;
    }
    owner_ = owner->life();
    fn_ = std::move(fn);
  }
  void Unbind(const Object* owner) {
    if (owner && owner_.lock() == owner->life()) Clear();
  }
  void Clear() {
    owner_.reset();
    fn_ = nullptr;
  }

  bool IsBound() const {
    auto life = owner_.lock();
    return life && life->alive && fn_;
  }
  explicit operator bool() const { return IsBound(); }

  // Runs the handler when bound. Void seams return whether it ran; others the handler's result or nullopt.
  Result Call(Args... args) const {
    if (!IsBound()) return Result{};
    auto fn = fn_;  // the handler may rebind or clear the seam while it runs
    if constexpr (std::is_void_v<R>) {
      fn(std::forward<Args>(args)...);
      return true;
    } else {
      return fn(std::forward<Args>(args)...);
    }
  }

 private:
  std::weak_ptr<detail::Life> owner_;
  Handler fn_;
};

}  // namespace engine
