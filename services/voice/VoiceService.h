#pragma once
// The voice service in the daemon: --voice-port (the realtime port + 2), --voice-app-id, --voice-timeout-ms
#include "services/chat/LineDaemonService.h"
#include "services/voice/VoiceServer.h"

namespace services {

class VoiceService : public LineDaemonService<VoiceServer, VoiceServerOptions> {
 public:
  VoiceService() : LineDaemonService("voice", 47312, 2, "voice service port (the realtime port + 2)") {}
};

}  // namespace services
