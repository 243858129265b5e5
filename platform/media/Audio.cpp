/*
 * Plays clips through the mixer while the clock, not the mixer, decides what counts as playing.
 * The first voice that needs a chunk opens the device through InitAudio and decodes its clip, and
 * StartChannel then records which source holds the channel. Start times are kept even when no
 * channel was obtained, so a silent voice ends when an audible one would. Sources share one mixer
 * state, whose channel map lets a source detect that its channel has passed to another.
 */
#include "media/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <map>
#include <mutex>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SharedLibrary.h"
#include "engine/Time.h"
#include "media/LazyLibs.h"

namespace media {
namespace {

struct MixerState {
  // Set before the first attempt, so a failed opening is remembered and not repeated until
  // ShutdownAudio resets the state.
  bool tried = false;
  bool open = false;
  bool ownsAudioSubsystem = false;
  std::string driver;
  float listenerVolume = 1.0f;
  int generation = 0;
  // Holds plain pointers, so a source must take its entries out before it dies. A sound that runs
  // out by itself leaves its entry behind until the voice is halted or the channel is reused.
  std::map<int, AudioSource*> channelOwner;  // channel -> source using it
};

MixerState& Mixer() {
  static MixerState& m = *new MixerState;  // outlives every AudioSource, even one freed during exit()
  return m;
}

// The mixer's functions; only called once the device is open, so the library is there.
const detail::MixerLib& Mix() { return *detail::Mixer(); }

void ReleaseChunk(void* chunk) {
  // With the mixer closed this does nothing, so a clip may outlive the audio system.
  if (Mixer().open) Mix().FreeChunk(static_cast<Mix_Chunk*>(chunk));
}

// Returns the clip's cached chunk or decodes it on first use. Null means the voice runs silently:
// no clip, no audio, or a failed decode, which is flagged on the clip so the attempt and its
// warning happen once.
Mix_Chunk* ChunkOf(const std::shared_ptr<AudioClip>& clip) {
  if (!clip || !InitAudio()) return nullptr;
  if (auto* c = static_cast<Mix_Chunk*>(clip->mixerChunk())) return c;
  if (clip->mixerDecodeFailed) return nullptr;
  const auto& bytes = clip->encoded();
  // SDL reads the clip's bytes in place without copying them; the final 1 makes the loader close
  // the stream, on failure too.
  Mix_Chunk* chunk = Mix().LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!chunk) {
    clip->mixerDecodeFailed = true;
    engine::Log::Warning("Cannot decode clip " + clip->name + ": " + SDL_GetError());
    return nullptr;
  }
  clip->setMixerChunk(chunk, &ReleaseChunk);
  return chunk;
}

// Without a sound card the ALSA library writes each failed look-up straight to stderr (dozens while SDL
// looks for a device); they belong in the log. It is the instance SDL loads too (same name), opened here
// before SDL's ALSA driver opens a device. While the device opens they are gathered into one line.
struct AlsaMessages {
  std::mutex mutex;
  bool gathering = false;
  int count = 0;
  std::string first;
};

AlsaMessages& Alsa() {
  static AlsaMessages& a = *new AlsaMessages;  // the handler may run on SDL's audio thread during exit()
  return a;
}

void AlsaToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
  va_end(args);
  std::string message = std::string(file ? file : "?") + ":" + std::to_string(line) + " (" +
                        (function ? function : "?") + ") " + text;
  // ALSA reports errors as negative errno values, so -2 and 2 both give the text for errno 2.
  if (err != 0) message += std::string(": ") + std::strerror(err < 0 ? -err : err);
  auto& a = Alsa();
  {
    std::lock_guard lock(a.mutex);
    if (a.gathering) {
      // Only the first text is kept; later ones just raise the count.
      if (a.count++ == 0) a.first = std::move(message);
      return;
    }
  }
  engine::Log::Info("ALSA lib " + message);
}

void GatherAlsaMessages() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  static engine::SharedLibrary alsa("libasound.so.2");
  static bool routed = false;
  int (*setHandler)(Handler) = nullptr;
  // The handler is installed once and the library stays loaded in a static. When the library or
  // the symbol is absent, routed stays false and messages go where they went before.
  if (!routed && alsa.Bind(setHandler, "snd_lib_error_set_handler")) routed = setHandler(&AlsaToLog) == 0;
  std::lock_guard lock(Alsa().mutex);
  Alsa().gathering = true;
}

void LogGatheredAlsaMessages() {
  auto& a = Alsa();
  std::lock_guard lock(a.mutex);
  a.gathering = false;
  if (a.count == 0) return;
  // With 12 messages gathered, the line shows the first and "and 11 more".
  engine::Log::Info("ALSA lib " + a.first +
                    (a.count > 1 ? " (and " + std::to_string(a.count - 1) + " more while opening the sound device)"
                                 : std::string()));
  a.count = 0;
  a.first.clear();
}

// The real device when one opens, else SDL's dummy driver.
bool OpenDevice(const detail::MixerLib& mix, MixerState& m) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      // No sound device: the dummy driver keeps the same code path running.
      SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Warning(std::string("No audio: ") + SDL_GetError());
        return false;
      }
    }
    // Marks that this code started the subsystem, so shutdown does not stop one that someone else
    // had initialised.
    m.ownsAudioSubsystem = true;
  }
  mix.Init(MIX_INIT_OGG);
  if (mix.OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    // Copied at once, because the SDL calls below can overwrite the error text.
    const std::string why = SDL_GetError();
    engine::Log::Info("No sound device (" + why + "): sound goes to the dummy driver");
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0 || mix.OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      engine::Log::Warning("No audio: " + why);
      return false;
    }
  }
  return true;
}

