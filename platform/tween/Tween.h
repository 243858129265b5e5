#pragma once
// Tweens: values driven towards an end over game time, advanced once a frame after LateUpdate, in creation
// order (so a later tween on the same property wins that frame). A tween samples its start value when it is
// created, ends exactly on its end value, then calls OnComplete. A tween bound to a target ends silently
// (no OnComplete) once the target is destroyed; it keeps running while the target is inactive.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include "engine/Object.h"
#include "engine/Ref.h"

namespace tween {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, OutBack };
enum class LoopType { Restart, Yoyo };

float Evaluate(Ease ease, float t);

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;

  Tween& SetEase(Ease e) {
    ease_ = e;
    return *this;
  }
  // `loops` passes in all (-1: forever). Restart jumps back to the start value for each pass; Yoyo runs back.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
    loops_ = loops == 0 ? 1 : loops;
    loopType_ = type;
    return *this;
  }
  Tween& SetDelay(float seconds) {
    delay_ = seconds > 0 ? seconds : 0;
    return *this;
  }
  // True: runs on unscaled time (ignores the time scale and pauses).
  Tween& SetUnscaled(bool unscaled) {
    unscaled_ = unscaled;
    return *this;
  }
  Tween& SetTarget(engine::Object* target) {
    target_ = target;
    hasTarget_ = target != nullptr;
    return *this;
  }
  Tween& OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
  }

  // Stops the tween where it is; with `complete`, jumps to the end value and calls OnComplete first.
  void Kill(bool complete = false);
  // Applies the end value and calls OnComplete now.
  void Complete() { Kill(true); }

  bool IsActive() const { return active_; }
  bool IsComplete() const { return completed_; }
  float duration() const { return duration_; }
  float elapsed() const { return static_cast<float>(elapsed_); }
  engine::Object* target() const { return hasTarget_ ? target_.get() : nullptr; }

  // Advances by `dt` seconds (the manager calls this; tests of the curves may too). False once finished.
  bool Advance(float dt);
  bool unscaled() const { return unscaled_; }

 protected:
  explicit Tween(float duration) : duration_(duration > 0 ? duration : 0) {}
  // `t` is the eased progress of the current pass in 0..1 (1 = end value); `raw` the uneased one.
  virtual void Apply(float t, float raw) = 0;
  Ease ease_ = Ease::OutQuad;

 private:
  void Finish(bool callComplete);
  float duration_;
  float delay_ = 0;
  double elapsed_ = 0;  // double, so fifty 0.02 s frames make exactly one second
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  bool unscaled_ = false;
  bool active_ = true;
  bool completed_ = false;
  bool hasTarget_ = false;
  engine::Ref<engine::Object> target_;
  std::function<void()> onComplete_;
};

using TweenPtr = std::shared_ptr<Tween>;

// Starts driving a tween (the helpers below do this). Returns it.
TweenPtr Play(TweenPtr t);
// Kills every running tween bound to `target` (or, for a GameObject, to a component on it); with
// `complete` each ends on its end value with OnComplete.
int KillTweensOf(const engine::Object* target, bool complete = false);
void KillAll();
std::size_t RunningCount();
// One manager step (the frame hook calls this with the frame's deltas).
void Step(float deltaTime, float unscaledDeltaTime);

// ---- component-wise arithmetic over the value types tweens carry (float, vectors, colours) ----
namespace detail {
template <class V>
concept HasXY = requires(V v) {
  v.x;
  v.y;
};
template <class V>
concept HasXYZ = HasXY<V> && requires(V v) { v.z; };
template <class V>
concept HasRGBA = requires(V v) {
  v.r;
  v.g;
  v.b;
  v.a;
};

template <class V, class F>
V Map2(const V& a, const V& b, F f) {
  if constexpr (std::is_arithmetic_v<V>) {
    return static_cast<V>(f(a, b));
  } else if constexpr (HasRGBA<V>) {
    V out = a;
    out.r = f(a.r, b.r);
    out.g = f(a.g, b.g);
    out.b = f(a.b, b.b);
    out.a = f(a.a, b.a);
    return out;
  } else if constexpr (HasXYZ<V>) {
    V out = a;
    out.x = f(a.x, b.x);
    out.y = f(a.y, b.y);
    out.z = f(a.z, b.z);
    return out;
  } else {
    static_assert(HasXY<V>, "tween values are numbers, vectors with x/y(/z) or colours with r/g/b/a");
    V out = a;
    out.x = f(a.x, b.x);
    out.y = f(a.y, b.y);
    return out;
  }
}
template <class V>
V Lerp(const V& a, const V& b, float t) {
  // This form gives exactly a at 0 and exactly b at 1.
  return Map2(a, b, [t](auto x, auto y) { return static_cast<decltype(x)>(x * (1.0f - t) + y * t); });
}
template <class V>
V AddScaled(const V& base, const V& delta, float k) {
  return Map2(base, delta, [k](auto x, auto y) { return static_cast<decltype(x)>(x + y * k); });
}
template <class V>
V Round(const V& v) {
  return Map2(v, v, [](auto x, auto) { return static_cast<decltype(x)>(std::round(x)); });
}
}  // namespace detail

