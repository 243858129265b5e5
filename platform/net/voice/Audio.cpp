/*
 * Carries voice audio from microphone to speaker as mono 16-bit samples, with Opus coding and WAV
 * files beside it. A microphone delivers samples through read, the encoder turns one frame into a
 * packet, and Mixer::push queues packets per speaker by sequence number. SpeakerOutput pulls
 * blocks from the mixer, on SDL's audio thread or on its own timer thread, and the mixer decodes
 * only as that demand arises. The mixer's queues are guarded by a mutex, while the microphone ring
 * uses atomics for one writer and one reader.
 */
#include "net/voice/Audio.h"

#include <SDL.h>
#include <opus.h>

#include <algorithm>
#include <cstring>

namespace voicenet {

// ---- ring -------------------------------------------------------------------------------------

SampleRing::SampleRing(size_t capacity) : buf_(capacity + 1) {}

// Only the writer moves head_, and the release store publishes the samples before the new
// position. One slot stays empty so that full and empty differ: with capacity 4, cap is 5, and
// head 3 with tail 1 leaves (1+5-3-1)%5 = 2 free. Samples that do not fit are dropped, and the
// return value tells how many went in.
size_t SampleRing::write(const int16_t* data, size_t n) {
  size_t head = head_.load(std::memory_order_relaxed), tail = tail_.load(std::memory_order_acquire);
  size_t cap = buf_.size();
  size_t free = (tail + cap - head - 1) % cap;
  n = std::min(n, free);
  for (size_t i = 0; i < n; ++i) buf_[(head + i) % cap] = data[i];
  head_.store((head + n) % cap, std::memory_order_release);
  return n;
}

// Mirror of write: only the reader moves tail_, and the acquire load of head_ makes the samples
// behind it visible. In the same example (3+5-1)%5 = 2 samples can be read.
size_t SampleRing::read(int16_t* out, size_t n) {
  size_t tail = tail_.load(std::memory_order_relaxed), head = head_.load(std::memory_order_acquire);
  size_t cap = buf_.size();
  size_t avail = (head + cap - tail) % cap;
  n = std::min(n, avail);
  for (size_t i = 0; i < n; ++i) out[i] = buf_[(tail + i) % cap];
  tail_.store((tail + n) % cap, std::memory_order_release);
  return n;
}

size_t SampleRing::available() const {
  size_t cap = buf_.size();
  return (head_.load() + cap - tail_.load()) % cap;
}

// Empties the ring by moving tail_, which is the reader's index, so it must not run at the same
// time as read.
void SampleRing::clear() { tail_.store(head_.load()); }

// ---- SDL --------------------------------------------------------------------------------------

bool EnsureSdlAudio() {
  // Serializes the first initialization, since microphone and speaker may be opened from different
  // threads.
  static std::mutex m;
  std::lock_guard lock(m);
  if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// ---- WAV --------------------------------------------------------------------------------------

std::optional<std::vector<int16_t>> LoadWav(const std::string& path, std::string* error) {
  SDL_AudioSpec format;
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &format, &data, &len)) {
    if (error) *error = std::string("cannot read WAV ") + path + ": " + SDL_GetError();
    return std::nullopt;
  }
  // The stream converts whatever format, channel count and rate the file has to mono 16-bit at
  // kSampleRate.
  SDL_AudioStream* stream = SDL_NewAudioStream(format.format, format.channels, format.freq, AUDIO_S16SYS, 1, kSampleRate);
  if (!stream) {
    SDL_FreeWAV(data);
    if (error) *error = std::string("cannot convert WAV ") + path + ": " + SDL_GetError();
    return std::nullopt;
  }
  SDL_AudioStreamPut(stream, data, static_cast<int>(len));
  // Without the flush the converter may hold back the last samples while waiting for more input.
  SDL_AudioStreamFlush(stream);
  SDL_FreeWAV(data);
  std::vector<int16_t> out(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / 2);
  int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * 2));
  SDL_FreeAudioStream(stream);
  out.resize(got > 0 ? static_cast<size_t>(got) / 2 : 0);
  return out;
}

namespace {
// Writes the low byte first on any host, as WAV requires: 0x124 becomes 24 01 00 00.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void WavHeader(uint8_t* h, uint32_t dataBytes, int rate) {
  std::memcpy(h, "RIFF", 4);
  // The size counts everything after this field: the 44 header bytes less the first 8, plus the
  // data. 1000 samples are 2000 data bytes, giving 2036.
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, 1);
  Put32(h + 24, uint32_t(rate));
  Put32(h + 28, uint32_t(rate) * 2);
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}
void WriteSamples(std::FILE* f, const int16_t* s, size_t n) {
  std::vector<uint8_t> bytes(n * 2);
  for (size_t i = 0; i < n; ++i) Put16(&bytes[2 * i], uint16_t(s[i]));
  std::fwrite(bytes.data(), 1, bytes.size(), f);
}
}  // namespace

