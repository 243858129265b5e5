#pragma once
// UTF-8 <-> UTF-32. Every index the text layer reports counts code points.
#include <string>
#include <string_view>

namespace text {

// Invalid or truncated sequences decode to U+FFFD; never throws.
std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t cp);

// Number of code points in s (invalid bytes count as one each).
std::size_t CodePointCount(std::string_view s);
// The code points [start, start+count) of s, re-encoded; out-of-range parts are clipped.
std::string SubstringCodePoints(std::string_view s, std::size_t start, std::size_t count = std::u32string::npos);

}  // namespace text