// A value carried from its start (read once, now) to `end` through `set`.
template <class V>
class ValueTween : public Tween {
 public:
  ValueTween(V start, V end, float duration, std::function<void(const V&)> set)
      : Tween(duration), start_(start), end_(end), set_(std::move(set)) {}
  ValueTween& SetSnapping(bool on) {
    snap_ = on;
    return *this;
  }

 protected:
  void Apply(float t, float) override {
    V v = detail::Lerp(start_, end_, t);
    set_(snap_ ? detail::Round(v) : v);
  }

 private:
  V start_, end_;
  std::function<void(const V&)> set_;
  bool snap_ = false;
};

// Oscillates around the start by `punch`, `vibrato` times, decaying to rest on the start value.
// Elasticity 1 swings fully to the opposite side, 0 never crosses the start.
template <class V>
class PunchTween : public Tween {
 public:
  PunchTween(V start, V punch, float duration, int vibrato, float elasticity, std::function<void(const V&)> set)
      : Tween(duration),
        start_(start),
        punch_(punch),
        vibrato_(vibrato < 0 ? 0 : vibrato),
        elasticity_(std::clamp(elasticity, 0.0f, 1.0f)),
        set_(std::move(set)) {
    ease_ = Ease::Linear;
  }

 protected:
  void Apply(float, float raw) override {
    if (raw >= 1.0f) {
      set_(start_);
      return;
    }
    float s = std::sin(std::numbers::pi_v<float> * static_cast<float>(vibrato_ + 1) * raw);
    if (s < 0) s *= elasticity_;
    set_(detail::AddScaled(start_, punch_, s * (1.0f - raw)));
  }

 private:
  V start_, punch_;
  int vibrato_;
  float elasticity_;
  std::function<void(const V&)> set_;
};

// Jerks the value around its start, moving to a new offset `vibrato` times a second within `strength` on x
// and y; `randomness` (degrees, 0..180) bends each new direction away from the opposite of the last one.
// Ends on the start value.
template <class V>
class ShakeTween : public Tween {
 public:
  ShakeTween(V start, float duration, float strength, int vibrato, float randomness, bool snapping, bool fadeOut,
             std::function<void(const V&)> set)
      : Tween(duration),
        start_(start),
        strength_(strength),
        randomness_(std::clamp(randomness, 0.0f, 180.0f)),
        snap_(snapping),
        fadeOut_(fadeOut),
        set_(std::move(set)),
        rng_(0x5eed) {
    ease_ = Ease::Linear;
    const int points = std::max(1, static_cast<int>(std::lround(static_cast<float>(std::max(vibrato, 1)) * duration)));
    float angle = std::uniform_real_distribution<float>(0.0f, 360.0f)(rng_);
    if (randomness_ == 0) angle = 0;
    for (int i = 0; i < points; ++i) {
      const float k = fadeOut_ ? 1.0f - static_cast<float>(i) / static_cast<float>(points) : 1.0f;
      const float rad = angle * std::numbers::pi_v<float> / 180.0f;
      offsets_.push_back({std::cos(rad) * strength_ * k, std::sin(rad) * strength_ * k});
      const float bend =
          randomness_ > 0 ? std::uniform_real_distribution<float>(-randomness_, randomness_)(rng_) : 0.0f;
      angle += 180.0f + bend;
    }
  }

