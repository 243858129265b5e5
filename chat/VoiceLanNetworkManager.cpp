/*
 * Moves the player between the room channel and a positional channel as a LAN client starts and
 * stops. OnStartClient fixes the positional channel's name and subscribes to participant events;
 * when the player's own account appears in that channel, a routine waits for the room channel to
 * disconnect and joins it again for text only. OnStopClient undoes the subscription and leaves the
 * match's channels. participantHandler_ holds the subscription, with 0 meaning none.
 */
#include "chat/VoiceLanNetworkManager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "engine/Log.h"
#include "online/LobbyManager2.h"

namespace zorvik {

using engine::Log;
using voicenet::ConnectionState;
using voicenet::VoiceServiceManager;

namespace {
std::string RoomChannel() {
  return LobbyManager2::Instance ? LobbyManager2::Instance->CreatedRoomNameForVoice() : std::string();
}

// An empty string counts as blank too, since the search finds no other character in it.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

void VoiceLanNetworkManager::Awake() {
  LanMatchManagerBase::Awake();
  m_voiceServiceManager = VoiceServiceManager::Instance();
}

void VoiceLanNetworkManager::OnDestroy() {
  if (participantHandler_ && m_voiceServiceManager) m_voiceServiceManager->OnParticipantAdded.Unsubscribe(participantHandler_);
  participantHandler_ = 0;
}

VoiceServiceManager* VoiceLanNetworkManager::Service() const {
  if (VoiceServiceManager* live = VoiceServiceManager::Instance()) return live;
  return m_voiceServiceManager.get();
}

void VoiceLanNetworkManager::OnServerAddPlayer() { LanMatchManagerBase::OnServerAddPlayer(); }

void VoiceLanNetworkManager::OnStartClient() {
  Log::Info("Starting client");
  // The name is set before subscribing because the handler compares channel names with it.
  PositionalChannelName = "Positional" + HostingIp();
  if (VoiceServiceManager* m = Service()) {
    // A start without a stop in between would otherwise leave two handlers, and each would start
    // its own rejoin.
    if (participantHandler_) m->OnParticipantAdded.Unsubscribe(participantHandler_);
    participantHandler_ = m->OnParticipantAdded.Subscribe(
        this, [this](std::string user, voicenet::ChannelId channel, voicenet::Participant p) {
          OnVoiceParticipantAdded(user, channel, p);
        });
  }
  LanMatchManagerBase::OnStartClient();
}

void VoiceLanNetworkManager::OnStopClient() {
  Log::Info("Stopping client");
  // The handler goes before the channels are left, so no participant event can start a rejoin
  // while the client is stopping.
  if (VoiceServiceManager* m = Service(); m && participantHandler_) m->OnParticipantAdded.Unsubscribe(participantHandler_);
  participantHandler_ = 0;
  LeaveAllChannels(false);
  LanMatchManagerBase::OnStopClient();
}

// The status is sent only when the room channel is already active; with no service, no room or no
// such channel nothing is sent.
void VoiceLanNetworkManager::SendLobbyUpdate(const std::string& status) {
  VoiceServiceManager* m = Service();
  const std::string room = RoomChannel();
  if (!m || room.empty()) return;
  for (const auto& s : m->activeChannels())
    if (s->channel().name == room) {
      m->sendTextMessage(m->buildMatchStatusMessage(status, HostingIp()), s->key());
      return;
    }
}

// A session with connected audio is disconnected even if it is the room's, whatever includeLobby
// says. One with only text connected is kept if it is the room's and includeLobby is false.
// Sessions with neither connected are left alone.
void VoiceLanNetworkManager::LeaveAllChannels(bool includeLobby) {
  VoiceServiceManager* m = Service();
  if (!m) return;
  const std::string room = RoomChannel();
  for (const auto& s : m->activeChannels()) {
    if (s->audioState == ConnectionState::Connected) {
      s->disconnect();
    } else if (s->textState == ConnectionState::Connected) {
      if (includeLobby || s->channel().name != room) s->disconnect();
    }
  }
}

void VoiceLanNetworkManager::OnVoiceParticipantAdded(const std::string& /*username*/,
                                                     const voicenet::ChannelId& channel,
                                                     const voicenet::Participant& participant) {
  VoiceServiceManager* m = Service();
  if (!m || channel.name() != PositionalChannelName) return;
  // Other players entering the positional channel are ignored; only the player's own arrival
  // starts the rejoin.
  if (participant.accountName == m->loginAccountName()) StartRoutine(AwaitLobbyRejoin());
}

engine::Routine VoiceLanNetworkManager::AwaitLobbyRejoin() {
  Log::Info("COMING HERE ---------");
  const std::string room = RoomChannel();
  // Waits as long as either half of the room session is in a state other than Disconnected, so a
  // text half still connected holds the rejoin back. A missing service or session ends the wait.
  // The service is fetched anew on each check because the wait spans frames.
  auto connected = [this, room] {
    VoiceServiceManager* m = Service();
    if (!m) return false;
    for (const auto& s : m->activeChannels())
      if (s->channel().name == room)
        return s->audioState != ConnectionState::Disconnected || s->textState != ConnectionState::Disconnected;
    return false;
  };
  while (connected()) co_await engine::NextFrame();
  // The room name was taken before the wait; if it was empty, nothing is joined.
  if (VoiceServiceManager* m = Service(); m && !room.empty())
    m->joinChannel(room, voicenet::ChannelType::NonPositional, voicenet::ChatCapability::TextOnly, false);
}

// A client of another machine uses the server's address. The host itself, or a server given as
// "localhost" or left empty, yields this device's own address, since "localhost" would mean
// nothing to other players.
std::string VoiceLanNetworkManager::HostingIp() const {
  const std::string& server = clientServerAddress();
  if (!isLanServer() && server != "localhost" && !server.empty()) return server;
  return clientLocalIpAddress();
}

std::string VoiceLanNetworkManager::clientLocalIpAddress() {
  std::string found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
      // An interface entry can come without an address, so the pointer is tested before its family
      // is read.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
      char buf[INET_ADDRSTRLEN] = {};
      const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      // If the conversion fails, found stays empty and the loop goes on to the next interface; the
      // first success ends it.
      if (::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf)) found = buf;
    }
    ::freeifaddrs(list);
  }
  if (Blank(found)) {
    Log::Info("Unable to find clientLocalIpAddress");
    return "127.0.0.1";
  }
  return found;
}

std::string VoiceLanNetworkManager::clientPublicIpAddress() { return LanMatchManagerBase::PublicAddress(); }

}  // namespace zorvik
