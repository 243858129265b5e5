#pragma once
// The voice service as a part of the zorvik-services daemon: its flags, start and stop.
// It runs on its own loop thread so its traffic never delays the other services.
#include <memory>

#include "daemon/Service.h"
#include "voice/VoiceServer.h"

namespace services {

class VoiceService : public Service {
 public:
  std::string Name() const override { return "voice"; }
  void AddFlags(FlagSet& flags) override;
  bool Start(DaemonContext& context, std::string& error) override;
  void Stop() override;
  VoiceServer* server() { return server_.get(); }

 private:
  VoiceServerOptions options_;
  int64_t timeoutMs_ = 10000;
  std::unique_ptr<VoiceServer> server_;
};

}  // namespace services
