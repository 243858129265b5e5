#pragma once
// The voice audio path: microphones (WAV file or SDL capture), Opus frames, per-speaker jitter
// buffers, the mixer, and the speaker (SDL output or a clocked null sink) with its WAV tap.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/voice/VoiceRules.h"

struct OpusEncoder;
struct OpusDecoder;

namespace voicenet {

// Single-producer single-consumer ring of samples; never blocks or allocates after construction.
class SampleRing {
 public:
  explicit SampleRing(size_t capacity);
  size_t write(const int16_t* data, size_t n);  // returns samples written (drops the rest when full)
  size_t read(int16_t* out, size_t n);
  size_t available() const;
  void clear();  // consumer side only

 private:
  std::vector<int16_t> buf_;
  std::atomic<size_t> head_{0}, tail_{0};
};

// Reads a WAV file and converts it to 48 kHz mono S16. Empty with *error set on failure.
std::optional<std::vector<int16_t>> LoadWav(const std::string& path, std::string* error = nullptr);
bool SaveWav(const std::string& path, const std::vector<int16_t>& samples, int rate = kSampleRate);

// Streams samples to a WAV file from a writer thread; the header is finalised by close().
class WavWriter {
 public:
  bool open(const std::string& path);
  void append(const int16_t* data, size_t n);  // any thread; never touches the disk
  void close();
  ~WavWriter() { close(); }

 private:
  void run();
  std::FILE* file_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int16_t> pending_;
  bool stop_ = false;
  uint64_t written_ = 0;
  std::thread thread_;
};

class Microphone {
 public:
  virtual ~Microphone() = default;
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Non-blocking: copies up to n captured samples, returns how many.
  virtual size_t read(int16_t* out, size_t n) = 0;
};

// A WAV file standing in for the microphone: plays from its start, advancing in real time only
// while open, then silence.
class WavMicrophone : public Microphone {
 public:
  explicit WavMicrophone(std::vector<int16_t> samples) : samples_(std::move(samples)) {}
  bool open() override;
  void close() override;
  bool isOpen() const override { return open_; }
  size_t read(int16_t* out, size_t n) override;
  uint64_t position() const { return delivered_.load(); }  // samples handed out so far

 private:
  std::vector<int16_t> samples_;
  bool open_ = false;
  std::chrono::steady_clock::time_point openedAt_;
  uint64_t deliveredAtOpen_ = 0;
  std::atomic<uint64_t> delivered_{0};
};

// The SDL capture device (48 kHz mono S16, 480-sample buffers; SDL converts).
class SdlMicrophone : public Microphone {
 public:
  SdlMicrophone();
  ~SdlMicrophone() override;
  static bool Available();  // SDL reports at least one capture device
  bool open() override;
  void close() override;
  bool isOpen() const override { return device_ != 0; }
  size_t read(int16_t* out, size_t n) override { return ring_.read(out, n); }

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  uint32_t device_ = 0;
  SampleRing ring_;
};

class OpusFrameEncoder {
 public:
  OpusFrameEncoder();  // VOIP, 32 kbit/s, complexity 5, no FEC, no DTX
  ~OpusFrameEncoder();
  // One 960-sample frame -> packet bytes (empty on error).
  std::vector<uint8_t> encode(const int16_t* frame);

 private:
  OpusEncoder* enc_ = nullptr;
};

class OpusFrameDecoder {
 public:
  OpusFrameDecoder();
  ~OpusFrameDecoder();
  // Decodes a packet (or conceals a lost one when data is null) into 960 samples. False on error.
  bool decode(const uint8_t* data, size_t n, int16_t* out);

 private:
  OpusDecoder* dec_ = nullptr;
};

// Incoming frames per remote speaker, ordered by sequence number; mixed into speaker blocks.
class Mixer {
 public:
  // Main thread, in the pump. Drops payloads over 1275 bytes and everything while muted.
  void push(const std::string& speaker, uint64_t seq, std::vector<uint8_t> packet);
  // Audio thread: fills one block of n samples (the sum of every speaker, saturating).
  void pull(int16_t* out, size_t n);
  void setMuted(bool muted);  // muting flushes every buffer
  void removeSpeaker(const std::string& speaker);
  void clear();
  uint64_t framesDecoded() const { return decoded_.load(); }
  uint64_t framesDropped() const { return dropped_.load(); }
  std::function<void(const std::string&)> onDecodeError;  // one call per speaker

 private:
  struct Speaker {
    std::map<uint64_t, std::vector<uint8_t>> packets;
    uint64_t next = 0;
    bool primed = false;
    bool decodedAny = false;
    int concealed = 0;
    bool errorLogged = false;
    std::unique_ptr<OpusFrameDecoder> decoder = std::make_unique<OpusFrameDecoder>();
    std::vector<int16_t> pcm = std::vector<int16_t>(kFrameSamples, 0);
    size_t pos = kFrameSamples;  // read position in pcm
  };
  bool nextFrame(const std::string& name, Speaker& s);

  std::mutex mutex_;
  std::map<std::string, Speaker> speakers_;
  std::atomic<bool> muted_{false};
  std::atomic<uint64_t> decoded_{0}, dropped_{0};
  std::vector<int32_t> acc_;
};

// Where mixed blocks go: the SDL output device, or a clocked null sink when headless.
class SpeakerOutput {
 public:
  using Tap = std::function<void(const int16_t*, size_t)>;
  SpeakerOutput(Mixer& mixer, Tap tap, bool headless);
  ~SpeakerOutput();
  bool start();  // false: could not open anything
  void stop();
  bool running() const { return running_; }
  bool usingDevice() const { return device_ != 0; }

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  void block(int16_t* out, size_t n);
  Mixer& mixer_;
  Tap tap_;
  bool headless_;
  bool running_ = false;
  uint32_t device_ = 0;
  std::atomic<bool> stopNull_{false};
  std::thread null_;
};

// Starts SDL's audio subsystem once (safe from any thread). False when it cannot.
bool EnsureSdlAudio();

}  // namespace voicenet
