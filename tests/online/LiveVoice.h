#pragma once
// A voice server in-process for scene tests, with the scene's voice manager pointed at it (audio headless).
// Start() before the scene is built, PointManager() after; Release() before the scene goes, Stop() after.
#include <memory>

#include "net/voice/VoiceServiceManager.h"
#include "services/voice/VoiceServer.h"

namespace zorvik::onlinetest {

class LiveVoice {
 public:
  void Start() {
    services::VoiceServerOptions o;
    o.log = [](const std::string&) {};
    server_ = std::make_unique<services::VoiceServer>(o);
    server_->Start();
    saved_ = voicenet::Defaults();
    voicenet::Defaults().server = {"127.0.0.1", server_->port(), "zorvik-voice"};
  }
  // A manager kept from an earlier test gets this test's settings.
  voicenet::VoiceServiceManager* PointManager() {
    auto* m = voicenet::VoiceServiceManager::Instance();
    if (!m) return nullptr;
    m->UninitializeVoiceClient();
    m->server = voicenet::Defaults().server;
    m->clientOptions.headless = true;
    return m;
  }
  void Release() {
    if (auto* m = voicenet::VoiceServiceManager::Instance()) {
      m->UninitializeVoiceClient();
      m->clientOptions = {};
    }
  }
  void Stop() {
    if (server_) server_->Stop();
    voicenet::Defaults() = saved_;
  }
  int port() const { return server_->port(); }

 private:
  std::unique_ptr<services::VoiceServer> server_;
  voicenet::VoiceDefaults saved_;
};

}  // namespace zorvik::onlinetest
