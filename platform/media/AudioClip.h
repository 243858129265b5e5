#pragma once
// Sound clips: WAV (PCM) or Ogg Vorbis, kept encoded and checked on load; the mixer decodes them on first play.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace media {

enum class AudioFormat { Wav, OggVorbis };

struct AudioInfo {
  AudioFormat format = AudioFormat::Wav;
  int frequency = 0;
  int channels = 0;
  std::int64_t samples = 0;  // per channel
  double length() const { return frequency > 0 ? static_cast<double>(samples) / frequency : 0.0; }
};

// Reads the header (and, for WAV, checks the data is all there) by the magic bytes. False and a reason on
// anything that is not PCM WAV (8/16-bit, 1-2 channels, 8-48 kHz) or Ogg Vorbis with valid pages.
bool ProbeAudio(std::span<const std::uint8_t> bytes, AudioInfo& info, std::string* error = nullptr);

class AudioClip {
 public:
  // Null and a reason when the bytes are not a clip we can play.
  static std::shared_ptr<AudioClip> FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                              std::string* error = nullptr);
  static std::shared_ptr<AudioClip> LoadFile(const std::string& path, std::string* error = nullptr);
  // Raw 16-bit signed PCM, interleaved (generated tones, tests).
  static std::shared_ptr<AudioClip> FromPcm16(const std::vector<std::int16_t>& samples, int channels, int frequency,
                                              std::string name);
  AudioClip() = default;
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;
  ~AudioClip();

  std::string name;
  float length() const { return static_cast<float>(info_.length()); }
  int frequency() const { return info_.frequency; }
  int channels() const { return info_.channels; }
  std::int64_t samples() const { return info_.samples; }
  AudioFormat format() const { return info_.format; }
  const std::vector<std::uint8_t>& encoded() const { return bytes_; }

  // Mixer data, made by the audio system the first time the clip plays. Opaque here.
  void* mixerChunk() const { return chunk_; }
  void setMixerChunk(void* chunk, void (*release)(void*)) {
    chunk_ = chunk;
    release_ = release;
  }
  bool mixerDecodeFailed = false;

 private:
  std::vector<std::uint8_t> bytes_;
  AudioInfo info_;
  void* chunk_ = nullptr;
  void (*release_)(void*) = nullptr;
};

// A PCM WAV file image for the given samples (used by tests and tone generators).
std::vector<std::uint8_t> MakeWav16(const std::vector<std::int16_t>& samples, int channels, int frequency);

}  // namespace media
