/*
 * Declares the chat flags, then turns their values into server options and starts a ChatServer
 * with them. AddFlags must run and the flags be parsed before Start, which copies options_ and
 * timeoutMs_ into the new server as they stand at that moment.
 */
#include "chat/ChatService.h"

#include <stdexcept>

#include "daemon/Log.h"

namespace services {

void ChatService::AddFlags(FlagSet& flags) {
  options_.port = 47311;
  flags.AddPort("chat-port", &options_.port, "chat service port (the realtime port + 1)");
  flags.AddString("chat-app-id", &options_.appId, "the one app id the chat service accepts");
  flags.AddInt("chat-timeout-ms", &timeoutMs_, 100, 600000, "close a chat session silent this long");
  flags.AddBool("chat-admin", &options_.adminEnabled, "open the chat admin port on loopback (the chat test hooks)");
  flags.AddPort("chat-admin-port", &options_.adminPort, "chat admin port, 0 = any free port");
}

bool ChatService::Start(DaemonContext& context, std::string& error) {
  options_.host = context.address;
  options_.idleTimeout = std::chrono::milliseconds(timeoutMs_);
  options_.log = [](const std::string& line) { LogInfo(line); };
  server_ = std::make_unique<ChatServer>(options_);
  try {
    server_->start();
  } catch (const std::exception& e) {
    error = e.what();
    // With server_ null again, a Stop after a failed start does nothing.
    server_.reset();
    return false;
  }
  // The ports come from the running server, since the option may be 0 for any free port.
  LogInfo("chat: listening on " + options_.host + ":" + std::to_string(server_->port()) +
          (options_.adminEnabled ? ", admin on 127.0.0.1:" + std::to_string(server_->adminPort()) : std::string()));
  return true;
}

void ChatService::Stop() {
  if (server_) server_->stop();
}

}  // namespace services
