#pragma once
// A line service (chat, voice) as a part of the zorvik-services daemon: its "--<name>-..." flags,
// start and stop. The server runs on its own loop thread, so its traffic never delays the others.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "services/daemon/Log.h"
#include "services/daemon/Service.h"

namespace services {

template <class Server, class Options>
class LineDaemonService : public Service {
 public:
  // With no --<name>-port, the port follows --realtime-port at `realtimeOffset` (0 stays 0: any free port).
  LineDaemonService(std::string name, uint16_t defaultPort, uint16_t realtimeOffset, std::string portHelp)
      : name_(std::move(name)), portHelp_(std::move(portHelp)), realtimeOffset_(realtimeOffset) {
    options_.port = defaultPort;
  }
  std::string Name() const override { return name_; }

  void AddFlags(FlagSet& flags) override {
    flags.AddPort(name_ + "-port", &options_.port, portHelp_);
    flags.AddString(name_ + "-app-id", &options_.appId, "the one app id the " + name_ + " service accepts");
    flags.AddInt(name_ + "-timeout-ms", &timeoutMs_, 100, 600000, "close a " + name_ + " session silent this long");
  }

  bool Start(DaemonContext& context, std::string& error) override {
    if (!FollowRealtimePort(context.flags, error)) return false;
    options_.host = context.address;
    options_.idleTimeout = std::chrono::milliseconds(timeoutMs_);
    options_.log = [](const std::string& line) { LogInfo(line); };
    server_ = std::make_unique<Server>(options_);
    if (!StartServer(server_, error)) return false;
    // "<name> ..." lines on the daemon's admin port come here, answered as on our own admin port.
    context.admin.Register(name_, [this](const std::string& line) { return server_->admin(line); });
    context.ports[name_] = server_->port();
    LogInfo(name_ + ": listening on " + options_.host + ":" + std::to_string(server_->port()));
    return true;
  }

  void Stop() override {
    if (server_) server_->Stop();
  }

  Server* server() { return server_.get(); }

 private:
  bool FollowRealtimePort(const FlagSet& flags, std::string& error) {
    if (flags.Given(name_ + "-port")) return true;
    const auto realtime = flags.Given("realtime-port");
    if (!realtime) return true;
    const int base = std::stoi(*realtime);  // already checked as a port by the flag parser
    if (base == 0) {
      options_.port = 0;
      return true;
    }
    if (base + realtimeOffset_ > 65535) {
      error = "--realtime-port " + *realtime + " leaves no room for the " + name_ + " port (the realtime port + " +
              std::to_string(realtimeOffset_) + "); give --" + name_ + "-port";
      return false;
    }
    options_.port = static_cast<uint16_t>(base + realtimeOffset_);
    return true;
  }

  std::string name_, portHelp_;
  uint16_t realtimeOffset_;
  Options options_;
  int64_t timeoutMs_ = 10000;
  std::unique_ptr<Server> server_;
};

}  // namespace services
