#pragma once
// The seam between the video player and its decoder, which lives in a module of its own (FFmpeg and the
// codecs it pulls in are loaded at the first video, not at every start). Internal to media/.
#include <cstdint>
#include <string>
#include <vector>

namespace media {

// One decoded picture as RGBA rows, top-down.
struct VideoFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  virtual bool Open(const std::string& url, std::string& error) = 0;
  // Decodes up to the last frame due at `seconds`; `*shown` tells whether `frame` got a new picture.
  virtual bool AdvanceTo(double seconds, VideoFrame& frame, bool* shown, std::string& error) = 0;
  virtual bool SeekToStart(std::string& error) = 0;
  virtual bool Finished(double seconds) const = 0;
  virtual double length() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool hasAudio() const = 0;
  virtual void SetAudioOutput(int rate) = 0;
  virtual std::vector<std::int16_t> TakeAudio() = 0;
};

// The module's one entry point: a new decoder (owned by the caller).
using CreateVideoBackendFn = VideoBackend* (*)();
inline constexpr const char* kCreateVideoBackendSymbol = "zorvik_create_video_backend";

}  // namespace media
