// zorvik-services: the daemon hosting the stand-in services on one event loop.
//
// Adding a service: implement services::Service (services/daemon/Service.h) in your own
// services/<name>/ folder: AddFlags() registers its "--<name>-..." flags, Start() gets the
// shared io_context and --address, Stop() runs at exit. Then add one line below:
//   daemon.Add(std::make_unique<services::YourService>());
// Admin hooks: register a prefix in Start() with context.admin.Register("<name>", handler); the
// daemon's admin port (--admin) then hands every "<name> ..." line to the handler.
#include <memory>

#include "services/chat/ChatService.h"
#include "services/content/ContentDaemonService.h"
#include "services/daemon/Daemon.h"
#include "services/realtime/RealtimeService.h"
#include "services/voice/VoiceService.h"

int main(int argc, char** argv) {
  // --check-content DIR and --list-reports are one-shot tools: they run before any service starts.
  if (auto rc = services::RunContentTool(argc, argv)) return *rc;
  services::Daemon daemon;
  // The content service starts first: its start checks (folder, report store, port) fail before any loop runs.
  daemon.Add(std::make_unique<services::ContentDaemonService>());
  daemon.Add(std::make_unique<services::RealtimeService>());
  daemon.Add(std::make_unique<services::ChatService>());
  daemon.Add(std::make_unique<services::VoiceService>());
  return daemon.Run(argc, argv);
}
