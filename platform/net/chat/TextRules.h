#pragma once
// Validation shared by the chat and voice clients and servers (header-only so the services can use it too).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chatnet {

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
inline bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) { ++i; continue; }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

inline bool HasControlChars(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// 1..maxBytes of UTF-8 without control characters (user ids, display names, channel names).
inline bool IsCleanName(std::string_view s, size_t maxBytes) {
  return !s.empty() && s.size() <= maxBytes && IsValidUtf8(s) && !HasControlChars(s);
}

constexpr size_t kMaxLineBytes = 1 << 20;
constexpr size_t kMaxUserIdBytes = 128;
constexpr size_t kMaxChannelBytes = 256;
constexpr size_t kMaxMessageBytes = 4096;
constexpr size_t kMaxChannelsPerSession = 32;

inline bool IsValidUserId(std::string_view s) { return IsCleanName(s, kMaxUserIdBytes); }
inline bool IsValidChannelName(std::string_view s) { return IsCleanName(s, kMaxChannelBytes); }
inline bool IsValidMessage(std::string_view s) { return s.size() <= kMaxMessageBytes && IsValidUtf8(s); }

}  // namespace chatnet
