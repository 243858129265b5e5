#pragma once
// The realtime room server: partitions by app id and game version, a lobby with room lists,
// rooms with join sequence numbers and a master client, relayed remote calls and state streams.
// Everything runs on one event loop, a thread of the server's own, so every ordering guarantee follows from
// input order.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

class LoopThread;

struct RealtimeConfig {
  std::string address = "127.0.0.1";
  uint16_t port = 47310;           // 0 = any free port
  std::chrono::milliseconds clientTimeout{10000};
  std::chrono::milliseconds tick{100};
  std::chrono::milliseconds lobbyStatsInterval{60000};
  size_t maxLineBytes = 1 << 20;
  size_t maxPendingWriteBytes = 8 << 20;  // a reader this far behind is dropped
  size_t maxClients = 5000;
  std::vector<std::string> appIds;  // empty: any well-formed app id
};

class RealtimeServer {
 public:
  explicit RealtimeServer(RealtimeConfig config);
  ~RealtimeServer();
  RealtimeServer(const RealtimeServer&) = delete;
  RealtimeServer& operator=(const RealtimeServer&) = delete;

  // Binds, then serves on its loop thread. Throws std::runtime_error ("realtime: cannot listen on ...").
  void Start();
  uint16_t port() const { return port_; }
  // CPU seconds the loop thread has used (benchmarks report work per core with it).
  double loopCpuSeconds() const;
  // Runs fn on the loop, after what is already queued (tests hold the loop with it).
  void Post(std::function<void()> fn);

  // Admin hooks. Safe from any thread while the loop runs (they wait for the loop).
  // One admin line (kick <userId> [cause], drop <userId>, latency <ms>, dump, shutdown): its one-line answer,
  // the list of commands for any other line. The daemon's admin port hands these lines here.
  std::string Admin(const std::string& line);
  bool Kick(const std::string& userId, const std::string& cause = "DisconnectByServerLogic");
  bool Drop(const std::string& userId);  // silent: stop reading and writing, the timeout removes it
  void SetLatency(std::chrono::milliseconds latency);
  std::string DumpJson();
  size_t ConnectionCount();
  // Tells every client (DisconnectByServerReasons), closes everything and calls onShutdown.
  void Shutdown();
  // Closes every socket at once, as if the process died; with notifyClients an idle client is
  // first told DisconnectByServerReasons (the daemon's stop on a signal). Then ends the loop thread.
  // Safe twice; not from the loop thread itself.
  void Stop(bool notifyClients = false);

  // Called on the loop thread once a Shutdown is done.
  std::function<void()> onShutdown;

  struct Impl;

 private:
  std::unique_ptr<LoopThread> loop_;
  std::shared_ptr<Impl> impl_;
  uint16_t port_ = 0;
};

}  // namespace services
