/*
 * Identifies WAV and Ogg Vorbis data by content and reads its format and sample count without
 * decoding any audio. Files, raw bytes and generated PCM all pass through FromBytes, which probes
 * first and builds a clip only on success. The encoded bytes stay in the clip for a player to
 * decode later. PCM samples are wrapped in a WAV header so that they take the same path.
 */
#include "media/AudioClip.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace media {
namespace {

// Assembled by shifts, so neither host byte order nor alignment matters: 44 AC 00 00 (hex) reads
// as 44100.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Returns false so that a probe can report and leave in one statement; a null `error` drops the
// text.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Expects the caller to have checked the 12-byte RIFF/WAVE header. Walks the chunks after it,
// skipping unknown ones, and stops at the first data chunk. `info` may be partly filled on
// failure.
bool ProbeWav(std::span<const std::uint8_t> b, AudioInfo& info, std::string* error) {
  const std::size_t n = b.size();
  std::size_t pos = 12;
  bool haveFmt = false;
  int blockAlign = 0;
  while (pos + 8 <= n) {
    const std::uint8_t* c = b.data() + pos;
    const std::uint32_t size = Le32(c + 4);
    const std::size_t body = pos + 8;
    // The loop condition ensures body <= n, so the subtraction cannot wrap.
    if (size > n - body) return Fail(error, "WAV chunk runs past the end of the file");
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (size < 16) return Fail(error, "WAV format chunk too short");
      const std::uint8_t* f = b.data() + body;
      const int tag = Le16(f), ch = Le16(f + 2), bits = Le16(f + 14);
      const std::uint32_t rate = Le32(f + 4);
      blockAlign = Le16(f + 12);
      if (tag != 1) return Fail(error, "WAV is not PCM");
      if (ch < 1 || ch > 2) return Fail(error, "WAV channel count out of range");
      if (bits != 8 && bits != 16) return Fail(error, "WAV sample size is not 8 or 16 bits");
      if (rate < 8000 || rate > 48000) return Fail(error, "WAV sample rate out of range");
      // Stereo 16-bit must give 2 * 16 / 8 = 4. This also rules out 0, which the division in the
      // data branch relies on.
      if (blockAlign != ch * bits / 8) return Fail(error, "WAV block size does not match its format");
      info.channels = ch;
      info.frequency = static_cast<int>(rate);
      haveFmt = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFmt) return Fail(error, "WAV data before its format");
      info.format = AudioFormat::Wav;
      // Counts frames, not single values: 176400 bytes at 4 bytes per block are 44100 samples, one
      // second at 44100 Hz.
      info.samples = static_cast<std::int64_t>(size / static_cast<std::uint32_t>(blockAlign));
      return true;
    }
    // Chunks are padded to an even length that their size field omits, so a size of 5 advances by
    // 6.
    pos = body + size + (size & 1u);
  }
  return Fail(error, haveFmt ? "WAV has no data" : "WAV has no format");
}

// The CRC-32 variant Ogg uses: highest bit first, starting at 0, with no final inversion. The
// common zip CRC-32 would give other results. The table is built once, on the first call.
std::uint32_t OggCrc(const std::uint8_t* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xff];
  return crc;
}