// Maps 0..1 to the mixer's 0..128, rounding to nearest: 0.5 gives 64.
int MixVolume(float v) { return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }

}  // namespace

bool InitAudio() {
  MixerState& m = Mixer();
  if (m.tried) return m.open;
  m.tried = true;
  std::string missing;
  const detail::MixerLib* mix = detail::Mixer(&missing);
  if (!mix) {
    engine::Log::Warning("No audio: " + missing);
    return false;
  }
  GatherAlsaMessages();
  const bool open = OpenDevice(*mix, m);
  // Runs before the result is tested, so gathering ends after a failed opening as well.
  LogGatheredAlsaMessages();
  if (!open) return false;
  // The 32 channels are shared by the voices of all sources.
  mix->AllocateChannels(32);
  m.open = true;
  ++m.generation;
  if (const char* d = SDL_GetCurrentAudioDriver()) m.driver = d;
  return true;
}

void ShutdownAudio() {
  MixerState& m = Mixer();
  if (m.open) {
    Mix().HaltChannel(-1);
    m.channelOwner.clear();
    Mix().CloseAudio();
    Mix().Quit();
  }
  if (m.ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The counter survives the reset, so the next opening gets a new number; listener volume and the
  // tried flag return to their defaults.
  const int generation = m.generation;
  m = MixerState{};
  m.generation = generation;
}

bool AudioAvailable() { return Mixer().open; }
int AudioGeneration() { return Mixer().generation; }
std::string AudioDriverName() { return Mixer().driver; }

void AudioListener::SetVolume(float volume) {
  Mixer().listenerVolume = std::clamp(volume, 0.0f, 1.0f);
  // A source can own several channels, and one refresh covers all its voices, so each is listed
  // once.
  std::vector<AudioSource*> owners;
  for (auto& [ch, src] : Mixer().channelOwner)
    if (std::find(owners.begin(), owners.end(), src) == owners.end()) owners.push_back(src);
  for (AudioSource* s : owners) s->RefreshChannelVolumes();
}

float AudioListener::volume() { return Mixer().listenerVolume; }

// Copies settings but no playback: the new source starts with no voices and not playing.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      hideFlags(other.hideFlags),
      volume_(other.volume_),
      mute_(other.mute_) {}

AudioSource::~AudioSource() {
  auto& owners = Mixer().channelOwner;
  for (auto it = owners.begin(); it != owners.end();) {
    if (it->second == this) {
      if (Mixer().open) Mix().HaltChannel(it->first);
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
  // Mute leaves volume_ untouched, so unmuting brings the old level back.
  const float base = mute_ ? 0.0f : volume_ * Mixer().listenerVolume;
  if (main_.channel >= 0) Mix().Volume(main_.channel, MixVolume(base));
  for (auto& v : oneShots_)
    if (v.channel >= 0) Mix().Volume(v.channel, MixVolume(base * v.scale));
}

void AudioSource::StartChannel(Voice& v, bool looping) {
  v.channel = -1;
  Mix_Chunk* chunk = ChunkOf(v.clip);
  if (!chunk) return;
  // Takes the first free channel; -1 loops endlessly, 0 plays once, and the last -1 sets no time
  // limit.
  const int ch = Mix().PlayChannelTimed(-1, chunk, looping ? -1 : 0, -1);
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
    // Halts only a channel this source still owns; otherwise it would cut off another source's
    // sound.
    if (auto it = owners.find(v.channel); it != owners.end() && it->second == this) {
      Mix().HaltChannel(v.channel);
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
  // The voice keeps its own reference, so assigning another clip later does not disturb this
  // playback.
  main_.clip = clip;
  main_.startedAt = Now();
  playing_ = clip != nullptr;
  paused_ = false;
  if (playing_) StartChannel(main_, loop);
  // Needed after starting, since a mixer channel keeps the volume its previous user set.
  RefreshChannelVolumes();
}

void AudioSource::Stop() {
  HaltVoice(main_);
  playing_ = false;
  paused_ = false;
}

void AudioSource::Pause() {
  // Also returns when already paused, which keeps the first pausedAt_. One-shots are not paused.
  if (!isPlaying()) return;
  paused_ = true;
  pausedAt_ = Now();
  if (main_.channel >= 0 && Mixer().open) Mix().Pause(main_.channel);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  // Moves the start by the length of the pause: started at 10, paused at 12, resumed at 15 gives
  // 13, so time() still reads 2.
  main_.startedAt += Now() - pausedAt_;
  if (main_.channel >= 0 && Mixer().open) Mix().Resume(main_.channel);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c) return;
  if (!isActiveAndEnabled()) {
    engine::Log::Warning("Can not play a disabled audio source");
    return;
  }
  // Drops expired voices first, which keeps the list short and gives their channels back.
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
  // A looping 3-second clip reads 1.5 after 7.5 seconds; without loop the result stops at the clip
  // length.
  if (loop && len > 0) t = std::fmod(t, len);
  return static_cast<float>(std::clamp(t, 0.0, len));
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !main_.clip || paused_) return false;
  if (loop) return true;
  // playing_ stays true after a clip runs out; this comparison is what ends it.
  return Now() - main_.startedAt < main_.clip->length();
}

void AudioSource::PruneOneShots() const {
  const double now = Now();
  // Lets const queries such as oneShotCount release channels, as HaltVoice is not const.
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
  // Also clears the paused state, so a later UnPause does nothing.
  Stop();
  for (auto& v : oneShots_) HaltVoice(v);
  oneShots_.clear();
}

void AudioSource::OnDestroy() { OnDisable(); }

}  // namespace media
