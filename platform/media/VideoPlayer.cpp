/*
 * Plays video by moving a clock with game time and having the decoder bring one lasting texture up
 * to that time. Update also takes the decoded sound and queues it in a process-wide VideoSound,
 * which FillMusic empties when the mixer asks for samples. PushSound makes the pushing player the
 * owner of that queue, and ReleaseSound does nothing for the others. Open, Rewind and Update
 * report errors through Fail, which leaves the player closed.
 */
#include "media/VideoPlayer.h"

#include <SDL.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "media/Audio.h"
#include "media/LazyLibs.h"
#include "media/VideoDecoder.h"

namespace media {
namespace {

// The sound of the playing video goes through the mixer's music hook (one video is heard at a time: the
// last one that played unmuted).
struct VideoSound {
  std::mutex mutex;
  std::deque<std::int16_t> samples;
  const VideoPlayer* owner = nullptr;
  int hookedGeneration = 0;  // the mixer opening the hook was set on
};

VideoSound& Sound() {
  static VideoSound s;
  return s;
}

// Called by the mixer for `len` bytes: 4096 bytes means 2048 samples, or 1024 stereo pairs. What
// the queue cannot fill is zeroed, giving silence.
void FillMusic(void*, Uint8* stream, int len) {
  auto& s = Sound();
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const int n = len / 2;
  std::lock_guard lock(s.mutex);
  int i = 0;
  for (; i < n && !s.samples.empty(); ++i) {
    out[i] = s.samples.front();
    s.samples.pop_front();
  }
  if (i < n) std::memset(out + i, 0, static_cast<std::size_t>(n - i) * 2);
}

int MixerRate() {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (!InitAudio() || !detail::Mixer()->QuerySpec(&rate, &format, &channels)) return 0;  // the device opens at first use
  // The hook writes 16-bit stereo.
  return (format == AUDIO_S16SYS && channels == 2) ? rate : 0;
}

void ReleaseSound(const VideoPlayer* p) {
  auto& s = Sound();
  std::lock_guard lock(s.mutex);
  if (s.owner == p) {
    s.owner = nullptr;
    s.samples.clear();
  }
}

void PushSound(const VideoPlayer* p, std::vector<std::int16_t> pcm) {
  auto& s = Sound();
  if (pcm.empty()) return;
  // The hook is set again after the mixer has been reopened. This stays outside the lock:
  // HookMusic waits for the audio lock, which the mixer holds while FillMusic waits for the mutex,
  // so the two could deadlock.
  if (s.hookedGeneration != AudioGeneration() && AudioAvailable()) {
    detail::Mixer()->HookMusic(&FillMusic, nullptr);
    s.hookedGeneration = AudioGeneration();
  }
  std::lock_guard lock(s.mutex);
  if (s.owner != p) {
    s.owner = p;
    s.samples.clear();
  }
  s.samples.insert(s.samples.end(), pcm.begin(), pcm.end());
  // 88200 samples last one second at 44100 Hz and about 0.92 at 48000. The count is even, so whole
  // stereo pairs are dropped and left and right stay in place.
  constexpr std::size_t kMax = 44100 * 2;  // about a second; older sound is dropped rather than lagging
  while (s.samples.size() > kMax) s.samples.pop_front();
}

bool IsAddress(const std::string& s) { return s.find("://") != std::string::npos; }

}  // namespace

VideoPlayer::VideoPlayer() : texture_(std::make_shared<Texture2D>(2, 2)) { texture_->name = "VideoTexture"; }

VideoPlayer::~VideoPlayer() { ReleaseSound(this); }

void VideoPlayer::Fail(const std::string& why) {
  error_ = why;
  // A broken video shows black, neither the last frame of the one before nor what lies behind the view.
  std::vector<std::uint8_t> black(2 * 2 * 4, 0);
  // Alpha bytes sit at 3, 7, 11 and 15; left at 0, the picture would be transparent.
  for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  texture_->Reinitialize(2, 2, std::move(black));
  engine::Log::Error("Video " + source_ + ": " + why);
  decoder_.reset();
  playing_ = false;
  ReleaseSound(this);
  // Called last, so the handler finds the player already closed and silent.
  if (onError) onError(*this, why);
}

bool VideoPlayer::Open(const std::string& source, bool autoPlay) {
  Close();
  source_ = source;
  error_.clear();
  std::string url = source;
  if (IsAddress(source)) {
    const auto scheme = source.substr(0, source.find("://"));
    if (scheme != "http" && scheme != "https" && scheme != "file") {
      Fail("unsupported address");
      return false;
    }
  } else {
    std::filesystem::path p(source);
    if (p.is_relative()) p = std::filesystem::path(engine::Paths::PersistentDataPath()) / p;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) {
      Fail("file not found");
      return false;
    }
    // The prefix marks the path as a file for FFmpeg, so a colon in a name is not read as a
    // protocol.
    url = "file:" + p.string();
  }
  auto dec = std::make_unique<VideoDecoder>();
  std::string why;
  dec->SetAudioOutput(MixerRate());
  if (!dec->Open(url, why)) {
    Fail("cannot open: " + why);
    return false;
  }
  decoder_ = std::move(dec);
  clock_ = 0;
  finished_ = false;
  // Show the first frame at once, as a still until playback starts.
  if (!decoder_->AdvanceTo(0, *texture_, why)) {
    Fail("cannot decode: " + why);
    return false;
  }
  if (autoPlay) Play();
  return true;
}