// Walks every page (bounds and CRC checked); the first packet must be a Vorbis identification header and the
// last page of that stream gives the sample count.
bool ProbeOgg(std::span<const std::uint8_t> b, AudioInfo& info, std::string* error) {
  const std::size_t n = b.size();
  std::size_t pos = 0;
  bool first = true;
  std::uint32_t serial = 0;
  std::int64_t lastGranule = -1;
  std::vector<std::uint8_t> page;
  while (pos < n) {
    // The fixed header is 27 bytes, so this length check must precede the reads up to h[26]. Stray
    // bytes after the last page fail here too.
    if (n - pos < 27 || std::memcmp(b.data() + pos, "OggS", 4) != 0) return Fail(error, "Ogg page is broken");
    const std::uint8_t* h = b.data() + pos;
    if (h[4] != 0) return Fail(error, "Ogg version unknown");
    const int segs = h[26];
    if (n - pos < 27u + segs) return Fail(error, "Ogg page is truncated");
    std::size_t bodyLen = 0;
    // Each segment length is one byte, so a body is at most 255 * 255 = 65025 bytes.
    for (int i = 0; i < segs; ++i) bodyLen += h[27 + i];
    const std::size_t pageLen = 27u + segs + bodyLen;
    if (n - pos < pageLen) return Fail(error, "Ogg page is truncated");
    page.assign(h, h + pageLen);
    // The checksum is defined with its own four bytes as zero, so they are cleared in a copy, the
    // input being read-only.
    std::memset(page.data() + 22, 0, 4);
    if (OggCrc(page.data(), pageLen) != Le32(h + 22)) return Fail(error, "Ogg page checksum mismatch");
    const std::uint8_t* body = h + 27 + segs;
    const std::uint32_t pageSerial = Le32(h + 14);
    if (first) {
      if (bodyLen < 30 || body[0] != 1 || std::memcmp(body + 1, "vorbis", 6) != 0)
        return Fail(error, "Ogg stream is not Vorbis");
      // Channels follow the type byte, the six letters and a four-byte version: 1 + 6 + 4 = 11.
      const int ch = body[11];
      const std::uint32_t rate = Le32(body + 12);
      if (ch < 1 || ch > 8 || rate < 8000 || rate > 192000) return Fail(error, "Vorbis format out of range");
      info.channels = ch;
      info.frequency = static_cast<int>(rate);
      serial = pageSerial;
      first = false;
    }
    if (pageSerial == serial) {
      std::int64_t g = 0;
      std::memcpy(&g, h + 6, 8);
      // A position of -1 marks a page on which no packet ends, so the last real position is kept.
      if (g >= 0) lastGranule = g;
    }
    pos += pageLen;
  }
  if (first) return Fail(error, "Ogg stream is empty");
  info.format = AudioFormat::OggVorbis;
  info.samples = lastGranule > 0 ? lastGranule : 0;
  return true;
}

}  // namespace

bool ProbeAudio(std::span<const std::uint8_t> bytes, AudioInfo& info, std::string* error) {
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
    return ProbeWav(bytes, info, error);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return ProbeOgg(bytes, info, error);
  return Fail(error, "not a WAV or Ogg Vorbis clip");
}

// Probing comes before the move, and a failure returns null with the reason in `error`.
std::shared_ptr<AudioClip> AudioClip::FromBytes(std::vector<std::uint8_t> bytes, std::string name, std::string* error) {
  AudioInfo info;
  if (!ProbeAudio(bytes, info, error)) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->bytes_ = std::move(bytes);
  clip->info_ = info;
  clip->name = std::move(name);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open " + path;
    return nullptr;
  }
  // The extra parentheses stop this from being parsed as a function declaration. Stream buffer
  // iterators copy every byte, whitespace included.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromBytes(std::move(bytes), std::filesystem::path(path).stem().string(), error);
}

// The generated WAV is probed like any other, so 3 channels or a rate of 4000 returns null. Empty
// `samples` give a clip of zero length.
std::shared_ptr<AudioClip> AudioClip::FromPcm16(const std::vector<std::int16_t>& samples, int channels, int frequency,
                                                std::string name) {
  return FromBytes(MakeWav16(samples, channels, frequency), std::move(name));
}

// The release function comes with the chunk, so the clip can free it without knowing the mixer.
AudioClip::~AudioClip() {
  if (chunk_ && release_) release_(chunk_);
}

// `samples` holds interleaved values. Two stereo frames are 4 values, so dataBytes is 8 and the
// result 52 bytes.
std::vector<std::uint8_t> MakeWav16(const std::vector<std::int16_t>& samples, int channels, int frequency) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out(44 + static_cast<std::size_t>(dataBytes));
  std::size_t at = 0;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(t[i]);
  };
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte header: 44 + dataBytes - 8.
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(channels), 2);
  put(static_cast<std::uint32_t>(frequency), 4);
  put(static_cast<std::uint32_t>(frequency * channels * 2), 4);
  put(static_cast<std::uint32_t>(channels * 2), 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace media