bool SaveWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  uint8_t h[44];
  WavHeader(h, uint32_t(samples.size() * 2), rate);
  std::fwrite(h, 1, sizeof h, f);
  WriteSamples(f, samples.data(), samples.size());
  return std::fclose(f) == 0;
}

bool WavWriter::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  uint8_t h[44];
  // Holds the place of the header with length 0; close() writes the real length once it is known.
  WavHeader(h, 0, kSampleRate);
  std::fwrite(h, 1, sizeof h, file_);
  written_ = 0;
  // Reset before the thread starts, or run() would take the stop left by an earlier recording and
  // end early.
  stop_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

// Only copies under the lock and leaves the disk to the writer thread, so the caller never waits
// for a file write. Without an open file the samples are ignored.
void WavWriter::append(const int16_t* data, size_t n) {
  std::lock_guard lock(mutex_);
  if (!file_) return;
  pending_.insert(pending_.end(), data, data + n);
  cv_.notify_one();
}

void WavWriter::run() {
  std::vector<int16_t> chunk;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Wakes for a stop, for 4800 waiting samples, or after 100 ms, so small amounts are written
    // too and do not wait for a full batch.
    cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_ || pending_.size() >= 4800; });
    // The swap takes the batch in constant time, and the file is written with the lock released so
    // append can go on meanwhile.
    chunk.swap(pending_);
    bool stopping = stop_;
    lock.unlock();
    if (!chunk.empty()) {
      WriteSamples(file_, chunk.data(), chunk.size());
      written_ += chunk.size();
      chunk.clear();
    }
    lock.lock();
    // Samples may have been appended during the write, so a stop ends the loop only when nothing
    // is pending.
    if (stopping && pending_.empty()) return;
  }
}

void WavWriter::close() {
  {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    stop_ = true;
    cv_.notify_one();
  }
  // Joined without holding mutex_, because run() needs it to finish. Afterwards written_ is final
  // and nothing else writes to the file.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  uint8_t h[44];
  WavHeader(h, uint32_t(std::min<uint64_t>(written_ * 2, 0xFFFFFFF0u)), kSampleRate);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  std::fclose(file_);
  file_ = nullptr;
}

// ---- microphones ------------------------------------------------------------------------------

bool WavMicrophone::open() {
  if (open_) return true;
  open_ = true;
  openedAt_ = std::chrono::steady_clock::now();
  // Remembers the position at opening, so time spent closed adds no samples and playback resumes
  // where it stopped.
  deliveredAtOpen_ = delivered_.load();
  return true;
}

void WavMicrophone::close() { open_ = false; }

// Paces the file like a live microphone: half a second after opening, half of kSampleRate samples
// are due in total, and read hands out only those not yet delivered, at most n. The rest stays due
// for the next call. Past the end of the file it delivers silence.
size_t WavMicrophone::read(int16_t* out, size_t n) {
  if (!open_) return 0;
  auto elapsed = std::chrono::steady_clock::now() - openedAt_;
  uint64_t due = deliveredAtOpen_ +
                 uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) * kSampleRate / 1000000;
  uint64_t pos = delivered_.load();
  size_t count = static_cast<size_t>(std::min<uint64_t>(n, due > pos ? due - pos : 0));
  for (size_t i = 0; i < count; ++i) out[i] = pos + i < samples_.size() ? samples_[pos + i] : 0;
  delivered_.store(pos + count);
  return count;
}

SdlMicrophone::SdlMicrophone() : ring_(kSampleRate) {}
SdlMicrophone::~SdlMicrophone() { close(); }

bool SdlMicrophone::Available() { return EnsureSdlAudio() && SDL_GetNumAudioDevices(1) > 0; }

