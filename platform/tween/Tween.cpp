/*
 * Drives the running tweens from one LateUpdate hook and holds the easing curves. Play installs
 * the hook on first use and adds to the shared list; Step advances the entries on scaled or
 * unscaled time, then drops those that have ended. Kill and Advance both end a tween through
 * Finish, which clears active_, so a tween ends only once.
 */
#include "tween/Tween.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/FrameLoop.h"
#include "engine/Time.h"

namespace tween {
namespace {

std::vector<TweenPtr>& Running() {
  static std::vector<TweenPtr> r;
  return r;
}

void InstallHook() {
  static const engine::HookId id = engine::AddFrameHook(engine::Phase::LateUpdate, [] {
    Step(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
  });
  (void)id;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    case Ease::OutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1.0f;
      const float u = t - 1.0f;
      // Overshoots before settling: t = 0.5 gives about 1.09.
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

void Tween::Finish(bool callComplete) {
  active_ = false;
  if (callComplete) {
    completed_ = true;
    if (onComplete_) {
      // Moved to a local so that replacing or clearing onComplete_ during the call can't destroy
      // the function being run.
      auto fn = std::move(onComplete_);
      onComplete_ = nullptr;
      fn();
    }
  }
  onComplete_ = nullptr;
}

void Tween::Kill(bool complete) {
  if (!active_) return;
  if (complete && !(hasTarget_ && !target_)) {
    // An even number of Yoyo passes finishes back at the start: 2 loops end on progress 0, 3 loops
    // on 1.
    const bool backwards = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
    Apply(backwards ? 0.0f : 1.0f, backwards ? 0.0f : 1.0f);
    Finish(true);
  } else {
    Finish(false);
  }
}

bool Tween::Advance(float dt) {
  if (!active_) return false;
  if (hasTarget_ && !target_) {  // target destroyed: end without OnComplete
    Finish(false);
    return false;
  }
  elapsed_ += std::max(0.0f, dt);
  // Within a microsecond counts as there: frame deltas are single-precision.
  const double t = elapsed_ - delay_;
  if (t <= 0) return true;
  // Handled before the division by duration_ below; such a tween jumps to its end on the first
  // step past the delay.
  if (duration_ <= 0) {
    Kill(true);
    return false;
  }
  const double total = loops_ < 0 ? INFINITY : static_cast<double>(duration_) * loops_;
  if (t + 1e-6 >= total) {
    Kill(true);
    return false;
  }
  const double passes = t / duration_;
  const int pass = static_cast<int>(passes);
  float raw = static_cast<float>(passes - pass);
  // Mirrored before easing, so the way back retraces the same curve: with duration 1 and t = 1.25,
  // pass is 1 and raw goes from 0.25 to 0.75.
  if (loopType_ == LoopType::Yoyo && (pass % 2) == 1) raw = 1.0f - raw;
  Apply(Evaluate(ease_, raw), raw);
  return true;
}

TweenPtr Play(TweenPtr t) {
  if (!t) return t;
  InstallHook();
  Running().push_back(t);
  return t;
}

void Step(float deltaTime, float unscaledDeltaTime) {
  // Tweens started during this step (an OnComplete starting the next one) run from the next step on.
  auto& r = Running();
  const std::size_t n = r.size();
  // The second bound matters when a callback calls KillAll, which empties the list in mid-loop.
  for (std::size_t i = 0; i < n && i < r.size(); ++i) {
    // The copy keeps the tween alive if a callback grows or clears the list.
    TweenPtr t = r[i];
    t->Advance(t->unscaled() ? unscaledDeltaTime : deltaTime);
  }
  r.erase(std::remove_if(r.begin(), r.end(), [](const TweenPtr& t) { return !t->IsActive(); }), r.end());
}

int KillTweensOf(const engine::Object* target, bool complete) {
  int n = 0;
  // Completing a tween can run a callback that calls Play and reallocates the list, so the loop
  // goes over a copy.
  auto snapshot = Running();
  auto matches = [target](engine::Object* o) {
    if (!o || !target) return false;
    if (o == target) return true;
    auto* c = dynamic_cast<engine::Component*>(o);  // an object stands for the components on it
    return c && static_cast<const engine::Object*>(c->gameObject()) == target;
  };
  for (auto& t : snapshot)
    if (t->IsActive() && matches(t->target())) {
      t->Kill(complete);
      ++n;
    }
  return n;
}

void KillAll() {
  auto snapshot = std::move(Running());
  Running().clear();
  for (auto& t : snapshot) t->Kill(false);
}

std::size_t RunningCount() {
  return static_cast<std::size_t>(
      std::count_if(Running().begin(), Running().end(), [](const TweenPtr& t) { return t->IsActive(); }));
}

}  // namespace tween
