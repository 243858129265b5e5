#pragma once
// Tick streams and value-change observers, fed by the frame loop. They keep running while their owner is
// disabled or inactive; bind them with AddTo so they end with it.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/Object.h"
#include "rx/Observable.h"

namespace rx {

enum class FrameCountType { Update, FixedUpdate };

// Every frame, right after the Update callbacks; the value is the frame count.
Observable<long> EveryUpdate();
// Every fixed step, right after FixedUpdate, before fixed-step routines; the value is the step count.
Observable<long> EveryFixedUpdate();

namespace detail {
// Calls `sample` once a frame (routine phase, before the dispatcher) or once a fixed step, until it
// returns false or the subscription is disposed.
Subscription AddSampler(FrameCountType when, std::function<bool()> sample);
}  // namespace detail

// Emits the current value at once, then the new value whenever it differs from the last one emitted,
// checked once a frame (or fixed step). Two changes between checks are seen once, with the last value.
template <class V>
Observable<V> ObserveEveryValueChanged(std::function<V()> getter, FrameCountType when = FrameCountType::Update) {
  return Observable<V>([getter, when](std::shared_ptr<Observer<V>> o) {
    auto last = std::make_shared<V>(getter());
    if (o->onNext) o->onNext(*last);
    return detail::AddSampler(when, [getter, o, last] {
      V now = getter();
      if (!(now == *last)) {
        *last = now;
        if (o->onNext) o->onNext(now);
      }
      return true;
    });
  });
}

// Same, completing (and never calling `getter` again) once `target` is destroyed.
template <class V>
Observable<V> ObserveEveryValueChanged(const engine::Object* target, std::function<V()> getter,
                                       FrameCountType when = FrameCountType::Update) {
  std::weak_ptr<engine::detail::Life> life = target ? target->life() : nullptr;
  return Observable<V>([life, getter, when](std::shared_ptr<Observer<V>> o) {
    auto alive = [life] {
      auto l = life.lock();
      return l && l->alive;
    };
    if (!alive()) {
      if (o->onCompleted) o->onCompleted();
      return Subscription();
    }
    auto last = std::make_shared<V>(getter());
    if (o->onNext) o->onNext(*last);
    return detail::AddSampler(when, [alive, getter, o, last] {
      if (!alive()) {
        if (o->onCompleted) o->onCompleted();
        return false;
      }
      V now = getter();
      if (!(now == *last)) {
        *last = now;
        if (o->onNext) o->onNext(now);
      }
      return true;
    });
  });
}

}  // namespace rx
