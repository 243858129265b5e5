#include "services/realtime/RealtimeService.h"

#include <sstream>

namespace services {

void RealtimeService::AddFlags(FlagSet& flags) {
  flags.AddPort("realtime-port", &config_.port, "realtime room service port");
  flags.AddBool("realtime-admin", &config_.adminEnabled,
                "open the daemon's admin port on loopback (kick, drop, latency, dump, shutdown, and the "
                "other services' \"<service> ...\" commands)");
  flags.AddPort("realtime-admin-port", &config_.adminPort,
                "realtime admin port (turns the admin port on); 0 with --realtime-admin = any free port");
  flags.AddInt("realtime-timeout-ms", &timeoutMs_, 100, 600000, "drop a realtime client silent this long");
  flags.AddInt("realtime-max-clients", &maxClients_, 1, 1000000, "realtime client limit");
  flags.AddString("realtime-app-ids", &appIds_, "comma-separated app ids accepted, empty = any");
}

bool RealtimeService::Start(DaemonContext& context, std::string& error) {
  config_.address = context.address;
  if (config_.adminPort != 0) config_.adminEnabled = true;  // naming a port asks for the admin port
  config_.clientTimeout = std::chrono::milliseconds(timeoutMs_);
  config_.maxClients = static_cast<size_t>(maxClients_);
  config_.appIds.clear();
  std::stringstream ids(appIds_);
  for (std::string id; std::getline(ids, id, ',');)
    if (!id.empty()) config_.appIds.push_back(id);
  server_ = std::make_unique<RealtimeServer>(context.io, config_);
  server_->onShutdown = context.requestStop;
  // This port is the daemon's one admin interface: lines it does not know go to the services
  // that registered their prefix.
  AdminCommands& admin = context.admin;
  server_->otherAdminCommands = [&admin](const std::string& line) { return admin.Dispatch(line); };
  if (!server_->Start(error)) return false;
  context.ports["realtime"] = server_->port();
  if (config_.adminEnabled) context.ports["admin"] = server_->adminPort();
  return true;
}

void RealtimeService::Stop() {
  if (server_) server_->Stop(true);
}

}  // namespace services
