#pragma once
// Audio sources and the listener. Sound goes out through SDL2_mixer (SDL's dummy driver when there is no
// device). Whether a source is playing is kept on the game's unscaled clock from the clip length, so
// timing is the same with or without a device and on the manual clock of tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "media/AudioClip.h"

namespace media {

// Opens the mixer once (falls back to the dummy driver). False when no audio at all is available; sources
// then keep their timing and stay silent.
bool InitAudio();
void ShutdownAudio();
bool AudioAvailable();
// Bumped each time the mixer opens, so hooks set on an earlier opening are known to be gone.
int AudioGeneration();
// The name of the SDL audio driver in use ("" when none).
std::string AudioDriverName();

class AudioListener {
 public:
  // Global volume 0..1 applied over every source.
  static void SetVolume(float volume);
  static float volume();
};

// Marks objects that belong to the program rather than the scene; scans of the scene skip them.
enum class HideFlags { None = 0, HideInHierarchy = 1, DontSave = 2, HideAndDontSave = 3 };

class AudioSource : public engine::Component {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;
  Component* CloneOnto(engine::GameObject& target) const override;

  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool playOnAwake = false;
  HideFlags hideFlags = HideFlags::None;

  float volume() const { return volume_; }
  void SetVolume(float v);
  bool mute() const { return mute_; }
  void SetMute(bool m);

  // Plays `clip` from the start (replacing what this source was playing). Ignored, with a warning, when the
  // source is disabled or its object inactive.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Overlays `c` once, scaled by `volumeScale`; does not touch `clip` or the current playback.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);

  bool isPlaying() const;
  // Seconds into the clip of the current playback.
  float time() const;
  // One-shots still sounding on this source.
  int oneShotCount() const;

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Applies volume, mute and listener volume to the mixer channels this source uses.
  void RefreshChannelVolumes();

 private:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    int channel = -1;
    double startedAt = 0;  // unscaled time
    float scale = 1.0f;
  };
  double Now() const;
  void StartChannel(Voice& v, bool looping);
  void HaltVoice(Voice& v);
  void PruneOneShots() const;

  float volume_ = 1.0f;
  bool mute_ = false;
  bool playing_ = false;
  bool paused_ = false;
  double pausedAt_ = 0;
  Voice main_;
  mutable std::vector<Voice> oneShots_;
};

}  // namespace media
