/*
 * Keeps one voice manager in a process-wide slot and relays calls and events between the game and
 * its VoiceClient. Awake claims the slot and installs a frame hook that pumps whichever manager
 * holds it. client() builds the VoiceClient on first use from the settings of that moment, so they
 * must be set before then. logout, disconnectAllChannels and pump do nothing while there is no
 * client.
 */
#include "net/voice/VoiceServiceManager.h"

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"

namespace voicenet {

namespace {
// A non-owning slot: the destructor and OnDestroy clear it when it still points at the manager
// that is going away.
VoiceServiceManager*& Current() {
  static VoiceServiceManager* current = nullptr;
  return current;
}

// The hook is added once per process and looks up Current() on each run, so it keeps working when
// one manager goes and another wakes.
void InstallPump() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  engine::AddFrameHook(engine::Phase::ServicePump, [] {
    if (auto* m = Current()) m->pump();
  });
}
}  // namespace

VoiceServiceManager::~VoiceServiceManager() {
  if (Current() == this) Current() = nullptr;
}

VoiceServiceManager* VoiceServiceManager::Instance() { return Current(); }

VoiceServiceManager& VoiceServiceManager::Require() {
  if (!Current()) throw VoiceError("no voice service manager");
  return *Current();
}

void VoiceServiceManager::ReassignVoiceInstance() {
  if (!duplicate_ && IsAlive()) Current() = this;
}

void VoiceServiceManager::Awake() {
  InstallPump();
  if (Current() && Current() != this) {
    // A later scene build made a copy: the kept manager stays the one.
    duplicate_ = true;
    engine::Destroy(gameObject());
    return;
  }
  Current() = this;
  gameObject()->DontDestroyOnLoad();
}

void VoiceServiceManager::OnDestroy() {
  // A copy must not touch the slot here, since that belongs to the kept manager.
  if (duplicate_) return;
  UninitializeVoiceClient();
  if (Current() == this) Current() = nullptr;
}

VoiceClient& VoiceServiceManager::client() {
  if (!client_) {
    // The options are copied, so a later change to them or to server reaches only a client built
    // after UninitializeVoiceClient.
    VoiceClientOptions o = clientOptions;
    o.server = server;
    // The wrapper reads the member at each call, so a provider swapped in later is followed and a
    // cleared one yields "".
    if (scopeProvider) o.scopeProvider = [this] { return scopeProvider ? scopeProvider() : std::string(); };
    client_ = std::make_unique<VoiceClient>(std::move(o));
    client_->OnUserLoggedIn.Subscribe([this] { OnUserLoggedIn.Raise(); });
    client_->OnUserLoggedOut.Subscribe([this] { OnUserLoggedOut.Raise(); });
    client_->OnParticipantAdded.Subscribe(
        [this](std::string u, ChannelId c, Participant p) { OnParticipantAdded.Raise(std::move(u), std::move(c), std::move(p)); });
    client_->OnParticipantRemoved.Subscribe(
        [this](std::string u, ChannelId c, Participant p) { OnParticipantRemoved.Raise(std::move(u), std::move(c), std::move(p)); });
    client_->OnTextMessageReceived.Subscribe(
        [this](std::string s, TextMessage m) { OnTextMessageReceived.Raise(std::move(s), std::move(m)); });
    client_->OnArchivedMessage.Subscribe([this](TextMessage m) { OnArchivedMessage.Raise(std::move(m)); });
  }
  return *client_;
}

void VoiceServiceManager::UninitializeVoiceClient() {
  if (!client_) return;
  client_->uninitialize();
  client_.reset();
}

void VoiceServiceManager::setLoginState(LoginState state) { client().setLoginState(state); }

void VoiceServiceManager::login(const std::string& displayName) {
  // Checked before client() is called, so empty settings throw without building a client.
  if (server.empty()) throw VoiceError("voice server settings are empty");
  client().login(displayName);
}

void VoiceServiceManager::logout() {
  if (client_) client_->logout();
}

std::string VoiceServiceManager::buildMatchStatusMessage(const std::string& status, const std::string& address) {
  return client().buildMatchStatusMessage(status, address);
}

const ChannelMap& VoiceServiceManager::activeChannels() { return client().activeChannels(); }

bool VoiceServiceManager::joinChannel(const std::string& name, ChannelType type, ChatCapability capability,
                                      bool switchTransmission, std::optional<Channel3DProperties> props3d) {
  return client().joinChannel(name, type, capability, switchTransmission, props3d);
}

void VoiceServiceManager::disconnectAllChannels() {
  if (client_) client_->disconnectAllChannels();
}

bool VoiceServiceManager::sendTextMessage(const std::string& text, const ChannelId& channel) {
  return client().sendTextMessage(text, channel);
}

void VoiceServiceManager::pump() {
  if (client_) client_->pump();
}

}  // namespace voicenet
