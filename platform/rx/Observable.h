/*
 * Builds push streams out of subscribe functions: an Observable holds just a function from
 * Observer to Subscription, and nothing flows until someone subscribes. An operator typically
 * wraps the downstream observer in its own and subscribes that upstream, so notifications travel
 * down through observers while disposal travels up through Subscriptions. Counters and last values
 * are created at subscription, so two subscribers to one chain do not share them. Subject is the
 * source end, keeping the live observers and pushing to them.
 */
#pragma once
// Minimal push streams: Observable<T>, Subject<T> and a few operators. Main thread only.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "rx/Subscription.h"

namespace rx {

struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

// The callbacks of one subscriber. Each may be empty, so onNext and onCompleted are tested before
// a call, and errors go through Fail, which copes with an empty onError.
template <class T>
struct Observer {
  std::function<void(const T&)> onNext;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onCompleted;
};

namespace detail {
// Logs an exception that escaped a subscriber, so one bad handler does not stop the others.
void ReportHandlerException(std::exception_ptr e);
// Logs a stream error nobody handles.
void ReportUnhandledError(std::exception_ptr e);
}  // namespace detail

template <class T>
class Observable {
 public:
  using ObserverPtr = std::shared_ptr<Observer<T>>;
  using SubscribeFn = std::function<Subscription(ObserverPtr)>;

  Observable() = default;
  explicit Observable(SubscribeFn fn) : subscribe_(std::move(fn)) {}

  Subscription Subscribe(std::function<void(const T&)> onNext) const { return Subscribe(std::move(onNext), {}, {}); }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError) const {
    return Subscribe(std::move(onNext), std::move(onError), {});
  }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError,
                         std::function<void()> onCompleted) const {
    auto o = std::make_shared<Observer<T>>();
    o->onNext = std::move(onNext);
    o->onError = std::move(onError);
    o->onCompleted = std::move(onCompleted);
    return SubscribeObserver(std::move(o));
  }
  Subscription SubscribeObserver(ObserverPtr o) const {
    if (!subscribe_) return Subscription();
    return subscribe_(std::move(o));
  }

  Observable<T> Where(std::function<bool(const T&)> pred) const {
    auto up = *this;
    return Observable<T>([up, pred](ObserverPtr down) {
      auto o = Forward(down);
      o->onNext = [down, pred](const T& v) {
        if (pred(v) && down->onNext) down->onNext(v);
      };
      return up.SubscribeObserver(o);
    });
  }

  // The element type may change, so Forward does not fit and the error and completion links are
  // written out. Without a downstream onNext, f is not run.
  template <class F, class R = std::decay_t<std::invoke_result_t<F, const T&>>>
  Observable<R> Select(F f) const {
    auto up = *this;
    return Observable<R>([up, f](std::shared_ptr<Observer<R>> down) {
      auto o = std::make_shared<Observer<T>>();
      o->onNext = [down, f](const T& v) {
        if (down->onNext) down->onNext(f(v));
      };
      o->onError = [down](std::exception_ptr e) { Observable<R>::Fail(*down, e); };
      o->onCompleted = [down] {
        if (down->onCompleted) down->onCompleted();
      };
      return up.SubscribeObserver(o);
    });
  }

  // The first `n` values, then completes and ends the upstream subscription.
  Observable<T> Take(int n) const {
    auto up = *this;
    return Observable<T>([up, n](ObserverPtr down) {
      struct St {
        int left;
        Subscription upstream;
        bool done = false;
      };
      auto st = std::make_shared<St>(St{n, {}});
      // Takes effect once per subscription: done is raised before Dispose and onCompleted, so a
      // call that re-enters returns at once.
      auto finish = [st, down] {
        if (st->done) return;
        st->done = true;
        st->upstream.Dispose();
        if (down->onCompleted) down->onCompleted();
      };
      if (n <= 0) {
        finish();
        return Subscription();
      }
      auto o = Forward(down);
      o->onNext = [st, down, finish](const T& v) {
        if (st->done) return;
        // With Take(2), the first value leaves 1; the second leaves 0, is passed on, and then
        // finish runs, so completion follows the last value.
        --st->left;
        if (down->onNext) down->onNext(v);
        if (st->left <= 0) finish();
      };
      st->upstream = up.SubscribeObserver(o);
      // An upstream that emits while being subscribed, as ObserveEveryValueChanged does, can reach
      // finish before upstream is assigned, when Dispose had only an empty Subscription to act on.
      // The real one is disposed here.
      if (st->done) st->upstream.Dispose();
      return Subscription([st] {
        // Keeps late values out and stops finish from reporting completion to someone who has
        // unsubscribed.
        st->done = true;
        st->upstream.Dispose();
      });
    });
  }
  Observable<T> First() const { return Take(1); }

  Observable<T> Skip(int n) const {
    auto up = *this;
    return Observable<T>([up, n](ObserverPtr down) {
      // Skip(2) over 5, 6, 7 drops 5 and 6 and delivers 7; an n of zero or less drops nothing.
      auto left = std::make_shared<int>(n);
      auto o = Forward(down);
      o->onNext = [down, left](const T& v) {
        if (*left > 0) {
          --*left;
          return;
        }
        if (down->onNext) down->onNext(v);
      };
      return up.SubscribeObserver(o);
    });
  }

  Observable<T> DistinctUntilChanged() const {
    auto up = *this;
    return Observable<T>([up](ObserverPtr down) {
      // Empty until the first value, which therefore passes. 3, 3, 5, 3 comes out as 3, 5, 3,
      // since only the latest passed value is remembered.
      auto last = std::make_shared<std::optional<T>>();
      auto o = Forward(down);
      o->onNext = [down, last](const T& v) {
        if (*last && **last == v) return;
        *last = v;
        if (down->onNext) down->onNext(v);
      };
      return up.SubscribeObserver(o);
    });
  }

  // Delivers every notification later on the main thread (dispatcher drain, routine phase).
  Observable<T> ObserveOnMainThread() const;

  static void Fail(const Observer<T>& o, std::exception_ptr e) {
    if (o.onError)
      o.onError(e);
    else
      detail::ReportUnhandledError(e);
  }

 private:
  // An observer passing errors and completion straight down.
  static ObserverPtr Forward(const ObserverPtr& down) {
    auto o = std::make_shared<Observer<T>>();
    o->onError = [down](std::exception_ptr e) { Fail(*down, e); };
    o->onCompleted = [down] {
      if (down->onCompleted) down->onCompleted();
    };
    return o;
  }
  SubscribeFn subscribe_;
};

