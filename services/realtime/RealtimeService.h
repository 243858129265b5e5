#pragma once
// The realtime room server as a daemon service: its flags and its start/stop.
#include <memory>

#include "services/daemon/Service.h"
#include "services/realtime/RealtimeServer.h"

namespace services {

class RealtimeService : public Service {
 public:
  std::string Name() const override { return "realtime"; }
  void AddFlags(FlagSet& flags) override;
  bool Start(DaemonContext& context, std::string& error) override;
  void Stop() override;
  RealtimeServer* server() { return server_.get(); }

 private:
  RealtimeConfig config_;
  int64_t timeoutMs_ = 10000;
  int64_t maxClients_ = 5000;
  std::string appIds_;
  std::unique_ptr<RealtimeServer> server_;
};

}  // namespace services
