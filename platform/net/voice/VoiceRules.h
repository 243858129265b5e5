/*
 * Checks the names, texts and scopes that travel between the voice client and service, and turns
 * audio bytes into base64 and back. All of it is constants and inline functions without shared
 * state. The validators answer yes or no and leave their input untouched. Base64DecodedSize walks
 * the text with the same padding rules as Base64Decode but allocates nothing, so a payload's size
 * can be judged before it is decoded.
 */
#pragma once
// Names, limits and the audio payload encoding shared by the voice client and the voice service.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/chat/TextRules.h"

namespace voicenet {

constexpr int kSampleRate = 48000;
constexpr int kFrameSamples = 960;  // 20 ms
constexpr int kBlockSamples = 480;  // 10 ms speaker block
// The largest size of one Opus frame; as base64 it is (1275 + 2) / 3 * 4 = 1700 characters.
constexpr size_t kMaxOpusBytes = 1275;
constexpr size_t kMaxChannelNameChars = 200;
constexpr size_t kMaxScopeBytes = 256;
constexpr size_t kMaxDisplayNameBytes = 128;
constexpr size_t kMaxTextBytes = 4096;
constexpr size_t kMaxChannelsPerSession = 8;
constexpr size_t kMaxParticipantsPerChannel = 32;

inline bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

inline bool IsValidChannelName(std::string_view s) {
  if (s.empty() || s.size() > kMaxChannelNameChars) return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

// There is no check for empty, unlike for channel names, because a join made outside a room
// carries "" as its scope.
inline bool IsValidScope(std::string_view s) {
  return s.size() <= kMaxScopeBytes && chatnet::IsValidUtf8(s) && !chatnet::HasControlChars(s);
}

inline bool IsValidDisplayName(std::string_view s) { return chatnet::IsCleanName(s, kMaxDisplayNameBytes); }

// The limit counts bytes, so 4096 allows only 1024 four-byte characters. Control characters are
// not refused here, so line breaks pass.
inline bool IsValidText(std::string_view s) {
  return !s.empty() && s.size() <= kMaxTextBytes && chatnet::IsValidUtf8(s);
}

// Account stem: the display name filtered to A-Z a-z 0-9 "_", cut to 24 characters, "user" when empty.
inline std::string AccountStem(std::string_view displayName) {
  std::string out;
  // IsNameChar also accepts the dot, so it is excluded separately. Bytes of non-ASCII characters
  // drop out: "Ann B.2" gives "AnnB2".
  for (char c : displayName)
    if (c != '.' && IsNameChar(c) && out.size() < 24) out.push_back(c);
  return out.empty() ? std::string("user") : out;
}

inline std::string Base64Encode(const uint8_t* data, size_t n) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < n; i += 3) {
    uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += k[v & 63];
  }
  // One byte left over gives two characters and "==", two give three and "=". The byte 0x4D
  // becomes "TQ==".
  if (i < n) {
    uint32_t v = uint32_t(data[i]) << 16;
    if (i + 1 < n) v |= uint32_t(data[i + 1]) << 8;
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += (i + 1 < n) ? k[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The decoded size of strict padded base64, without decoding; empty when it is not valid.
inline std::optional<size_t> Base64DecodedSize(std::string_view s) {
  if (s.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (ok && pad == 0) continue;
    // Padding counts only in the last two places, and an ordinary character after it fails, so
    // "AA=A" is refused.
    if (c == '=' && i + 2 >= s.size()) {
      ++pad;
      continue;
    }
    return std::nullopt;
  }
  if (pad > 2) return std::nullopt;
  return s.size() / 4 * 3 - pad;
}

// Strict: padded, no whitespace, no stray characters. Empty optional on any error.
inline std::optional<std::vector<uint8_t>> Base64Decode(std::string_view s) {
  if (s.size() % 4 != 0) return std::nullopt;
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  out.reserve(s.size() / 4 * 3);
  for (size_t i = 0; i < s.size(); i += 4) {
    int a = val(s[i]), b = val(s[i + 1]);
    bool last = i + 4 == s.size();
    bool pad2 = last && s[i + 2] == '=' && s[i + 3] == '=';
    bool pad1 = last && !pad2 && s[i + 3] == '=';
    // Padded places count as 0, so the test below rejects only stray characters; '=' anywhere else
    // maps to -1.
    int c = pad2 ? 0 : val(s[i + 2]);
    int d = (pad1 || pad2) ? 0 : val(s[i + 3]);
    if (a < 0 || b < 0 || c < 0 || d < 0) return std::nullopt;
    uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    out.push_back(uint8_t(v >> 16));
    if (!pad2) out.push_back(uint8_t(v >> 8));
    if (!pad1 && !pad2) out.push_back(uint8_t(v));
  }
  return out;
}

}  // namespace voicenet
