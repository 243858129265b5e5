#pragma once
// The scene's voice service manager: one per process, kept across scene loads, owning at most one
// VoiceClient that it pumps in the frame's service-pump phase (before the components' Update).
// Its events outlive the client, so handlers stay subscribed across UninitializeVoiceClient.
//
//   auto* m = go->AddComponent<voicenet::VoiceServiceManager>();
//   m->server = voicenet::Defaults().server;   // what it starts with anyway
//   m->scopeProvider = [] { return currentRoomFullName(); };
//   voicenet::VoiceServiceManager::Require().login("Ann");   // throws VoiceError without an instance
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "net/voice/VoiceClient.h"

namespace voicenet {

class VoiceServiceManager : public engine::Component {
 public:
  ~VoiceServiceManager() override;

  // The live manager, null until one wakes.
  static VoiceServiceManager* Instance();
  // The live manager; throws VoiceError when there is none (the lobby's retry depends on it).
  static VoiceServiceManager& Require();
  void ReassignVoiceInstance();

  // Scene data ("credentials and server") and the client's device options.
  VoiceServerSettings server = Defaults().server;
  VoiceClientOptions clientOptions;           // its server and scopeProvider are set from here
  std::function<std::string()> scopeProvider;  // the realtime room's full name, "" outside a room

  VoiceClient& client();  // made on demand, no I/O
  bool hasClient() const { return client_ != nullptr; }
  // Synchronous tear-down for reload and quit: no events; the next login makes a fresh (unmuted) client.
  void UninitializeVoiceClient();

  LoginState loginState() const { return client_ ? client_->loginState() : LoginState::LoggedOut; }
  void setLoginState(LoginState state);
  void login(const std::string& displayName);  // throws VoiceError when `server` is empty
  void logout();
  std::string loginAccountName() const { return client_ ? client_->loginAccountName() : std::string(); }
  std::string loginDisplayName() const { return client_ ? client_->loginDisplayName() : std::string(); }
  std::string buildMatchStatusMessage(const std::string& status, const std::string& address);
  const ChannelMap& activeChannels();
  bool joinChannel(const std::string& name, ChannelType type, ChatCapability capability, bool switchTransmission,
                   std::optional<Channel3DProperties> props3d = std::nullopt);
  void disconnectAllChannels();
  bool sendTextMessage(const std::string& text, const ChannelId& channel);

  engine::Event<> OnUserLoggedIn;
  engine::Event<> OnUserLoggedOut;
  engine::Event<std::string, ChannelId, Participant> OnParticipantAdded;
  engine::Event<std::string, ChannelId, Participant> OnParticipantRemoved;
  engine::Event<std::string, TextMessage> OnTextMessageReceived;
  engine::Event<TextMessage> OnArchivedMessage;

  void Awake() override;
  void OnDestroy() override;

  // Called by the service-pump hook; tests without a frame loop may call it directly.
  void pump();

 private:
  std::unique_ptr<VoiceClient> client_;
  bool duplicate_ = false;
};

}  // namespace voicenet
