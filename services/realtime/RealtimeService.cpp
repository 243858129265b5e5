/*
 * Turns the realtime flags into a config, starts the room server with it, and publishes its port
 * and admin words to the daemon. Start reads the members bound in AddFlags, so the flags have to
 * be parsed before it runs.
 */
#include "services/realtime/RealtimeService.h"

#include <sstream>

namespace services {

void RealtimeService::AddFlags(FlagSet& flags) {
  flags.AddPort("realtime-port", &config_.port, "realtime room service port");
  flags.AddInt("realtime-timeout-ms", &timeoutMs_, 100, 600000, "drop a realtime client silent this long");
  flags.AddInt("realtime-max-clients", &maxClients_, 1, 1000000, "realtime client limit");
  flags.AddString("realtime-app-ids", &appIds_, "comma-separated app ids accepted, empty = any");
}

bool RealtimeService::Start(DaemonContext& context, std::string& error) {
  config_.address = context.address;
  config_.clientTimeout = std::chrono::milliseconds(timeoutMs_);
  config_.maxClients = static_cast<size_t>(maxClients_);
  config_.appIds.clear();
  std::stringstream ids(appIds_);
  // Empty pieces are skipped: "a,,b" gives a and b, and an empty flag leaves the list empty.
  for (std::string id; std::getline(ids, id, ',');)
    if (!id.empty()) config_.appIds.push_back(id);
  server_ = std::make_unique<RealtimeServer>(config_);
  server_->onShutdown = context.requestStop;
  if (!StartServer(server_, error)) return false;
  context.ports["realtime"] = server_->port();
  // On the daemon's admin port; any other unknown line gets the realtime list of commands.
  RealtimeServer* server = server_.get();
  // The handlers keep a plain pointer, so server_ has to outlive them; Stop leaves the object in
  // place.
  const auto answer = [server](const std::string& line) { return server->Admin(line); };
  for (const char* word : {"kick", "drop", "latency", "dump", "shutdown"}) context.admin.Register(word, answer);
  context.admin.SetFallback(answer);
  return true;
}

void RealtimeService::Stop() {
  if (server_) server_->Stop(true);
}

}  // namespace services
