/*
 * Plays clips through SDL2_mixer but judges progress from the game clock, so the mixer only makes
 * sound. Starting a sound stamps its time, asks StartChannel for a channel, then pushes the
 * combined volume to it. Ownership is held on two sides, the shared channel map and the channel
 * number in a source's voice, so taking or halting a channel has to update both.
 */
#include "media/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace media {
namespace {

struct MixerState {
  // Set by the first attempt, successful or not, so a failed opening is not repeated until
  // ShutdownAudio resets it.
  bool tried = false;
  bool open = false;
  bool ownsAudioSubsystem = false;
  std::string driver;
  float listenerVolume = 1.0f;
  int generation = 0;
  std::map<int, AudioSource*> channelOwner;  // channel -> source using it
};

MixerState& Mixer() {
  static MixerState& m = *new MixerState;  // outlives every AudioSource, even one freed during exit()
  return m;
}

void ReleaseChunk(void* chunk) {
  if (Mixer().open) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
}

// Decodes on first use and keeps the chunk in the clip, so later plays and other sources share it.
// Null tells the caller to stay silent: no clip, no mixer, or undecodable bytes.
Mix_Chunk* ChunkOf(const std::shared_ptr<AudioClip>& clip) {
  if (!clip || !InitAudio()) return nullptr;
  if (auto* c = static_cast<Mix_Chunk*>(clip->mixerChunk())) return c;
  if (clip->mixerDecodeFailed) return nullptr;
  const auto& bytes = clip->encoded();
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!chunk) {
    // Remembered so a bad clip costs one decode and one warning, not one per play.
    clip->mixerDecodeFailed = true;
    engine::Log::Warning("Cannot decode clip " + clip->name + ": " + Mix_GetError());
    return nullptr;
  }
  clip->setMixerChunk(chunk, &ReleaseChunk);
  return chunk;
}

int MixVolume(float v) { return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }

}  // namespace

bool InitAudio() {
  MixerState& m = Mixer();
  if (m.tried) return m.open;
  m.tried = true;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      // No sound device: the dummy driver keeps the same code path running.
      SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Warning(std::string("No audio: ") + SDL_GetError());
        return false;
      }
    }
    // ShutdownAudio stops the subsystem only if it was started here; one the program already had
    // running stays up.
    m.ownsAudioSubsystem = true;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    const std::string why = Mix_GetError();
    // The driver started but its device would not open, so audio restarts on the dummy driver for
    // a second try.
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      engine::Log::Warning("No audio: " + why);
      return false;
    }
  }
  Mix_AllocateChannels(32);
  m.open = true;
  ++m.generation;
  if (const char* d = SDL_GetCurrentAudioDriver()) m.driver = d;
  return true;
}