void VideoPlayer::Close() {
  decoder_.reset();
  playing_ = false;
  finished_ = false;
  clock_ = 0;
  ReleaseSound(this);
}

bool VideoPlayer::isOpen() const { return decoder_ != nullptr; }
double VideoPlayer::length() const { return decoder_ ? decoder_->length() : 0.0; }
int VideoPlayer::width() const { return decoder_ ? decoder_->width() : 0; }
int VideoPlayer::height() const { return decoder_ ? decoder_->height() : 0; }
bool VideoPlayer::hasAudio() const { return decoder_ && decoder_->hasAudio(); }

void VideoPlayer::Play() {
  if (!decoder_) {
    // Open calls Play again with the decoder in place, so this goes one level deep.
    if (!url.empty()) Open(url, true);
    return;
  }
  if (finished_) Rewind();
  finished_ = false;
  playing_ = true;
}

void VideoPlayer::Pause() { playing_ = false; }

void VideoPlayer::Rewind() {
  if (!decoder_) return;
  std::string why;
  playing_ = false;
  finished_ = false;
  clock_ = 0;
  ReleaseSound(this);
  if (!decoder_->SeekToStart(why) || !decoder_->AdvanceTo(0, *texture_, why)) Fail("cannot rewind: " + why);
}

void VideoPlayer::SetMute(bool m) {
  mute_ = m;
  if (m) ReleaseSound(this);
}

void VideoPlayer::Update() {
  if (!decoder_ || !playing_) return;
  clock_ += engine::Time::deltaTime();
  std::string why;
  if (!decoder_->AdvanceTo(clock_, *texture_, why)) {
    Fail("cannot decode: " + why);
    return;
  }
  // Taken even when muted, so unmuting does not play sound left over from before.
  auto pcm = decoder_->TakeAudio();
  if (!mute_) PushSound(this, std::move(pcm));
  if (decoder_->Finished(clock_)) {
    if (isLooping) {
      Rewind();
      // Rewind pauses, so playback is switched on again, unless it failed and Fail dropped the
      // decoder.
      playing_ = decoder_ != nullptr;
      return;
    }
    playing_ = false;
    finished_ = true;
    if (onFinished) onFinished(*this);
  }
}

// playing_ is kept, so the next Update carries on from the same clock.
void VideoPlayer::OnDisable() { ReleaseSound(this); }

void VideoPlayer::OnDestroy() { Close(); }

}  // namespace media
