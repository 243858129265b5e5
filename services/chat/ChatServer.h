#pragma once
// The chat service: channels, fan-out with echo to the publisher, one session per user id.
// Runs on its own single-threaded event loop; every ordering guarantee follows from that loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace services {

struct ChatServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0 = ephemeral
  std::string appId = "zorvik-chat";
  std::chrono::milliseconds idleTimeout{10000};  // close a session after this long without a line
  double publishRate = 10.0;                     // sustained publishes per second per session
  double publishBurst = 20.0;
  size_t maxQueuedBytes = 1 << 20;  // per session; a slower reader is dropped
  std::function<void(const std::string&)> log;  // default: stderr
};

class ChatServer {
 public:
  explicit ChatServer(ChatServerOptions options = {});
  ~ChatServer();
  ChatServer(const ChatServer&) = delete;
  ChatServer& operator=(const ChatServer&) = delete;

  // Binds and starts the loop thread. Throws std::runtime_error when the address cannot be bound.
  void Start();
  // Kicks every session with "Shutdown", closes, joins the loop thread. Safe twice.
  void Stop();
  uint16_t port() const;
  double loopCpuSeconds() const;  // CPU time of the service's loop thread

  // Test and admin hooks ("chat kill <userId>", "chat dump", ...; the daemon's admin port hands its
  // "chat ..." lines here). Answers one JSON line.
  // Must not be called from the loop thread.
  std::string admin(const std::string& command);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace services