bool SdlMicrophone::open() {
  if (device_) return true;
  if (!EnsureSdlAudio()) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBlockSamples;
  want.callback = &SdlMicrophone::Callback;
  want.userdata = this;
  // Drops samples left from an earlier session, done before the device opens so that no callback
  // is writing yet.
  ring_.clear();
  // With 0 as the last argument SDL converts to exactly the wanted format, so Callback can rely on
  // mono 16-bit samples.
  device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (!device_) return false;
  // SDL opens devices paused; no callback comes until this call.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlMicrophone::close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// Runs on SDL's audio thread, so it only copies into the ring and never waits. When the ring is
// full, the new samples are lost.
void SdlMicrophone::Callback(void* self, uint8_t* stream, int len) {
  auto* mic = static_cast<SdlMicrophone*>(self);
  mic->ring_.write(reinterpret_cast<const int16_t*>(stream), static_cast<size_t>(len) / 2);
}

// ---- Opus -------------------------------------------------------------------------------------

OpusFrameEncoder::OpusFrameEncoder() {
  int err = 0;
  enc_ = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &err);
  if (err != OPUS_OK) {
    enc_ = nullptr;
    return;
  }
  opus_encoder_ctl(enc_, OPUS_SET_BITRATE(32000));
  opus_encoder_ctl(enc_, OPUS_SET_COMPLEXITY(5));
  opus_encoder_ctl(enc_, OPUS_SET_INBAND_FEC(0));
  opus_encoder_ctl(enc_, OPUS_SET_DTX(0));
}

OpusFrameEncoder::~OpusFrameEncoder() {
  if (enc_) opus_encoder_destroy(enc_);
}

