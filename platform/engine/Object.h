#pragma once
// Base of everything the scene owns (objects and components): carries the liveness token Ref<T> reads.
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

namespace detail {
struct Life {
  bool alive = true;
  bool freed = false;  // memory released (Refs may outlive it)
};
struct WorldAccess;
}  // namespace detail

class Object {
 public:
  virtual ~Object();
  Object(Object&&) = delete;
  Object& operator=(const Object&) = delete;

  // False from the moment Destroy is called on it (or on its object / an ancestor).
  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<detail::Life>& life() const { return life_; }

 protected:
  Object();
  // A copy is a new identity: it shares nothing with the original's liveness.
  Object(const Object&);

 private:
  friend struct detail::WorldAccess;
  std::shared_ptr<detail::Life> life_;
};

// Thrown when a dead or empty Ref is dereferenced.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Marks the object or component dead at once; it is removed at the end of the frame (after OnDisable and
// OnDestroy). Destroying a GameObject destroys its children and components. Null or dead targets are ignored.
void Destroy(Object* target);
// Same, carried out once `delaySeconds` of game time have passed (unless the target died meanwhile).
void Destroy(Object* target, float delaySeconds);

}  // namespace engine
