#pragma once
// Ties a LAN match to the room's voice channel: a hosted match is announced in the room channel ("<Open>" /
// "<Closed>" lines), a LAN client talks in a positional channel named after the host's address and keeps
// the room channel for text only. Nothing in the game starts a LAN match; the base's client hooks drive it.
#include <string>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "net/voice/LanMatchManagerBase.h"
#include "net/voice/VoiceServiceManager.h"

namespace zorvik {

class VoiceLanNetworkManager : public voicenet::LanMatchManagerBase {
 public:
  engine::Ref<voicenet::VoiceServiceManager> m_voiceServiceManager;
  std::string PositionalChannelName;
  std::string LobbyChannelName = "lobbyChannel";

  void Awake() override;
  void OnServerAddPlayer() override;
  void OnStartClient() override;
  void OnStopClient() override;
  void OnDestroy() override;

  void SendLobbyUpdate(const std::string& status);
  void LeaveAllChannels(bool includeLobby);
  void OnVoiceParticipantAdded(const std::string& username, const voicenet::ChannelId& channel,
                               const voicenet::Participant& participant);
  std::string HostingIp() const;
  // This device's address on the local network: the first interface that is up and not loopback,
  // else "127.0.0.1". Nothing is sent anywhere.
  static std::string clientLocalIpAddress();
  // No outside address-echo service is asked: always "" (logged).
  static std::string clientPublicIpAddress();

 private:
  voicenet::VoiceServiceManager* Service() const;
  engine::Routine AwaitLobbyRejoin();
  engine::EventHandlerId participantHandler_ = 0;
};

}  // namespace zorvik
