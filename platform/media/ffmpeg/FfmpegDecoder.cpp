// The FFmpeg decoder behind media::VideoDecoder, built as a module of its own so that FFmpeg and every
// codec library it pulls in are loaded at the first video instead of at each start of the game.
#include "media/VideoBackend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "media/ImageCodec.h"

namespace media {

// Pulls frames out of FFmpeg on demand. AdvanceTo asks ReceiveVideoFrame for the next picture,
// which calls ReadPacket when the codec needs more input; audio packets met on the way are decoded
// into audioOut_ for TakeAudio. A frame that is not due yet waits in frame_, and the latest due
// one goes through scratch_ to ConvertFrame. Open must succeed before AdvanceTo or SeekToStart,
// which use fmt_ and video_ unchecked.
class FfmpegDecoder final : public VideoBackend {
 public:
  ~FfmpegDecoder() override;
  bool Open(const std::string& url, std::string& error) override;
  bool AdvanceTo(double seconds, VideoFrame& target, bool* shown, std::string& error) override;
  bool SeekToStart(std::string& error) override;
  bool Finished(double seconds) const override;
  double length() const override { return length_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool hasAudio() const override { return audioStream_ >= 0; }
  void SetAudioOutput(int rate) override { outRate_ = rate; }
  std::vector<std::int16_t> TakeAudio() override;

 private:
  bool ReadPacket(std::string& error);  // false at end of input or on error (error set then)
  bool ReceiveVideoFrame(std::string& error);
  void DecodeAudio(AVPacket* pkt);
  void ConvertFrame(VideoFrame& target);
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
  // Time of the last due frame; negative means none since opening or seeking, which lets the next
  // frame show whatever its time.
  double lastShown_ = -1;
  bool havePending_ = false;
  // Set once the input is used up and the codec has been told to flush; decoderDrained_ follows
  // when its last frame is out.
  bool inputEnded_ = false;
  bool decoderDrained_ = false;
  int outRate_ = 0;
  std::vector<std::int16_t> audioOut_;
  // Where the next output sample falls in the coming audio frame, in source samples, so the step
  // runs on evenly across frames.
  double resamplePos_ = 0;
  std::chrono::steady_clock::time_point deadline_{};

  static int Interrupt(void* self);
};

namespace {

constexpr auto kOpenBudget = std::chrono::seconds(15);
constexpr auto kReadBudget = std::chrono::seconds(10);
constexpr std::size_t kMaxBufferedAudio = 44100 * 2 * 4;  // samples; a few seconds of stereo

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

float SampleAt(const AVFrame* f, int channel, int index) {
  const auto fmt = static_cast<AVSampleFormat>(f->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int channels = f->ch_layout.nb_channels;
  const std::uint8_t* base = planar ? f->extended_data[channel] : f->extended_data[0];
  // Planar sound has one array per channel; packed sound interleaves them, so in stereo sample 5
  // of channel 1 is at 5 * 2 + 1 = 11.
  const int i = planar ? index : index * channels + channel;
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8:
      return (static_cast<float>(base[i]) - 128.0f) / 128.0f;
    case AV_SAMPLE_FMT_S16:
      return static_cast<float>(reinterpret_cast<const std::int16_t*>(base)[i]) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
      return static_cast<float>(reinterpret_cast<const std::int32_t*>(base)[i]) / 2147483648.0f;
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float*>(base)[i];
    case AV_SAMPLE_FMT_DBL:
      return static_cast<float>(reinterpret_cast<const double*>(base)[i]);
    default:
      return 0.0f;
  }
}

}  // namespace

// FFmpeg polls this during blocking input and gives up when it returns 1, so a stalled connection
// is dropped once deadline_ has passed.
int FfmpegDecoder::Interrupt(void* self) {
  auto* d = static_cast<FfmpegDecoder*>(self);
  return std::chrono::steady_clock::now() > d->deadline_ ? 1 : 0;
}

// Each free call accepts null, so a decoder whose Open stopped halfway is cleaned up here as well.
FfmpegDecoder::~FfmpegDecoder() {
  sws_freeContext(sws_);
  av_frame_free(&frame_);
  av_frame_free(&scratch_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_close_input(&fmt_);
}

bool FfmpegDecoder::Open(const std::string& url, std::string& error) {
  static std::once_flag net;
  std::call_once(net, [] { avformat_network_init(); });
  fmt_ = avformat_alloc_context();
  if (!fmt_) {
    error = "out of memory";
    return false;
  }
  fmt_->interrupt_callback.callback = &FfmpegDecoder::Interrupt;
  fmt_->interrupt_callback.opaque = this;
  deadline_ = std::chrono::steady_clock::now() + kOpenBudget;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "rw_timeout", "10000000", 0);
  av_dict_set(&opts, "protocol_whitelist", "file,http,https,tcp,tls,crypto", 0);
  int r = avformat_open_input(&fmt_, url.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (r < 0) {
    error = AvError(r);
    return false;  // fmt_ is freed and nulled by the failed open
  }
  if ((r = avformat_find_stream_info(fmt_, nullptr)) < 0) {
    error = AvError(r);
    return false;
  }
  const AVCodec* vcodec = nullptr;
  videoStream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &vcodec, 0);
  if (videoStream_ < 0 || !vcodec) {
    error = "no video stream";
    return false;
  }
  AVStream* vs = fmt_->streams[videoStream_];
  video_ = avcodec_alloc_context3(vcodec);
  if (!video_ || avcodec_parameters_to_context(video_, vs->codecpar) < 0 || (r = avcodec_open2(video_, vcodec, nullptr)) < 0) {
    error = "cannot open the video decoder";
    return false;
  }
  width_ = video_->width;
  height_ = video_->height;
  if (width_ <= 0 || height_ <= 0 || width_ > kMaxImageSide || height_ > kMaxImageSide) {
    error = "video size out of range";
    return false;
  }
  const AVRational rate = av_guess_frame_rate(fmt_, vs, nullptr);
  // The duration is the inverse of the rate: 25/1 gives 0.04 s. With no known rate the default
  // stays.
  if (rate.num > 0 && rate.den > 0) frameDuration_ = av_q2d(av_inv_q(rate));
  // The container's duration is in microseconds, so 12500000 gives 12.5 s; if it is missing the
  // stream's own is used, and with neither length_ stays 0.
  if (fmt_->duration > 0)
    length_ = static_cast<double>(fmt_->duration) / AV_TIME_BASE;
  else if (vs->duration > 0)
    length_ = static_cast<double>(vs->duration) * av_q2d(vs->time_base);

  const AVCodec* acodec = nullptr;
  audioStream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, &acodec, 0);
  if (audioStream_ >= 0 && acodec) {
    audio_ = avcodec_alloc_context3(acodec);
    if (!audio_ || avcodec_parameters_to_context(audio_, fmt_->streams[audioStream_]->codecpar) < 0 ||
        avcodec_open2(audio_, acodec, nullptr) < 0) {
      avcodec_free_context(&audio_);
      audioStream_ = -1;  // the picture still plays
    }
  } else {
    audioStream_ = -1;
  }

