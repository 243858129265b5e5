#pragma once
// Something a routine can co_await: any std::shared_ptr<T> with T derived from AsyncOperation. The routine
// resumes in the routine phase of the frame in which IsDone() first reads true.
#include <memory>

namespace engine {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
  virtual float progress() const { return IsDone() ? 1.0f : 0.0f; }
};

// An operation completed by hand (bundle requests, scene loads, tests).
class ManualAsyncOperation : public AsyncOperation {
 public:
  bool IsDone() const override { return done_; }
  float progress() const override { return done_ ? 1.0f : progress_; }
  void SetProgress(float p) { progress_ = p; }
  void Complete() { done_ = true; }

 private:
  bool done_ = false;
  float progress_ = 0.0f;
};

}  // namespace engine
