#pragma once
// The chat service in the daemon: --chat-port (the realtime port + 1), --chat-app-id, --chat-timeout-ms
#include "services/chat/ChatServer.h"
#include "services/chat/LineDaemonService.h"

namespace services {

class ChatService : public LineDaemonService<ChatServer, ChatServerOptions> {
 public:
  ChatService() : LineDaemonService("chat", 47311, 1, "chat service port (the realtime port + 1)") {}
};

}  // namespace services
