#pragma once
// What the chat and voice services share around their own logic: a loop thread, the listener,
// a 100-ms tick, admin commands answered on the loop, and an orderly stop.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/net/LineConnection.h"

namespace services {

struct LineServiceConfig {
  std::string name;  // "chat", "voice": log prefix and admin command prefix
  std::string host;
  uint16_t port = 0;
  LineConnection::Limits limits;
};

// The config of a server whose options carry host, port and maxQueuedBytes.
template <class Options>
LineServiceConfig LineConfigFrom(std::string name, const Options& options, size_t maxLine) {
  LineServiceConfig cfg;
  cfg.name = std::move(name);
  cfg.host = options.host;
  cfg.port = options.port;
  cfg.limits.maxLine = maxLine;
  cfg.limits.maxQueued = options.maxQueuedBytes;
  return cfg;
}

// At stop: `kick` tells each signed-in session why (over a snapshot, since kicking may touch `conns`),
// then every connection closes once its queued lines are out.
template <class Conns, class Kick>
void CloseAllForShutdown(Conns& conns, Kick kick) {
  std::vector<typename Conns::mapped_type::element_type*> all;
  for (auto& [id, c] : conns) all.push_back(c.get());
  for (auto* c : all) {
    if (c->authed) kick(*c);
    c->line->closeAfterFlush("shutdown");
  }
}

class LineServiceRunner {
 public:
  using Command = std::function<std::string(const std::vector<std::string>& words)>;

  boost::asio::io_context& io() { return loop_.io(); }
  // Binds (throws std::runtime_error when it cannot), then starts the loop thread. `accept`,
  // `tick` and `command` run on the loop.
  void start(LineServiceConfig config, LineListener::AcceptHandler accept, std::function<void()> tick, Command command);
  // Runs `shutdown` on the loop, gives queued lines up to 0.5 s to leave while `pending()` says so,
  // then stops the loop thread. Safe twice.
  void stop(const std::function<void()>& shutdown, const std::function<bool()>& pending);
  // "<name> <command> ..." (the prefix is optional). One JSON line. Not from the loop thread.
  std::string admin(const std::string& command);

  bool running() const { return loop_.running(); }
  uint16_t port() const { return listener_.port(); }
  double cpuSeconds() const { return loop_.cpuSeconds(); }

 private:
  LineServiceConfig config_;
  LoopThread loop_;
  LineListener listener_{loop_.io()};
  Ticker ticker_{loop_.io()};
  Command command_;
};

}  // namespace services
