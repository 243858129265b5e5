/*
 * Drives a voice session from login to logout and keeps the mute flags, the switches and the music
 * event in step. JoinChatBtnClick asks for the microphone and logs in; the service's logged-in
 * event then leads to OnUserLoggedIn, which joins the room channel and mutes both devices. Switch
 * presses and the mute after login go through SetDeviceMuted, which writes the flag, updates the
 * switch and raises the music event. The service's client holds the mute flags, so they are read
 * from there rather than from a copy here.
 */
#include "chat/VoiceChatManager.h"

#include "chat/NotifyPulse.h"
#include "chat/VoiceLanNetworkManager.h"
#include "content/ContentStore.h"
#include "content/UpdateDataParser.h"
#include "device/Device.h"
#include "engine/Log.h"
#include "online/LobbyManager2.h"

namespace zorvik {

using engine::Log;
using voicenet::VoiceServiceManager;

// Set by the first component to wake and cleared when that same component is destroyed; users must
// expect null.
engine::Ref<VoiceChatManager> VoiceChatManager::Instance;
engine::Event<bool> VoiceChatManager::changeBackgroundMusicState;

namespace {
constexpr const char* kMicPermission = "android.permission.RECORD_AUDIO";

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// A null object or one without a button component is skipped.
void SetInteractable(engine::GameObject* go, bool on) {
  if (auto* b = go ? go->GetComponent<ui::Button>() : nullptr) b->interactable = on;
}

// A switch shows its "Off" child exactly when its device is muted, and "On" exactly when it is not.
void ShowSwitch(engine::GameObject* sw, bool muted) {
  if (!sw) return;
  if (auto* off = sw->FindChild("Off")) off->SetActive(muted);
  if (auto* on = sw->FindChild("On")) on->SetActive(!muted);
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

void VoiceChatManager::Awake() {
  // A second component removes itself and returns before subscribing, so login events are handled
  // once. Its OnDestroy leaves Instance alone, because Instance does not point to it.
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
  _voiceLanNetworkManager = engine::FindObjectOfType<VoiceLanNetworkManager>();
  voiceLanNetworkManager = engine::FindObjectOfType<VoiceLanNetworkManager>();
  _evtSystem = engine::FindObjectOfType<ui::EventSystem>();
  _voiceServiceManager = VoiceServiceManager::Instance();
  if (VoiceServiceManager* m = Service()) {
    m->OnUserLoggedIn.Subscribe(this, [this] { OnUserLoggedIn(); });
    m->OnUserLoggedOut.Subscribe(this, [this] { OnUserLoggedOutLobby(); });
  } else {
    Log::Error("VoiceChatManager: no voice service manager in the scene");
  }
  audioSource = gameObject()->GetComponent<media::AudioSource>();
  // The colour is read here, before this component can start a pulse. Reading it at notification
  // time could catch the pink of a running pulse and make that the rest colour.
  if (auto* img = textChatBtn ? textChatBtn->GetComponent<ui::Image>() : nullptr) textChatBtnColor_ = img->color;
}

void VoiceChatManager::OnDestroy() {
  if (VoiceServiceManager* m = _voiceServiceManager.get()) {
    m->OnUserLoggedIn.UnsubscribeAll(this);
    m->OnUserLoggedOut.UnsubscribeAll(this);
  }
  if (Instance.get() == this) Instance = nullptr;
}

VoiceServiceManager* VoiceChatManager::Service() const {
  // The lobby may have handed the instance back to the kept manager since this component woke.
  if (VoiceServiceManager* live = VoiceServiceManager::Instance()) return live;
  return _voiceServiceManager.get();
}

void VoiceChatManager::JoinChatBtnClick(const std::string& name) {
  Log::Info("990 JoinChatBtnClick ");
  LoginToVoiceService(name);
}

// Login goes ahead whether or not the permission is granted. While it is missing, the flag makes
// requests alternate: the first call sets it and asks, the second clears it without asking, the
// third asks again.
void VoiceChatManager::LoginToVoiceService(const std::string& displayName) {
  if (device::HasUserAuthorizedPermission(kMicPermission)) {
    Log::Info("Microphone permission granted");
  } else if (m_PermissionsDenied) {
    m_PermissionsDenied = false;
  } else {
    m_PermissionsDenied = true;
    device::RequestUserPermission(kMicPermission);
  }
  LoginToVoice(displayName);
}

void VoiceChatManager::LoginToVoice(const std::string& displayName) {
  // An empty name is only logged and returns normally, while a missing service throws, so a caller
  // that retries on the exception does not retry for an empty name.
  if (displayName.empty()) {
    Log::Info("Please enter a display name.");
    return;
  }
  VoiceServiceManager* m = Service();
  if (!m) throw voicenet::VoiceError("no voice service manager");
  m->login(displayName);
}

// Voice counts as not allowed when the campaign data is absent or empty, or when no entry has the
// selected name. Entries without a name are skipped, and the first match decides.
bool VoiceChatManager::IsVoiceChatAllowedInCampaign() {
  UpdateDataParser* parser = UpdateDataParser::Instance.get();
  const CampaignsUpdateData* list = parser ? parser->campaignsUpdateDataObj() : nullptr;
  if (!list || list->campaigns.empty()) return false;
  const std::string selected = ContentStore::SelectedCampaign();
  for (const CampaignData& c : list->campaigns)
    if (c.name && *c.name == selected) return c.isVoiceChatAvailable;
  return false;
}

void VoiceChatManager::OnUserLoggedIn() {
  HideLoginUI();
  JoinRoomChannel();
  // Both devices start muted after every login, whatever a dropped session left them at: a re-login
  // must never open the microphone without a press.
  SetDeviceMuted(true, true);
  SetDeviceMuted(false, true);
  canShowHeadsetPopup = true;
}

void VoiceChatManager::JoinRoomChannel() {
  Show(ChatMenu, true);
  // Only the two switches are hidden here; the channel is joined below in either case.
  if (!IsVoiceChatAllowedInCampaign()) {
    Show(micBtn, false);
    Show(speakerBtn, false);
  }
  if (LogoutButton) {
    LogoutButton->interactable = true;
    ui::EventSystem::SetSelectedGameObject(LogoutButton->gameObject());
  }
  VoiceServiceManager* m = Service();
  if (!m) return;
  const std::string channel = LobbyManager2::Instance ? LobbyManager2::Instance->CreatedRoomNameForVoice() : "";
  if (channel.empty()) {
    // The login ended after the room was left: there is no room channel to join.
    Log::Info("Voice: not in a room, no channel joined");
    return;
  }
  // An active session with the room's name is reused and only gets its audio connected;
  // joinChannel is called when there is none.
  voicenet::ChannelSession* found = nullptr;
  for (const auto& s : m->activeChannels())
    if (s->channel().name == channel) {
      found = s.get();
      break;
    }
  if (!found) {
    m->joinChannel(channel, voicenet::ChannelType::NonPositional, voicenet::ChatCapability::TextAndAudio, true);
    return;
  }
  found->beginSetAudioConnected(true, true, [] { Log::Info("Now transmitting into lobby channel"); });
}

void VoiceChatManager::MicBtnClick(bool isBtnClick) { PressSwitch(true, isBtnClick); }

void VoiceChatManager::SpeakerBtnClick(bool isBtnClick) { PressSwitch(false, isBtnClick); }

void VoiceChatManager::PressSwitch(bool input, bool isBtnClick) {
  VoiceServiceManager* m = Service();
  if (!m) return;
  // The headset note comes with the first press of either switch after a login.
  if (isBtnClick && canShowHeadsetPopup) {
    // Calls with isBtnClick false toggle the device but leave the note pending for the first real
    // press.
    if (LobbyManager2::Instance) LobbyManager2::Instance->ShowHideExperiencePopup(true);
    canShowHeadsetPopup = false;
  }
  voicenet::VoiceClient& c = m->client();
  // The new state is the opposite of the client's current flag, so a muted microphone (true) is
  // passed on as false and opens.
  SetDeviceMuted(input, !(input ? c.audioInputDevices() : c.audioOutputDevices()).muted);
}

void VoiceChatManager::SetDeviceMuted(bool input, bool muted) {
  VoiceServiceManager* m = Service();
  if (!m) return;
  voicenet::VoiceClient& c = m->client();
  (input ? c.audioInputDevices() : c.audioOutputDevices()).muted = muted;
  // The flag has to be written before this point, because RaiseMusicState reads both devices back
  // from the client.
  ShowSwitch((input ? micBtn : speakerBtn).get(), muted);
  RaiseMusicState();
}

// Raises true only when both devices are muted. If both were open before a login, muting the
// microphone raises false, and muting the speaker after it raises true.
void VoiceChatManager::RaiseMusicState() {
  VoiceServiceManager* m = Service();
  if (!m || !changeBackgroundMusicState.HasSubscribers()) return;
  voicenet::VoiceClient& c = m->client();
  changeBackgroundMusicState.Raise(c.audioOutputDevices().muted && c.audioInputDevices().muted);
}

// Channels are disconnected before the logout, while the session still exists. The headset note is
// withdrawn too; the next login arms it again.
void VoiceChatManager::LogoutOfVoiceService() {
  if (LogoutButton) LogoutButton->interactable = false;
  VoiceServiceManager* m = Service();
  if (!m) return;
  m->disconnectAllChannels();
  m->logout();
  canShowHeadsetPopup = false;
  voicenet::VoiceClient& c = m->client();
  Log::Info(std::string("Input -> ") + TrueFalse(c.audioInputDevices().muted));
  Log::Info(std::string("Output -> ") + TrueFalse(c.audioOutputDevices().muted));
  // Both flags are left unmuted after a logout; OnUserLoggedIn mutes them again on the next login.
  if (c.audioInputDevices().muted) c.audioInputDevices().muted = false;
  if (c.audioOutputDevices().muted) c.audioOutputDevices().muted = false;
  // True is raised directly because no voice is left to compete with the music. RaiseMusicState
  // would give false here, as both flags have just been cleared.
  if (changeBackgroundMusicState.HasSubscribers()) changeBackgroundMusicState.Raise(true);
}

// Runs on the service's logged-out event, so the channels and the menu are also closed when the
// logout did not start in LogoutOfVoiceService.
void VoiceChatManager::OnUserLoggedOutLobby() {
  if (VoiceServiceManager* m = Service()) m->disconnectAllChannels();
  Show(ChatMenu, false);
}

void VoiceChatManager::TextChatBtnClick() {
  Show(textChatScreen, true);
  Show(textChatBtn, false);
}

void VoiceChatManager::AudioChatBtnClick() {
  Show(voiceChatScreen, true);
  // The voice button stays visible but cannot be pressed while its panel is open, whereas the text
  // button is hidden. CloseChat undoes each in its own way and ignores other type strings.
  SetInteractable(voiceChatBtn.get(), false);
  m_IsFirstTime = false;
}

void VoiceChatManager::CloseChat(const std::string& type) {
  if (type == "text") {
    Show(textChatScreen, false);
    Show(textChatBtn, true);
  } else if (type == "voice") {
    Show(voiceChatScreen, false);
    SetInteractable(voiceChatBtn.get(), true);
  }
}

void VoiceChatManager::ShowNewMsgNotification() {
  if (audioSource && notifySound) audioSource->PlayOneShot(notifySound);
  PulseNotifyButton(textChatBtn.get(), ui::Vector3{0.9f, 0.9f, 0.9f}, chatBtnMinimizedScaled, textChatBtnColor_);
}

void VoiceChatManager::HideLoginUI() { Show(LoginGO, false); }

void VoiceChatManager::UninitializeVoiceClient() {
  // Being static, this has no stored reference to fall back on; without a current service instance
  // it does nothing.
  if (VoiceServiceManager* m = VoiceServiceManager::Instance()) m->UninitializeVoiceClient();
}

}  // namespace zorvik
