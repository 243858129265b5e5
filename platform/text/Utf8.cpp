/*
 * Converts between UTF-8 bytes and 32-bit code points, replacing malformed input instead of
 * failing. Decoding, counting and slicing all go through DecodeOne, so they agree on where a code
 * point starts and how many a damaged string holds. Encoding goes through AppendUtf8, which turns
 * surrogates and values above 0x10FFFF into U+FFFD just as decoding does.
 */
#include "text/Utf8.h"

namespace text {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at s[i]; advances i past what it consumed.
char32_t DecodeOne(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  std::size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    // The offending byte is left unconsumed, so the next call starts on it: E2 82 41 gives one
    // U+FFFD and then 'A'.
    if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
      i = j;
      return kReplacement;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
  }
  i = j;
  // min rejects overlong forms: C0 80 decodes to 0, below 0x80, and both bytes together become one
  // U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}
}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  // A byte yields at most one code point, so this is enough room.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out.push_back(DecodeOne(s, i));
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) AppendUtf8(out, cp);
  return out;
}

std::size_t CodePointCount(std::string_view s) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    DecodeOne(s, i);
    ++n;
  }
  return n;
}

std::string SubstringCodePoints(std::string_view s, std::size_t start, std::size_t count) {
  const std::u32string all = DecodeUtf8(s);
  // substr throws when start is past the end, so that case returns first; an oversized count is
  // clipped by substr.
  if (start >= all.size()) return {};
  return EncodeUtf8(std::u32string_view(all).substr(start, count));
}

}  // namespace text
