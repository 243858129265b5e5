/*
 * Declares the scene component, reached through the static Instance, that keeps the clips, audio
 * sources and button sprites together. Callers name a sound by its SoundTrack value, and ClipOf
 * takes the same value to yield the clip. Sources to be lowered sit in a list, each beside a
 * volume of its own.
 */
#pragma once
// Background music, the short sound effects, the two saved music switches, and the lowering of the game's
// sounds while the voice chat is in use.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "media/Audio.h"
#include "media/AudioClip.h"
#include "media/Texture.h"
#include "ui/Graphic.h"

namespace zorvik {

class SFXManager : public engine::Component {
 public:
  // The numbers are written out, so moving a line does not change a track's value; a new track
  // needs a number not yet taken.
  enum class SoundTrack : int {
    QuizBG = 0,
    BonusGameBG = 1,
    RegistrationBtn = 2,
    ImageScan = 3,
    CorrectAns = 4,
    WrongAns = 5,
    Multiplier = 6,
    DefaultBtn = 7,
  };

  class AudioSourcesToMuteOnVoiceChat {
   public:
    // This is the one way to build an entry from parts: with no default constructor the list
    // cannot be grown by resize(), and initVolume holds what the caller passes.
    AudioSourcesToMuteOnVoiceChat(engine::Ref<media::AudioSource> source, float volume)
        : audioSource(std::move(source)), initVolume(volume) {}
    engine::Ref<media::AudioSource> audioSource;
    float initVolume = 1.0f;
  };

  static engine::Ref<SFXManager> Instance;

  std::shared_ptr<media::AudioClip> quizbgSFX, bonusbgSFX, scanSFX, wrongAnsSFX, multiplierSFX, correctAnsSFX,
      defaultBtnSFX, registerBtnSFX;
  engine::Ref<media::AudioSource> bgAudioSource;
  engine::Ref<media::AudioSource> voicesAudioSource;
  engine::Ref<media::AudioSource> btnsAudioSource;
  std::vector<AudioSourcesToMuteOnVoiceChat> audioSourcesToMuteOnVoiceChat;
  engine::Ref<ui::Image> bgMusicChangeBtn_Ingame, bgMusicChangeBtn_Registratn;
  std::shared_ptr<media::Sprite> musicOnSprite, musicOffSprite;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void PlayOneShotSound(SoundTrack _oneShotSoundType, bool isBGSFX);
  void PlayBGSFX(SoundTrack _soundType);
  void StopAudio();
  void ChangeBGPlayStatus();
  void BgMusicAudioSourceActivationBtn();
  void ActivateMusicBtn(bool val);
  void ChangeBackgroundMusicOnOff(bool state);
  void CheckVolumeStatusInStart();
  void FindAllAudioSources();

 private:
  // The shared pointer keeps the clip alive for as long as the caller holds it.
  std::shared_ptr<media::AudioClip> ClipOf(SoundTrack track) const;
  // The saved music switch (BgMusicAudioSourceActive; on when never pressed).
  static bool MusicSwitchOn();
  void ApplyMusicSwitch(bool on);
  engine::EventHandlerId voiceChatHandler_ = 0;
};

}  // namespace zorvik
