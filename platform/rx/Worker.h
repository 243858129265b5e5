#pragma once
// The only code that runs off the main thread: rx::Start(work) runs `work` on a small thread pool and hands
// its result (or exception) to the main thread in the routine phase. The returned stream remembers the
// outcome, so a late subscriber still gets it (at once, on the main thread).
//   rx::Start([path] { return ReadBig(path); }).Subscribe([this](const std::string& s) { ... }).AddTo(this);
// `work` must not touch engine objects.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "rx/MainThreadDispatcher.h"
#include "rx/Observable.h"

namespace rx {

namespace detail {
void SubmitWork(std::function<void()> job);  // thread pool
std::size_t WorkerThreadCount();
}  // namespace detail

template <class F, class R0 = std::invoke_result_t<F>,
          class R = std::conditional_t<std::is_void_v<R0>, Unit, std::decay_t<R0>>>
Observable<R> Start(F work) {
  struct State {
    std::shared_ptr<Subject<R>> subject = Subject<R>::Create();
    std::optional<R> value;
    std::exception_ptr error;
    bool done = false;
  };
  auto st = std::make_shared<State>();
  detail::SubmitWork([st, work = std::move(work)]() mutable {
    std::optional<R> value;
    std::exception_ptr error;
    try {
      if constexpr (std::is_void_v<R0>) {
        work();
        value.emplace();
      } else {
        value.emplace(work());
      }
    } catch (...) {
      error = std::current_exception();
    }
    // The job keeps no share of the state, so the state always dies on the main thread.
    MainThreadDispatcher::Post([st = std::move(st), value = std::move(value), error]() mutable {
      st->done = true;
      st->value = std::move(value);
      st->error = error;
      if (error) {
        st->subject->OnError(error);
      } else {
        st->subject->OnNext(*st->value);
        st->subject->OnCompleted();
      }
    });
  });
  return Observable<R>([st](std::shared_ptr<Observer<R>> o) {
    if (!st->done) return st->subject->Subscribe(std::move(o));
    if (st->error) {
      Observable<R>::Fail(*o, st->error);
    } else {
      if (o->onNext) o->onNext(*st->value);
      if (o->onCompleted) o->onCompleted();
    }
    return Subscription();
  });
}

}  // namespace rx