  frame_ = av_frame_alloc();
  scratch_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  sws_ = sws_getContext(width_, height_, video_->pix_fmt, width_, height_, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                        nullptr, nullptr);
  if (!frame_ || !scratch_ || !packet_ || !sws_) {
    error = "cannot set up video conversion";
    return false;
  }
  return true;
}

// Seconds since the start of the stream: with a time base of 1/90000, a start of 90000 and a
// timestamp of 93600 give 3600 / 90000 = 0.04. A frame without a timestamp is placed one frame
// duration after the last one, or at 0 when it is the first.
double FfmpegDecoder::FrameSeconds(const AVFrame* f) const {
  const AVStream* s = fmt_->streams[videoStream_];
  const std::int64_t ts = f->best_effort_timestamp;
  if (ts == AV_NOPTS_VALUE) return lastShown_ < 0 ? 0.0 : lastShown_ + frameDuration_;
  const std::int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
  return static_cast<double>(ts - start) * av_q2d(s->time_base);
}

// Reads until one video packet has reached the codec, decoding audio packets on the way. At the
// end of input it returns false and leaves `error` as it was, so callers tell the end from a
// failure by an empty text; `error` must therefore come in empty.
bool FfmpegDecoder::ReadPacket(std::string& error) {
  deadline_ = std::chrono::steady_clock::now() + kReadBudget;
  for (;;) {
    const int r = av_read_frame(fmt_, packet_);
    if (r == AVERROR_EOF) return false;
    if (r < 0) {
      error = AvError(r);
      return false;
    }
    if (packet_->stream_index == videoStream_) {
      const int s = avcodec_send_packet(video_, packet_);
      av_packet_unref(packet_);
      if (s == AVERROR_INVALIDDATA) continue;  // one damaged packet; the next key frame recovers
      if (s < 0) {
        error = AvError(s);
        return false;
      }
      return true;
    }
    if (packet_->stream_index == audioStream_) DecodeAudio(packet_);
    av_packet_unref(packet_);
  }
}

// Takes a frame from the codec before feeding it: only EAGAIN leads to another ReadPacket, so the
// codec has room for the packet. A null packet at the end of input starts the flush, after which
// the codec gives its held frames and then AVERROR_EOF.
bool FfmpegDecoder::ReceiveVideoFrame(std::string& error) {
  for (;;) {
    const int r = avcodec_receive_frame(video_, frame_);
    if (r == 0) {
      havePending_ = true;
      return true;
    }
    if (r == AVERROR_EOF) {
      decoderDrained_ = true;
      return false;
    }
    if (r != AVERROR(EAGAIN)) {
      error = AvError(r);
      return false;
    }
    if (inputEnded_) {  // flushed already and still asking: nothing more will come
      decoderDrained_ = true;
      return false;
    }
    if (!ReadPacket(error)) {
      if (!error.empty()) return false;
      inputEnded_ = true;
      avcodec_send_packet(video_, nullptr);  // drain the frames the decoder still holds
    }
  }
}

// Decodes each frame up to `seconds` but converts just the last. With 25 frames a second and 0
// already shown, a call at 0.1 passes 0.04 and 0.08 through scratch_, leaves 0.12 pending in
// frame_ and converts 0.08.
bool FfmpegDecoder::AdvanceTo(double seconds, VideoFrame& target, bool* shown, std::string& error) {
  *shown = false;
  bool haveDue = false;
  for (;;) {
    if (!havePending_ && !ReceiveVideoFrame(error)) {
      if (!error.empty()) return false;
      break;
    }
    const double pts = FrameSeconds(frame_);
    // The first frame always shows (a rewound player displays it while paused).
    if (pts > seconds + 1e-9 && (lastShown_ >= 0 || haveDue)) break;
    av_frame_unref(scratch_);
    av_frame_move_ref(scratch_, frame_);
    havePending_ = false;
    haveDue = true;
    lastShown_ = pts;
    if (pts > seconds + 1e-9) break;
  }
  if (haveDue) {
    ConvertFrame(target);
    *shown = true;
  }
  return true;
}

void FfmpegDecoder::ConvertFrame(VideoFrame& target) {
  target.width = width_;
  target.height = height_;
  target.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
  std::uint8_t* dst[4] = {target.rgba.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {width_ * 4, 0, 0, 0};
  sws_scale(sws_, scratch_->data, scratch_->linesize, 0, height_, dst, dstStride);
  av_frame_unref(scratch_);
}

bool FfmpegDecoder::Finished(double seconds) const {
  // The last frame stays up for its full duration: shown at 0.96 with 0.04 per frame, the video
  // ends at 1.0. The small margin absorbs rounding.
  return decoderDrained_ && !havePending_ && seconds + 1e-9 >= lastShown_ + frameDuration_;
}

// Only moves the input back and clears the decoding state; the caller gets the first picture with
// AdvanceTo(0).
bool FfmpegDecoder::SeekToStart(std::string& error) {
  const AVStream* s = fmt_->streams[videoStream_];
  const std::int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
  deadline_ = std::chrono::steady_clock::now() + kReadBudget;
  const int r = av_seek_frame(fmt_, videoStream_, start, AVSEEK_FLAG_BACKWARD);
  if (r < 0) {
    error = AvError(r);
    return false;
  }
  // A codec that has been flushed to its end takes no more packets until its buffers are reset, so
  // a replay depends on this.
  avcodec_flush_buffers(video_);
  if (audio_) avcodec_flush_buffers(audio_);
  av_frame_unref(frame_);
  av_frame_unref(scratch_);
  havePending_ = inputEnded_ = decoderDrained_ = false;
  lastShown_ = -1;
  audioOut_.clear();
  resamplePos_ = 0;
  return true;
}

void FfmpegDecoder::DecodeAudio(AVPacket* pkt) {
  // Audio that does not decode is skipped without an error, so the picture goes on.
  if (!audio_ || avcodec_send_packet(audio_, pkt) < 0) return;
  AVFrame* f = av_frame_alloc();
  while (f && avcodec_receive_frame(audio_, f) == 0) {
    const int channels = f->ch_layout.nb_channels;
    if (outRate_ > 0 && f->sample_rate > 0 && channels > 0) {
      // Nearest-sample rate conversion to the mixer's rate, folded to stereo.
      const double step = static_cast<double>(f->sample_rate) / outRate_;
      double pos = resamplePos_;
      for (; pos < f->nb_samples; pos += step) {
        const int i = static_cast<int>(pos);
        const float l = SampleAt(f, 0, i);
        const float r = channels > 1 ? SampleAt(f, 1, i) : l;
        audioOut_.push_back(static_cast<std::int16_t>(std::clamp(l, -1.0f, 1.0f) * 32767.0f));
        audioOut_.push_back(static_cast<std::int16_t>(std::clamp(r, -1.0f, 1.0f) * 32767.0f));
      }
      // From 48000 to 44100 Hz the step is about 1.088, so a 1024-sample frame that starts at 0
      // yields 941 output pairs and pos ends near 1024.22; the 0.22 carried over is where the next
      // frame starts.
      resamplePos_ = pos - f->nb_samples;
      if (audioOut_.size() > kMaxBufferedAudio)
        audioOut_.erase(audioOut_.begin(), audioOut_.begin() + static_cast<long>(audioOut_.size() - kMaxBufferedAudio));
    }
    av_frame_unref(f);
  }
  av_frame_free(&f);
}

std::vector<std::int16_t> FfmpegDecoder::TakeAudio() { return std::exchange(audioOut_, {}); }

}  // namespace media

// The unmangled C name must match kCreateVideoBackendSymbol, which VideoDecoder looks up with
// dlsym. The object is deleted through VideoBackend's virtual destructor.
extern "C" __attribute__((visibility("default"))) media::VideoBackend* zorvik_create_video_backend() {
  return new media::FfmpegDecoder();
}