 protected:
  void Apply(float, float raw) override {
    if (raw >= 1.0f) {
      set_(start_);
      return;
    }
    // Each point is reached at its slot's middle; the first leaves the start, the last returns to it.
    const float pos = raw * static_cast<float>(offsets_.size() + 1);
    const int i = static_cast<int>(pos);
    const float f = pos - static_cast<float>(i);
    auto at = [&](int k) -> std::pair<float, float> {
      if (k <= 0 || k > static_cast<int>(offsets_.size())) return {0.0f, 0.0f};
      return offsets_[static_cast<std::size_t>(k - 1)];
    };
    const auto a = at(i), b = at(i + 1);
    V v = start_;
    if constexpr (detail::HasXY<V>) {
      v.x = static_cast<decltype(v.x)>(start_.x + a.first + (b.first - a.first) * f);
      v.y = static_cast<decltype(v.y)>(start_.y + a.second + (b.second - a.second) * f);
    } else {
      v = static_cast<V>(start_ + a.first + (b.first - a.first) * f);
    }
    set_(snap_ ? detail::Round(v) : v);
  }

 private:
  V start_;
  float strength_, randomness_;
  bool snap_, fadeOut_;
  std::function<void(const V&)> set_;
  std::mt19937 rng_;
  std::vector<std::pair<float, float>> offsets_;
};

// x (and z) go linearly to the end; y goes linearly to the end plus `numJumps` parabolic arcs of
// `jumpPower` height.
template <class V>
class JumpTween : public Tween {
 public:
  JumpTween(V start, V end, float jumpPower, int numJumps, float duration, bool snapping,
            std::function<void(const V&)> set)
      : Tween(duration),
        start_(start),
        end_(end),
        power_(jumpPower),
        jumps_(std::max(1, numJumps)),
        snap_(snapping),
        set_(std::move(set)) {
    ease_ = Ease::Linear;
  }

 protected:
  void Apply(float, float raw) override {
    V v = detail::Lerp(start_, end_, raw);
    if (raw < 1.0f) {
      float u = raw * static_cast<float>(jumps_);
      u -= std::floor(u);
      v.y = static_cast<decltype(v.y)>(v.y + power_ * 4.0f * u * (1.0f - u));
    }
    set_(snap_ ? detail::Round(v) : v);
  }

 private:
  V start_, end_;
  float power_;
  int jumps_;
  bool snap_;
  std::function<void(const V&)> set_;
};

// ---- generic starters: `get` is read once now for the start value ----
template <class V>
std::shared_ptr<ValueTween<V>> To(std::function<V()> get, std::function<void(const V&)> set, V end, float duration,
                                  engine::Object* target = nullptr) {
  auto t = std::make_shared<ValueTween<V>>(get(), end, duration, std::move(set));
  t->SetTarget(target);
  Play(t);
  return t;
}

template <class V>
std::shared_ptr<PunchTween<V>> Punch(std::function<V()> get, std::function<void(const V&)> set, V punch,
                                     float duration, int vibrato, float elasticity, engine::Object* target = nullptr) {
  auto t = std::make_shared<PunchTween<V>>(get(), punch, duration, vibrato, elasticity, std::move(set));
  t->SetTarget(target);
  Play(t);
  return t;
}

template <class V>
std::shared_ptr<ShakeTween<V>> Shake(std::function<V()> get, std::function<void(const V&)> set, float duration,
                                     float strength, int vibrato, float randomness, bool snapping, bool fadeOut,
                                     engine::Object* target = nullptr) {
  auto t = std::make_shared<ShakeTween<V>>(get(), duration, strength, vibrato, randomness, snapping, fadeOut,
                                           std::move(set));
  t->SetTarget(target);
  Play(t);
  return t;
}

template <class V>
std::shared_ptr<JumpTween<V>> Jump(std::function<V()> get, std::function<void(const V&)> set, V end, float jumpPower,
                                   int numJumps, float duration, bool snapping, engine::Object* target = nullptr) {
  auto t = std::make_shared<JumpTween<V>>(get(), end, jumpPower, numJumps, duration, snapping, std::move(set));
  t->SetTarget(target);
  Play(t);
  return t;
}

}  // namespace tween
