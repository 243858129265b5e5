#pragma once
// The voice service: logins with account names, scoped channels with text and audio, and a relay of
// Opus frames to the other audio-connected participants. It never decodes audio.
// Runs on its own single-threaded event loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace services {

struct VoiceServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0 = ephemeral
  std::string appId = "zorvik-voice";
  std::chrono::milliseconds idleTimeout{10000};
  double audioRate = 60.0;  // frames per second per session, sustained
  double audioBurst = 20.0;
  size_t maxQueuedBytes = 1 << 20;   // undroppable lines per session; beyond: closed
  size_t maxQueuedFramesPerSpeaker = 10;
  std::function<void(const std::string&)> log;  // default: stderr
};

class VoiceServer {
 public:
  explicit VoiceServer(VoiceServerOptions options = {});
  ~VoiceServer();
  VoiceServer(const VoiceServer&) = delete;
  VoiceServer& operator=(const VoiceServer&) = delete;

  void Start();  // throws std::runtime_error when it cannot listen
  void Stop();   // kicks every session with "Shutdown"; safe twice
  uint16_t port() const;
  double loopCpuSeconds() const;  // CPU time of the service's loop thread

  // "voice kill <account>", "voice dump", ... (the daemon's admin port hands its "voice ..." lines here).
  // One JSON line. Not from the loop thread.
  std::string admin(const std::string& command);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace services
