#pragma once
// Shared fixture of the engine tests: a fresh world per test, quiet log, and an event recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace enginetest {

inline std::vector<std::string>& Events() {
  static std::vector<std::string> e;
  return e;
}
// Records "f<frame>:<what>".
inline void Rec(const std::string& what) {
  std::string line = "f";
  line += std::to_string(engine::Time::frameCount());
  line += ':';
  line += what;
  Events().push_back(std::move(line));
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Reset();
    engine::Log::ClearCaptured();
    Events().clear();
  }
  void TearDown() override {
    engine::Reset();
    for (auto id : hooks_) engine::RemoveFrameHook(id);
  }
  void Hook(engine::Phase p, std::function<void()> fn) { hooks_.push_back(engine::AddFrameHook(p, std::move(fn))); }

 private:
  std::vector<engine::HookId> hooks_;
};

}  // namespace enginetest
