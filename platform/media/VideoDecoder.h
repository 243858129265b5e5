#pragma once
// FFmpeg demuxing and decoding for VideoPlayer (internal).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/Texture.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace media {

class VideoDecoder {
 public:
  VideoDecoder() = default;
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  bool Open(const std::string& url, std::string& error);
  // Decodes up to the last frame due at `seconds` and writes it into `target`. False on a decode failure.
  bool AdvanceTo(double seconds, Texture2D& target, std::string& error);
  bool SeekToStart(std::string& error);
  // No more frames to show and `seconds` is past the last one.
  bool Finished(double seconds) const;

  double length() const { return length_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool hasAudio() const { return audioStream_ >= 0; }

  // Audio of the video as 16-bit stereo at `rate` Hz, drained by the caller (the mixer's music hook).
  void SetAudioOutput(int rate) { outRate_ = rate; }
  std::vector<std::int16_t> TakeAudio();

 private:
  bool ReadPacket(std::string& error);  // false at end of input or on error (error set then)
  bool ReceiveVideoFrame(std::string& error);
  void DecodeAudio(AVPacket* pkt);
  void ConvertFrame(Texture2D& target);
  double FrameSeconds(const AVFrame* f) const;

  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVFrame* frame_ = nullptr;     // the next frame, decoded but not yet due
  AVFrame* scratch_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  int width_ = 0, height_ = 0;
  double length_ = 0;
  double frameDuration_ = 0.04;
  double lastShown_ = -1;
  bool havePending_ = false;
  bool inputEnded_ = false;
  bool decoderDrained_ = false;
  int outRate_ = 0;
  std::vector<std::int16_t> audioOut_;
  double resamplePos_ = 0;
  std::chrono::steady_clock::time_point deadline_{};

  static int Interrupt(void* self);
};

}  // namespace media
