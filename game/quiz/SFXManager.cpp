/*
 * Plays button and voice effects as one-shots and runs the background music on a source of its
 * own. Two saved settings govern that music: CanPlayBG mutes it, while BgMusicAudioSourceActive
 * enables or disables the whole source, so it is heard only when both allow it. Start applies both
 * before the quiz music begins and then records the volumes of the other sources. The voice chat
 * event uses those recorded volumes to lower the sources and bring them back.
 */
#include "game/quiz/SFXManager.h"

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "chat/VoiceChatManager.h"

namespace zorvik {

using engine::Preferences;

engine::Ref<SFXManager> SFXManager::Instance;

void SFXManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
}

void SFXManager::OnEnable() {
  voiceChatHandler_ = VoiceChatManager::changeBackgroundMusicState.Subscribe(
      this, [this](bool state) { ChangeBackgroundMusicOnOff(state); });
}

void SFXManager::OnDisable() {
  // Zero stands for no subscription, so a repeated disable does not unsubscribe the same handler
  // twice.
  if (voiceChatHandler_) VoiceChatManager::changeBackgroundMusicState.Unsubscribe(voiceChatHandler_);
  voiceChatHandler_ = 0;
}

void SFXManager::Start() {
  // Must come before PlayBGSFX: with the music switch saved as off, the source is already disabled
  // there, so the clip is set but not played.
  CheckVolumeStatusInStart();
  PlayBGSFX(SoundTrack::QuizBG);
  FindAllAudioSources();
}

std::shared_ptr<media::AudioClip> SFXManager::ClipOf(SoundTrack track) const {
  switch (track) {
    case SoundTrack::RegistrationBtn: return registerBtnSFX;
    case SoundTrack::ImageScan: return scanSFX;
    case SoundTrack::CorrectAns: return correctAnsSFX;
    case SoundTrack::WrongAns: return wrongAnsSFX;
    case SoundTrack::Multiplier: return multiplierSFX;
    case SoundTrack::DefaultBtn: return defaultBtnSFX;
    case SoundTrack::QuizBG:
    case SoundTrack::BonusGameBG: return nullptr;  // music is never a one-shot
  }
  return nullptr;
}

void SFXManager::PlayOneShotSound(SoundTrack _oneShotSoundType, bool isBGSFX) {
  auto clip = ClipOf(_oneShotSoundType);
  if (!clip) return;
  auto* source = isBGSFX ? bgAudioSource.get() : btnsAudioSource.get();
  if (source) source->PlayOneShot(clip);
}

void SFXManager::StopAudio() {
  auto* source = bgAudioSource.get();
  if (!source) return;
  // The clip is dropped only from a playing source; one waiting on a switched-off source stays
  // until PlayBGSFX replaces it.
  if (source->isPlaying()) {
    source->Stop();
    source->clip.reset();
  }
}

void SFXManager::PlayBGSFX(SoundTrack _soundType) {
  StopAudio();
  auto* source = bgAudioSource.get();
  if (!source) return;
  // A track other than BonusGameBG gets the quiz clip, and the volume changes only for the two
  // music tracks.
  auto clip = quizbgSFX;
  if (_soundType == SoundTrack::QuizBG) source->SetVolume(1.0f);
  if (_soundType == SoundTrack::BonusGameBG) {
    clip = bonusbgSFX;
    source->SetVolume(0.08f);
  }
  source->clip = clip;
  // Switched off by the player: the clip waits until the switch is turned on again.
  if (source->isActiveAndEnabled()) source->Play();
  if (Preferences::GetInt("CanPlayBG") == 0) source->SetMute(true);
}

void SFXManager::ChangeBGPlayStatus() {
  auto* source = bgAudioSource.get();
  if (Preferences::GetInt("CanPlayBG") == 1) {
    if (source) source->SetMute(true);
    Preferences::SetInt("CanPlayBG", 0);
  } else {
    Preferences::SetInt("CanPlayBG", 1);
    if (source) source->SetMute(false);
  }
  Preferences::Save();
}

void SFXManager::CheckVolumeStatusInStart() {
  // The toggle runs once, on the first start: CanPlayBG at 0 becomes 1 and the music is audible.
  // Without the flag, each start would flip the player's saved choice.
  if (Preferences::GetInt("PlayedFirstTime") == 0) {
    Preferences::SetInt("PlayedFirstTime", 1);
    ChangeBGPlayStatus();
  }
  if (auto* source = bgAudioSource.get(); source && Preferences::GetInt("CanPlayBG") != 1) source->SetMute(true);
  // The player's music switch holds across restarts.
  if (!MusicSwitchOn()) ApplyMusicSwitch(false);
}

bool SFXManager::MusicSwitchOn() {
  return !Preferences::HasKey("BgMusicAudioSourceActive") || Preferences::GetInt("BgMusicAudioSourceActive") == 1;
}

void SFXManager::ApplyMusicSwitch(bool on) {
  if (auto* source = bgAudioSource.get()) {
    source->SetEnabled(on);
    // Switching off stopped the music; on again, it starts over.
    if (on && source->isActiveAndEnabled() && source->clip && !source->isPlaying()) source->Play();
  }
  const auto& sprite = on ? musicOnSprite : musicOffSprite;
  if (auto* img = bgMusicChangeBtn_Ingame.get()) img->sprite = sprite;
  if (auto* img = bgMusicChangeBtn_Registratn.get()) img->sprite = sprite;
}

void SFXManager::BgMusicAudioSourceActivationBtn() {
  // A missing key counts as on, so it is written as 1 first and the first press then stores 0.
  if (!Preferences::HasKey("BgMusicAudioSourceActive")) Preferences::SetInt("BgMusicAudioSourceActive", 1);
  const int value = Preferences::GetInt("BgMusicAudioSourceActive") == 1 ? 0 : 1;
  Preferences::SetInt("BgMusicAudioSourceActive", value);
  Preferences::Save();
  ApplyMusicSwitch(value == 1);
}

void SFXManager::ActivateMusicBtn(bool val) {
  if (auto* img = bgMusicChangeBtn_Ingame.get())
    if (auto* parent = img->gameObject()->parent()) parent->SetActive(val);
}

void SFXManager::FindAllAudioSources() {
  // The background source is left out because voice chat mutes it instead of lowering it.
  for (auto* source : engine::FindObjectsOfType<media::AudioSource>())
    if (source != bgAudioSource.get()) audioSourcesToMuteOnVoiceChat.emplace_back(source, source->volume());
}

void SFXManager::ChangeBackgroundMusicOnOff(bool state) {
  engine::Log::Error(std::string("ChangeBackgroundMusicOnOff ") + (state ? "True" : "False"));
  // Restoring after voice chat gives back the player's own choice: saved as muted, the music stays muted
  // (and a music source switched off stays off).
  if (auto* source = bgAudioSource.get()) source->SetMute(!state || Preferences::GetInt("CanPlayBG") != 1);
  if (auto* source = voicesAudioSource.get()) source->SetMute(!state);
  // Scaling starts from the recorded volume, so repeated calls do not add up: 0.5 drops to 0.1,
  // stays 0.1 on a second false, and returns to 0.5 on true.
  for (auto& entry : audioSourcesToMuteOnVoiceChat)
    if (auto* source = entry.audioSource.get()) source->SetVolume(state ? entry.initVolume : entry.initVolume * 0.2f);
}

}  // namespace zorvik
