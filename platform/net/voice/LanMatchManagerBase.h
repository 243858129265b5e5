#pragma once
// Minimal LAN match base for the voice LAN manager: client start/stop hooks, the server address,
// and one static instance. No LAN transport exists; tests drive StartClient/StopClient.
#include <string>

#include "engine/Component.h"

namespace voicenet {

class LanMatchManagerBase : public engine::Component {
 public:
  ~LanMatchManagerBase() override;

  static LanMatchManagerBase* Instance();
  // Empties the static instance; safe when already empty (the next wake sets it again).
  static void DestroyVoiceInstance();

  void Awake() override;
  virtual void OnStartClient() {}
  virtual void OnStopClient() {}
  virtual void OnServerAddPlayer() {}

  bool isLanServer() const { return isServer_; }
  const std::string& clientServerAddress() const { return serverAddress_; }

  void StartClient(const std::string& address);
  void StopClient();
  void StartHost(const std::string& address);  // server and client on this device

  // The local interface address toward `voiceHost` (a connected UDP socket sends nothing).
  // Throws std::runtime_error when no socket can be made.
  static std::string LocalAddress(const std::string& voiceHost);
  // No public host is ever contacted: "" with the log line "Unable to find clientPublicIpAddress".
  static std::string PublicAddress();

 private:
  bool isServer_ = false;
  bool clientRunning_ = false;
  std::string serverAddress_;
};

}  // namespace voicenet
