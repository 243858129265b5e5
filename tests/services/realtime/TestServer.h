#pragma once
// A live realtime server on an ephemeral loopback port (it serves on a loop thread of its own).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "services/daemon/Log.h"
#include "services/realtime/RealtimeServer.h"

namespace rttest {

inline services::RealtimeConfig FastConfig() {
  services::RealtimeConfig c;
  c.address = "127.0.0.1";
  c.port = 0;
  c.tick = std::chrono::milliseconds(20);
  c.clientTimeout = std::chrono::milliseconds(1200);
  return c;
}

class TestServer {
 public:
  explicit TestServer(services::RealtimeConfig config = FastConfig())
      : server_(std::make_unique<services::RealtimeServer>(std::move(config))) {
    server_->Start();
  }
  ~TestServer() {
    Resume();
    server_->Stop();
  }
  services::RealtimeServer& server() { return *server_; }
  uint16_t port() const { return server_->port(); }

  // Holds the server's loop until Resume(): it reads and answers nothing meanwhile (a service that stalls).
  void Pause() {
    std::unique_lock lock(pauseMutex_);
    if (paused_) return;
    paused_ = true;
    server_->Post([this] {
      std::unique_lock held(pauseMutex_);
      pauseCv_.wait(held, [this] { return !paused_; });
    });
  }
  void Resume() {
    {
      std::lock_guard lock(pauseMutex_);
      paused_ = false;
    }
    pauseCv_.notify_all();
  }

 private:
  std::unique_ptr<services::RealtimeServer> server_;
  std::mutex pauseMutex_;
  std::condition_variable pauseCv_;
  bool paused_ = false;
};

// Captures the daemon log while alive.
class LogCapture {
 public:
  LogCapture() {
    services::SetLogSink([this](services::LogLevel, std::string_view line) {
      // The sink may run on the server's thread while the test is inside Contains.
      std::lock_guard lock(m_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { services::SetLogSink(nullptr); }
  bool Contains(std::string_view needle) {
    std::lock_guard lock(m_);
    for (const auto& l : lines_)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
};

}  // namespace rttest
