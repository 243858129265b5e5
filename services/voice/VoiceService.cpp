/*
 * Runs a VoiceServer as a daemon service: AddFlags ties flags to the fields of one options object,
 * Start completes that object and builds the server from it, and Stop ends the server, so flags
 * have to be parsed between AddFlags and Start.
 */
#include "voice/VoiceService.h"

#include <stdexcept>

#include "daemon/Log.h"

namespace services {

void VoiceService::AddFlags(FlagSet& flags) {
  options_.port = 47312;
  flags.AddPort("voice-port", &options_.port, "voice service port (the realtime port + 2)");
  flags.AddString("voice-app-id", &options_.appId, "the one app id the voice service accepts");
  flags.AddInt("voice-timeout-ms", &timeoutMs_, 100, 600000, "close a voice session silent this long");
  flags.AddBool("voice-admin", &options_.adminEnabled, "open the voice admin port on loopback (the voice test hooks)");
  flags.AddPort("voice-admin-port", &options_.adminPort, "voice admin port, 0 = any free port");
}

bool VoiceService::Start(DaemonContext& context, std::string& error) {
  options_.host = context.address;
  options_.idleTimeout = std::chrono::milliseconds(timeoutMs_);
  options_.log = [](const std::string& line) { LogInfo(line); };
  server_ = std::make_unique<VoiceServer>(options_);
  try {
    server_->start();
  } catch (const std::exception& e) {
    error = e.what();
    // A server that failed to start is dropped, so a later Stop() finds a null pointer and does
    // nothing.
    server_.reset();
    return false;
  }
  // The ports are asked of the server, because an admin port of 0 is settled only once it listens.
  LogInfo("voice: listening on " + options_.host + ":" + std::to_string(server_->port()) +
          (options_.adminEnabled ? ", admin on 127.0.0.1:" + std::to_string(server_->adminPort()) : std::string()));
  return true;
}

void VoiceService::Stop() {
  if (server_) server_->stop();
}

}  // namespace services
