#pragma once
// Routines: C++20 coroutines owned by a component.
//
//   engine::Routine Blink() {
//     co_await engine::Seconds(0.5f);
//     co_await engine::NextFrame();
//     co_await Other();                 // runs Other() nested, continues when it ends
//     co_await request;                 // std::shared_ptr<T>, T derived from engine::AsyncOperation
//   }
//   StartRoutine(Blink());  StartRoutine("Blink", Blink());  StopRoutine("Blink");
//
// Starting runs the body synchronously up to its first wait. Where each wait resumes:
//   Seconds(s)        routine phase of the first later frame whose game time >= start + s (0 => next frame)
//   SecondsRealtime(s) same on unscaled time
//   NextFrame()       routine phase of the next frame
//   Until(pred)       routine phase, checked once a frame from the next frame on
//   While(pred)       same as Until(!pred)
//   FixedStep()       after the FixedUpdates of the next fixed step (begun inside FixedUpdate: that step)
//   EndOfFrame()      end-of-frame phase of this frame (of the next one if already there)
//   async operation   routine phase of the frame in which IsDone() first reads true
//   RoutineHandle     routine phase once that routine has ended (or been stopped)
// Within a phase, routines resume first in, first out, in the order they started waiting.
// A routine ends with its owner (the component it was started on: destroyed, or its object deactivated),
// and also once the object whose member function it is has been destroyed, so popup->Hide() started on
// another component survives the popup being switched off but not the popup's destruction.
// Write routines as member functions (or free functions taking their inputs by value): a capturing
// coroutine lambda dies at the end of the start call while its frame still refers to the captures.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/AsyncOperation.h"
#include "engine/Object.h"

namespace engine {

class Component;

namespace detail {
struct RoutineTask;

// A counted reference to a routine's task. Routines live on the main thread only, so the count is a plain
// integer: holding and passing a task costs no atomic operation.
class TaskRef {
 public:
  TaskRef() = default;
  explicit TaskRef(RoutineTask* t) noexcept;
  TaskRef(const TaskRef& o) noexcept : TaskRef(o.p_) {}
  TaskRef(TaskRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  TaskRef& operator=(TaskRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~TaskRef();
  RoutineTask* get() const noexcept { return p_; }
  RoutineTask* operator->() const noexcept { return p_; }
  RoutineTask& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept { TaskRef().swap(*this); }
  void swap(TaskRef& o) noexcept { std::swap(p_, o.p_); }
  friend bool operator==(const TaskRef& a, const TaskRef& b) noexcept { return a.p_ == b.p_; }

 private:
  RoutineTask* p_ = nullptr;
};

enum class WaitKind { Seconds, RealSeconds, NextFrame, EndOfFrame, FixedStep, Until, Async, Task };

struct WaitSpec {
  WaitKind kind = WaitKind::NextFrame;
  double seconds = 0.0;
  std::function<bool()> pred;
  std::shared_ptr<const AsyncOperation> op;
  TaskRef other;
};

// Registers the suspended frame `h` of `task` with the scheduler (takes what the wait needs from `waitOn`).
void SuspendRoutine(RoutineTask* task, std::coroutine_handle<> h, WaitSpec& waitOn);
// True when the task was stopped and must not go on waiting or start nested work.
bool RoutineStopped(const RoutineTask* task);
void RoutineFailed(RoutineTask* task);
}  // namespace detail

class Routine;

namespace detail {
struct Wait;
}

class Routine {
 public:
  struct promise_type;
  using handle_type = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(handle_type h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  bool valid() const { return static_cast<bool>(h_); }
  handle_type release() { return std::exchange(h_, {}); }

  // co_await of a Routine runs it nested inside the awaiting routine.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(handle_type parent) noexcept;
  void await_resume() const noexcept {}

 private:
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  handle_type h_;
};

namespace detail {
// The awaiter behind every engine wait.
struct Wait {
  WaitSpec waitOn;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::handle_type h);
  void await_resume() const noexcept {}
};

template <class T>
concept AsyncOperationType = std::is_base_of_v<AsyncOperation, T>;
}  // namespace detail

// A started routine, for stopping it or waiting for it from another routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(detail::TaskRef t) : task_(std::move(t)) {}
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  const detail::TaskRef& task() const { return task_; }

