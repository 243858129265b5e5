#pragma once
// The chat service as a part of the zorvik-services daemon: its flags, start and stop.
// It runs on its own loop thread so its traffic never delays the other services.
#include <memory>

#include "daemon/Service.h"
#include "chat/ChatServer.h"

namespace services {

class ChatService : public Service {
 public:
  std::string Name() const override { return "chat"; }
  void AddFlags(FlagSet& flags) override;
  bool Start(DaemonContext& context, std::string& error) override;
  void Stop() override;
  ChatServer* server() { return server_.get(); }

 private:
  ChatServerOptions options_;
  int64_t timeoutMs_ = 10000;
  std::unique_ptr<ChatServer> server_;
};

}  // namespace services