void ShutdownAudio() {
  MixerState& m = Mixer();
  if (m.open) {
    Mix_HaltChannel(-1);
    m.channelOwner.clear();
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (m.ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The counter outlives the reset; starting again from 0 would let a later opening repeat an old
  // number. Everything else returns to its default, listener volume included.
  const int generation = m.generation;
  m = MixerState{};
  m.generation = generation;
}

bool AudioAvailable() { return Mixer().open; }
int AudioGeneration() { return Mixer().generation; }
std::string AudioDriverName() { return Mixer().driver; }

void AudioListener::SetVolume(float volume) {
  Mixer().listenerVolume = std::clamp(volume, 0.0f, 1.0f);
  std::vector<AudioSource*> owners;
  for (auto& [ch, src] : Mixer().channelOwner)
    if (std::find(owners.begin(), owners.end(), src) == owners.end()) owners.push_back(src);
  for (AudioSource* s : owners) s->RefreshChannelVolumes();
}

float AudioListener::volume() { return Mixer().listenerVolume; }

// Copies settings but no playback: the channels stay with the original, and the copy starts
// stopped with no voices.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      hideFlags(other.hideFlags),
      volume_(other.volume_),
      mute_(other.mute_) {}

AudioSource::~AudioSource() {
  // Entries naming this source must go before it does, or SetVolume and StartChannel would follow
  // a dangling pointer.
  auto& owners = Mixer().channelOwner;
  for (auto it = owners.begin(); it != owners.end();) {
    if (it->second == this) {
      if (Mixer().open) Mix_HaltChannel(it->first);
      it = owners.erase(it);
    } else {
      ++it;
    }
  }
}

engine::Component* AudioSource::CloneOnto(engine::GameObject& target) const {
  return target.AddComponent<AudioSource>(*this);
}

double AudioSource::Now() const { return engine::Time::unscaledTimeAsDouble(); }

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  RefreshChannelVolumes();
}

void AudioSource::SetMute(bool m) {
  mute_ = m;
  RefreshChannelVolumes();
}

void AudioSource::RefreshChannelVolumes() {
  if (!Mixer().open) return;
  // Mute replaces the level without losing volume_. With volume 0.5, listener 0.5 and a one-shot
  // scale of 0.5 the product is 0.125, which is 16 of the mixer's 128 steps.
  const float base = mute_ ? 0.0f : volume_ * Mixer().listenerVolume;
  if (main_.channel >= 0) Mix_Volume(main_.channel, MixVolume(base));
  for (auto& v : oneShots_)
    if (v.channel >= 0) Mix_Volume(v.channel, MixVolume(base * v.scale));
}

// Leaves the voice at channel -1 when it cannot be heard. Callers must refresh volumes afterwards,
// because a mixer channel keeps the level its previous user set.
void AudioSource::StartChannel(Voice& v, bool looping) {
  v.channel = -1;
  Mix_Chunk* chunk = ChunkOf(v.clip);
  if (!chunk) return;
  const int ch = Mix_PlayChannel(-1, chunk, looping ? -1 : 0);
  if (ch < 0) return;  // all channels busy: timing still runs, this one is just not heard
  // A channel taken over from another source is no longer that source's.
  auto& owners = Mixer().channelOwner;
  if (auto it = owners.find(ch); it != owners.end() && it->second != this) {
    AudioSource* prev = it->second;
    if (prev->main_.channel == ch) prev->main_.channel = -1;
    for (auto& o : prev->oneShots_)
      if (o.channel == ch) o.channel = -1;
  }
  owners[ch] = this;
  v.channel = ch;
}

void AudioSource::HaltVoice(Voice& v) {
  if (v.channel >= 0 && Mixer().open) {
    auto& owners = Mixer().channelOwner;
    // The number alone proves nothing, since the channel may have passed to another source; only
    // the current owner may halt it.
    if (auto it = owners.find(v.channel); it != owners.end() && it->second == this) {
      Mix_HaltChannel(v.channel);
      owners.erase(it);
    }
  }
  v.channel = -1;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    engine::Log::Warning("Can not play a disabled audio source");
    return;
  }
  HaltVoice(main_);
  main_.clip = clip;
  main_.startedAt = Now();
  playing_ = clip != nullptr;
  paused_ = false;
  if (playing_) StartChannel(main_, loop);
  RefreshChannelVolumes();
}

void AudioSource::Stop() {
  HaltVoice(main_);
  playing_ = false;
  paused_ = false;
}

void AudioSource::Pause() {
  // A second Pause stops here, which preserves the first pausedAt_. One-shots are not paused.
  if (!isPlaying()) return;
  paused_ = true;
  pausedAt_ = Now();
  if (main_.channel >= 0 && Mixer().open) Mix_Pause(main_.channel);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  // Moves the start forward by the length of the pause: started at 10, paused at 12, resumed at 20
  // gives 18, so time() continues from 2.
  main_.startedAt += Now() - pausedAt_;
  if (main_.channel >= 0 && Mixer().open) Mix_Resume(main_.channel);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c) return;
  if (!isActiveAndEnabled()) {
    engine::Log::Warning("Can not play a disabled audio source");
    return;
  }
  PruneOneShots();
  Voice v{c, -1, Now(), std::clamp(volumeScale, 0.0f, 1.0f)};
  StartChannel(v, false);
  oneShots_.push_back(v);
  RefreshChannelVolumes();
}

float AudioSource::time() const {
  if (!playing_ || !main_.clip) return 0.0f;
  const double now = paused_ ? pausedAt_ : Now();
  double t = now - main_.startedAt;
  const double len = main_.clip->length();
  // Ten seconds into a 4 s clip, a loop reports 2, while a single playback is held at 4 by the
  // clamp below.
  if (loop && len > 0) t = std::fmod(t, len);
  return static_cast<float>(std::clamp(t, 0.0, len));
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !main_.clip || paused_) return false;
  if (loop) return true;
  return Now() - main_.startedAt < main_.clip->length();
}

// Expiry follows the clock, so voices that never got a channel are dropped too. It is const so
// that oneShotCount can call it, hence the mutable list and the cast for HaltVoice.
void AudioSource::PruneOneShots() const {
  const double now = Now();
  auto* self = const_cast<AudioSource*>(this);
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                 [&](Voice& v) {
                                   if (now - v.startedAt < v.clip->length()) return false;
                                   self->HaltVoice(v);
                                   return true;
                                 }),
                  oneShots_.end());
}

int AudioSource::oneShotCount() const {
  PruneOneShots();
  return static_cast<int>(oneShots_.size());
}

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
  for (auto& v : oneShots_) HaltVoice(v);
  oneShots_.clear();
}

// Repeating the work after an earlier OnDisable does nothing: the channel is already -1 and the
// list empty.
void AudioSource::OnDestroy() { OnDisable(); }

}  // namespace media