// Hot stream: delivers synchronously to the subscriptions live at the moment of the call (a snapshot);
// a subscription disposed during delivery is skipped. Re-entrant.
template <class T>
class Subject {
 public:
  // The copied list keeps iteration valid and entries alive while handlers subscribe or dispose.
  // Someone who subscribes during delivery first hears the next value.
  void OnNext(const T& v) {
    if (stopped_) return;
    auto snapshot = entries_;
    for (auto& e : snapshot) {
      if (e->disposed || !e->observer->onNext) continue;
      try {
        e->observer->onNext(v);
      } catch (...) {
        detail::ReportHandlerException(std::current_exception());
      }
    }
  }
  void OnError(std::exception_ptr err) {
    if (stopped_) return;
    // Raised before any callback, so a handler that calls back in finds the stream ended: further
    // notifications are ignored and a new subscriber gets the stored error.
    stopped_ = true;
    error_ = err;
    auto snapshot = std::exchange(entries_, {});
    for (auto& e : snapshot)
      if (!e->disposed) Observable<T>::Fail(*e->observer, err);
  }
  void OnCompleted() {
    if (stopped_) return;
    stopped_ = true;
    auto snapshot = std::exchange(entries_, {});
    for (auto& e : snapshot)
      if (!e->disposed && e->observer->onCompleted) e->observer->onCompleted();
  }
  bool HasObservers() const {
    for (auto& e : entries_)
      if (!e->disposed) return true;
    return false;
  }

  // After the stream ended, a new observer is told at once.
  Subscription Subscribe(std::shared_ptr<Observer<T>> o) {
    if (stopped_) {
      if (error_) Observable<T>::Fail(*o, error_);
      else if (o->onCompleted) o->onCompleted();
      return Subscription();
    }
    auto e = std::make_shared<Entry>();
    e->observer = std::move(o);
    entries_.push_back(e);
    // Weak, so a held Subscription does not keep the subject alive; disposing after it has gone
    // just sets the flag.
    std::weak_ptr<Subject> self = self_;
    return Subscription([e, self] {
      // The flag is needed besides the erase: a delivery in progress walks its own copy of the
      // list, where this entry still stands.
      e->disposed = true;
      if (auto s = self.lock()) std::erase(s->entries_, e);
    });
  }

  // The constructor is private, so subjects are made here. self_ must be set because Subscribe and
  // AsObservable take their weak pointers from it.
  static std::shared_ptr<Subject> Create() {
    auto s = std::shared_ptr<Subject>(new Subject());
    s->self_ = s;
    return s;
  }
  Observable<T> AsObservable() {
    // The stream does not own its subject: subscribing after the last owner let go returns an
    // empty Subscription and calls nothing back.
    std::weak_ptr<Subject> w = self_;
    return Observable<T>([w](std::shared_ptr<Observer<T>> o) {
      if (auto s = w.lock()) return s->Subscribe(std::move(o));
      return Subscription();
    });
  }

 private:
  Subject() = default;
  struct Entry {
    std::shared_ptr<Observer<T>> observer;
    bool disposed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  std::weak_ptr<Subject> self_;
  bool stopped_ = false;
  std::exception_ptr error_;
};

}  // namespace rx

#include "rx/MainThreadDispatcher.h"

namespace rx {
// Turns each notification into a closure for the dispatcher, whose posting order keeps a final
// value ahead of the completion.
template <class T>
Observable<T> Observable<T>::ObserveOnMainThread() const {
  auto up = *this;
  return Observable<T>([up](ObserverPtr down) {
    auto alive = std::make_shared<bool>(true);
    auto o = std::make_shared<Observer<T>>();
    o->onNext = [down, alive](const T& v) {
      // v is copied because the reference holds only during this call, while the closure runs at a
      // later drain.
      MainThreadDispatcher::Post([down, alive, v] {
        if (*alive && down->onNext) down->onNext(v);
      });
    };
    o->onError = [down, alive](std::exception_ptr e) {
      MainThreadDispatcher::Post([down, alive, e] {
        if (*alive) Fail(*down, e);
      });
    };
    o->onCompleted = [down, alive] {
      MainThreadDispatcher::Post([down, alive] {
        if (*alive && down->onCompleted) down->onCompleted();
      });
    };
    auto s = up.SubscribeObserver(o);
    // Disposing upstream cannot recall closures already queued; clearing alive makes them do
    // nothing when drained.
    return Subscription([s, alive] {
      *alive = false;
      s.Dispose();
    });
  });
}
}  // namespace rx
