#pragma once
// Weak handle to an engine object: reads as null once the target is destroyed.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), life_(target ? static_cast<const Object*>(target)->life() : nullptr) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  // The target, or nullptr when empty or destroyed.
  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return require(); }
  T& operator*() const { return *require(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* require() const {
    T* p = get();
    if (!p) throw MissingReference("reference to a destroyed or missing object");
    return p;
  }
  T* ptr_ = nullptr;
  std::shared_ptr<detail::Life> life_;
};

// Null-safe liveness test for raw pointers the game keeps briefly.
inline bool IsAlive(const Object* o) { return o && o->IsAlive(); }

}  // namespace engine
