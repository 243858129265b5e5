#pragma once
// Hands work back to the main thread: Post is thread-safe; the queue is drained in the routine phase (6),
// after routines and value observers, in posting order. Work posted while draining runs next frame.
#include <functional>

namespace rx {

class MainThreadDispatcher {
 public:
  static void Post(std::function<void()> fn);
  // Runs what is queued (main thread; the frame loop calls it).
  static void Drain();
  static bool IsMainThread();
  static std::size_t Pending();
};

}  // namespace rx