 private:
  detail::TaskRef task_;
};

struct Routine::promise_type {
  detail::RoutineTask* task = nullptr;
  handle_type parent;
  // The object whose member function this routine is (or whose reference it took first): once that object
  // is destroyed the routine is not resumed again, wherever it runs. Held strongly, so the check before each
  // resume is a plain read.
  std::shared_ptr<detail::Life> self;

  promise_type() = default;
  template <class Self, class... Args>
    requires std::is_base_of_v<Object, std::remove_cvref_t<Self>>
  explicit promise_type(Self& s, Args&...) : self(s.life()) {}
  template <class First, class... Args>
  explicit promise_type(First&, Args&...) {}

  Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(handle_type h) noexcept {
      promise_type& p = h.promise();
      if (p.parent && p.task && !detail::RoutineStopped(p.task)) return p.parent;
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception();

  detail::Wait await_transform(detail::Wait w) { return w; }
  Routine&& await_transform(Routine&& r) { return std::move(r); }
  Routine& await_transform(Routine& r) { return r; }
  detail::Wait await_transform(const RoutineHandle& other) {
    return detail::Wait{{detail::WaitKind::Task, 0.0, {}, {}, other.task()}};
  }
  template <detail::AsyncOperationType T>
  detail::Wait await_transform(const std::shared_ptr<T>& op) {
    return detail::Wait{{detail::WaitKind::Async, 0.0, {}, std::static_pointer_cast<const AsyncOperation>(op), {}}};
  }
};

inline std::coroutine_handle<> Routine::await_suspend(handle_type parent) noexcept {
  promise_type& child = h_.promise();
  child.parent = parent;
  child.task = parent.promise().task;
  if (child.task && detail::RoutineStopped(child.task)) return std::noop_coroutine();
  return h_;
}

inline void detail::Wait::await_suspend(Routine::handle_type h) { SuspendRoutine(h.promise().task, h, waitOn); }

namespace detail {
// One started routine: its frames, its owner, and what it waits for now (a routine waits for one thing at a
// time, so the scheduler's entries need only point here).
struct RoutineTask {
  // What a resume reads comes first, so it stays on one cache line.
  Routine::handle_type current;  // the innermost frame, where it waits
  Routine::handle_type top;
  std::shared_ptr<Life> ownerLife;  // strong, so liveness is a plain read
  int refs = 0;                     // TaskRef holders
  int regFrame = 0;                 // the frame its current wait began in
  double deadline = 0.0;            // Seconds, RealSeconds
  WaitKind waitKind = WaitKind::NextFrame;
  bool running = false;
  bool stopped = false;
  bool finished = false;
  bool holdsWait = false;  // pred, op or other is set
  Component* owner = nullptr;
  std::int64_t regPass = 0;                  // FixedStep
  std::function<bool()> pred;                // Until
  std::shared_ptr<const AsyncOperation> op;  // Async
  TaskRef other;                             // Task
  std::string name;
  ~RoutineTask() {
    if (top) top.destroy();  // only reached at process exit without a Reset
  }
};

inline TaskRef::TaskRef(RoutineTask* t) noexcept : p_(t) {
  if (p_) ++p_->refs;
}
inline TaskRef::~TaskRef() {
  if (p_ && --p_->refs == 0) delete p_;
}
}  // namespace detail

// Waits (co_await them inside a Routine).
inline detail::Wait Seconds(double s) { return detail::Wait{{detail::WaitKind::Seconds, s, {}, {}, {}}}; }
inline detail::Wait SecondsRealtime(double s) { return detail::Wait{{detail::WaitKind::RealSeconds, s, {}, {}, {}}}; }
inline detail::Wait NextFrame() { return detail::Wait{{detail::WaitKind::NextFrame, 0.0, {}, {}, {}}}; }
inline detail::Wait EndOfFrame() { return detail::Wait{{detail::WaitKind::EndOfFrame, 0.0, {}, {}, {}}}; }
inline detail::Wait FixedStep() { return detail::Wait{{detail::WaitKind::FixedStep, 0.0, {}, {}, {}}}; }
inline detail::Wait Until(std::function<bool()> pred) {
  return detail::Wait{{detail::WaitKind::Until, 0.0, std::move(pred), {}, {}}};
}
inline detail::Wait While(std::function<bool()> pred) {
  return Until([p = std::move(pred)] { return !p(); });
}

}  // namespace engine
