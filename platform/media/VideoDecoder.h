#pragma once
// Video demuxing and decoding for VideoPlayer (internal). The decoding itself is done by FFmpeg in a module
// loaded at the first Open, so a game that shows no video never loads it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/Texture.h"
#include "media/VideoBackend.h"

namespace media {

class VideoDecoder {
 public:
  VideoDecoder() = default;
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // False with `error` when the file cannot be read, or when the decoder module cannot be loaded.
  bool Open(const std::string& url, std::string& error);
  // Decodes up to the last frame due at `seconds` and writes it into `target`. False on a decode failure.
  bool AdvanceTo(double seconds, Texture2D& target, std::string& error);
  bool SeekToStart(std::string& error);
  // No more frames to show and `seconds` is past the last one.
  bool Finished(double seconds) const;

  double length() const { return backend_ ? backend_->length() : 0; }
  int width() const { return backend_ ? backend_->width() : 0; }
  int height() const { return backend_ ? backend_->height() : 0; }
  bool hasAudio() const { return backend_ && backend_->hasAudio(); }

  // Audio of the video as 16-bit stereo at `rate` Hz, drained by the caller (the mixer's music hook).
  void SetAudioOutput(int rate);
  std::vector<std::int16_t> TakeAudio();

 private:
  std::unique_ptr<VideoBackend> backend_;
  VideoFrame frame_;
  int pendingRate_ = 0;
};

}  // namespace media