// frame must hold kFrameSamples samples. An empty result means there is no encoder or encoding
// failed, and Mixer::push refuses empty packets.
std::vector<uint8_t> OpusFrameEncoder::encode(const int16_t* frame) {
  if (!enc_) return {};
  std::vector<uint8_t> out(kMaxOpusBytes);
  int n = opus_encode(enc_, frame, kFrameSamples, out.data(), static_cast<opus_int32>(out.size()));
  if (n <= 0) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

OpusFrameDecoder::OpusFrameDecoder() {
  int err = 0;
  dec_ = opus_decoder_create(kSampleRate, 1, &err);
  if (err != OPUS_OK) dec_ = nullptr;
}

OpusFrameDecoder::~OpusFrameDecoder() {
  if (dec_) opus_decoder_destroy(dec_);
}

// Null data asks Opus to make up a frame for a lost packet. Anything but exactly kFrameSamples
// samples counts as a failure, because the mixer always plays out whole frames of that size.
bool OpusFrameDecoder::decode(const uint8_t* data, size_t n, int16_t* out) {
  if (!dec_) return false;
  int got = opus_decode(dec_, data, static_cast<opus_int32>(data ? n : 0), out, kFrameSamples, 0);
  return got == kFrameSamples;
}

// ---- mixer ------------------------------------------------------------------------------------

constexpr size_t kMaxBuffered = 10;
// Packets to collect before a speaker starts, which absorbs uneven arrival and lets two swapped
// packets sort themselves.
constexpr size_t kPrimeFrames = 2;
// Lost frames in a row that are filled in by the decoder before playback jumps to the next packet
// held.
constexpr int kMaxConcealed = 3;

void Mixer::push(const std::string& speaker, uint64_t seq, std::vector<uint8_t> packet) {
  if (muted_.load() || packet.empty() || packet.size() > kMaxOpusBytes) {
    ++dropped_;
    return;
  }
  std::lock_guard lock(mutex_);
  // Creates the speaker on its first packet.
  Speaker& s = speakers_[speaker];
  if (s.primed && seq < s.next) {  // late or repeated
    ++dropped_;
    return;
  }
  s.packets[seq] = std::move(packet);
  bool overflow = false;
  // Drops the oldest packets first, which bounds the delay. If 1 to 10 are held with next at 1 and
  // 11 arrives, packet 1 goes and next moves to 2.
  while (s.packets.size() > kMaxBuffered) {
    s.packets.erase(s.packets.begin());
    ++dropped_;
    overflow = true;
  }
  // Too far behind: skip to the oldest frame still held instead of concealing what was dropped.
  if (overflow && s.primed && s.next < s.packets.begin()->first) s.next = s.packets.begin()->first;
}

// Decodes one frame into s.pcm, or returns false when there is nothing to play now. The caller
// holds mutex_. Packets are decoded in sequence order because the decoder carries state from one
// frame to the next.
bool Mixer::nextFrame(const std::string& name, Speaker& s) {
  if (!s.primed) {
    if (s.packets.size() < kPrimeFrames) return false;
    s.primed = true;
    // Starts at the lowest number held, not the first to arrive: if 7 came before 6, playback
    // starts at 6.
    s.next = s.packets.begin()->first;
  }
  auto it = s.packets.find(s.next);
  if (it == s.packets.end()) {
    if (s.packets.empty()) {  // underrun: play silence and prime again
      s.primed = false;
      s.concealed = 0;
      return false;
    }
    // A gap with later packets waiting. If next is 5 and only 9 is held, 5, 6 and 7 are concealed,
    // then playback jumps to 9 and 8 is skipped.
    if (s.decodedAny && s.concealed < kMaxConcealed) {
      ++s.concealed;
      ++s.next;
      return s.decoder->decode(nullptr, 0, s.pcm.data());
    }
    s.next = s.packets.begin()->first;
    it = s.packets.begin();
  }
  bool ok = s.decoder->decode(it->second.data(), it->second.size(), s.pcm.data());
  s.packets.erase(it);
  ++s.next;
  s.concealed = 0;
  if (!ok) {
    // Reported once per speaker entry, so a run of bad packets does not flood the log. The
    // callback runs with mutex_ held and must not call back into push, pull, removeSpeaker or
    // clear.
    if (!s.errorLogged && onDecodeError) onDecodeError(name);
    s.errorLogged = true;
    return false;
  }
  s.decodedAny = true;
  ++decoded_;
  return true;
}

void Mixer::pull(int16_t* out, size_t n) {
  std::lock_guard lock(mutex_);
  if (muted_.load()) {
    std::fill(out, out + n, int16_t(0));
    return;
  }
  acc_.assign(n, 0);
  for (auto& [name, s] : speakers_) {
    size_t filled = 0;
    while (filled < n) {
      if (s.pos >= kFrameSamples) {
        // s.pos stays at the end of the frame on failure, so the next block tries this speaker
        // again.
        if (!nextFrame(name, s)) break;  // silence for the rest of this block
        s.pos = 0;
      }
      size_t take = std::min(n - filled, kFrameSamples - s.pos);
      for (size_t i = 0; i < take; ++i) acc_[filled + i] += s.pcm[s.pos + i];
      s.pos += take;
      filled += take;
    }
  }
  // Clamps instead of wrapping: two speakers at 20000 add up to 40000 and play as 32767, not as a
  // negative value.
  for (size_t i = 0; i < n; ++i) out[i] = int16_t(std::clamp<int32_t>(acc_[i], -32768, 32767));
}

void Mixer::setMuted(bool muted) {
  // The exchange lets only a call that really changes the state go on.
  if (muted_.exchange(muted) == muted) return;
  // Waiting packets are discarded so that unmuting does not play old speech. Each speaker then
  // primes afresh.
  if (muted) clear();
}

void Mixer::removeSpeaker(const std::string& speaker) {
  std::lock_guard lock(mutex_);
  speakers_.erase(speaker);
}

void Mixer::clear() {
  std::lock_guard lock(mutex_);
  speakers_.clear();
}

// ---- speaker output ---------------------------------------------------------------------------

SpeakerOutput::SpeakerOutput(Mixer& mixer, Tap tap, bool headless) : mixer_(mixer), tap_(std::move(tap)), headless_(headless) {}

SpeakerOutput::~SpeakerOutput() { stop(); }

// Runs on the audio or timer thread, so the tap must be quick. It gets the mixed block that is
// about to be played.
void SpeakerOutput::block(int16_t* out, size_t n) {
  mixer_.pull(out, n);
  if (tap_) tap_(out, n);
}

void SpeakerOutput::Callback(void* self, uint8_t* stream, int len) {
  static_cast<SpeakerOutput*>(self)->block(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
}

bool SpeakerOutput::start() {
  if (running_) return true;
  // SDL may return -1 when it cannot list devices although a default one can still open, so only 0
  // counts as having none. A failed open also falls through to the timer thread.
  if (!headless_ && EnsureSdlAudio() && SDL_GetNumAudioDevices(0) != 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockSamples;
    want.callback = &SpeakerOutput::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_) {
      SDL_PauseAudioDevice(device_, 0);
      running_ = true;
      return true;
    }
  }
  // No device: pull 10-ms blocks at real-time pace so timing and the tap behave the same.
  stopNull_ = false;
  null_ = std::thread([this] {
    std::vector<int16_t> buf(kBlockSamples);
    auto next = std::chrono::steady_clock::now();
    while (!stopNull_.load()) {
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
      auto now = std::chrono::steady_clock::now();
      // A shorter delay is caught up instead: 50 ms late means about five blocks follow without
      // sleeping.
      if (now - next > std::chrono::milliseconds(200)) next = now;  // fell far behind: resync
      block(buf.data(), buf.size());
    }
  });
  running_ = true;
  return true;
}

// Once this returns, neither the device callback nor the timer thread calls block() any more. The
// destructor relies on that, as both use this object and its mixer.
void SpeakerOutput::stop() {
  if (!running_) return;
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  stopNull_ = true;
  if (null_.joinable()) null_.join();
  running_ = false;
}

}  // namespace voicenet
