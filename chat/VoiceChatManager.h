#pragma once
// The room's voice chat: logs in to the voice service with the player's name, joins the room's voice channel
// (text and audio), owns the microphone and speaker switches and the voice menu's panels, and tells the sound
// manager through changeBackgroundMusicState whether both switches are muted. The lobby decides when to log
// in and out.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "media/Audio.h"
#include "media/AudioClip.h"
#include "net/voice/VoiceServiceManager.h"
#include "ui/Button.h"
#include "ui/EventSystem.h"
#include "ui/Math.h"

namespace zorvik {

class VoiceLanNetworkManager;

class VoiceChatManager : public engine::Component {
 public:
  static engine::Ref<VoiceChatManager> Instance;
  engine::Ref<VoiceLanNetworkManager> _voiceLanNetworkManager;
  engine::Ref<voicenet::VoiceServiceManager> _voiceServiceManager;
  engine::Ref<engine::GameObject> LoginGO;
  engine::Ref<ui::EventSystem> _evtSystem;
  engine::Ref<ui::Button> LogoutButton;
  engine::Ref<engine::GameObject> ChatMenu;
  engine::Ref<engine::GameObject> voiceChatScreen;
  engine::Ref<engine::GameObject> textChatScreen;
  engine::Ref<engine::GameObject> voiceChatBtn;
  engine::Ref<engine::GameObject> textChatBtn;
  engine::Ref<engine::GameObject> micBtn;
  engine::Ref<engine::GameObject> speakerBtn;
  bool m_PermissionsDenied = false;
  bool m_IsFirstTime = true;
  bool m_IsMicOpen = false, m_IsSpeakerOpen = false;
  std::string m_ChannelNameForRoom;
  engine::Ref<VoiceLanNetworkManager> voiceLanNetworkManager;
  engine::Ref<media::AudioSource> audioSource;
  std::shared_ptr<media::AudioClip> notifySound;
  // true: microphone and speaker both muted (music may play); false: at least one is on.
  using BackgroundMusicStateChange = void (*)(bool status);
  static engine::Event<bool> changeBackgroundMusicState;
  bool canShowHeadsetPopup = false;
  ui::Vector3 chatBtnMinimizedScaled{1, 1, 1};

  void Awake() override;
  void OnDestroy() override;

  // Throws voicenet::VoiceError when the voice service manager is unusable (the lobby retries on it).
  void JoinChatBtnClick(const std::string& name);
  void LoginToVoiceService(const std::string& displayName);
  void LoginToVoice(const std::string& displayName);
  static bool IsVoiceChatAllowedInCampaign();
  void LogoutOfVoiceService();
  void OnUserLoggedOutLobby();
  void MicBtnClick(bool isBtnClick);
  void SpeakerBtnClick(bool isBtnClick);
  void TextChatBtnClick();
  void AudioChatBtnClick();
  void CloseChat(const std::string& type);
  void ShowNewMsgNotification();
  void HideLoginUI();
  void ShowLoginUI() {}
  void GetCurrentRoomName() {}

  // Shut down for a reload or a quit: no voice event follows.
  static void UninitializeVoiceClient();

 private:
  voicenet::VoiceServiceManager* Service() const;
  void OnUserLoggedIn();
  void JoinRoomChannel();
  void PressSwitch(bool input, bool isBtnClick);
  // Sets one device's mute flag, shows its switch's "On"/"Off" child and raises the music event.
  void SetDeviceMuted(bool input, bool muted);
  void RaiseMusicState();
  ui::Color textChatBtnColor_{1, 1, 1, 1};
};

}  // namespace zorvik
