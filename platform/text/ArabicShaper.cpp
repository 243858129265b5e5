/*
 * Cuts decoded text at line feeds, filters each line's code points and passes the line to FriBidi
 * as a right-to-left paragraph of its own, so characters cannot move across a break. The FriBidi
 * steps depend on each other: types, brackets and levels come first, then joining and shaping,
 * then reordering, which works on the already shaped characters.
 */
#include "text/ArabicShaper.h"

#include <fribidi.h>

#include <vector>

#include "text/Utf8.h"

namespace text {

namespace {

bool IsTashkeel(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }

bool IsBidiControl(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::u32string PrepareLine(std::u32string_view line, bool showTashkeel, bool useHinduNumbers) {
  std::u32string out;
  out.reserve(line.size());
  for (char32_t c : line) {
    if (c == U'\r') continue;
    if (!showTashkeel && IsTashkeel(c)) continue;
    // Explicit direction marks go before FriBidi computes levels, so they have no say in the
    // order.
    if (IsBidiControl(c)) continue;
    // '7' is U'0' + 7 and becomes 0x0667.
    if (useHinduNumbers && c >= U'0' && c <= U'9') c = 0x0660 + (c - U'0');
    out.push_back(c);
  }
  return out;
}

// Shapes and reorders one line; on any library failure the prepared logical line is returned as is.
std::u32string ShapeLine(std::u32string line) {
  if (line.empty()) return line;
  const auto len = static_cast<FriBidiStrIndex>(line.size());
  std::vector<FriBidiChar> str(line.begin(), line.end());
  std::vector<FriBidiCharType> types(str.size());
  std::vector<FriBidiBracketType> brackets(str.size());
  std::vector<FriBidiLevel> levels(str.size());
  std::vector<FriBidiArabicProp> joining(str.size());

  fribidi_get_bidi_types(str.data(), len, types.data());
  fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_RTL;
  // The result is the highest level plus one, so zero means failure.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0) {
    return line;
  }
  fribidi_get_joining_types(str.data(), len, joining.data());
  fribidi_join_arabic(types.data(), len, levels.data(), joining.data());
  // Rewrites str in place; line stays untouched, so the fallback below can still return it.
  fribidi_shape(FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAG_SHAPE_ARAB_PRES | FRIBIDI_FLAG_SHAPE_ARAB_LIGA, levels.data(),
                len, joining.data(), str.data());
  if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(), len, 0, base, levels.data(), str.data(), nullptr) ==
      0) {
    return line;
  }
  std::u32string out;
  out.reserve(str.size());
  for (FriBidiChar c : str) {
    if (c != FRIBIDI_CHAR_FILL) out.push_back(static_cast<char32_t>(c));  // slot left by a lam-alef ligature
  }
  return out;
}

}  // namespace

std::string ArabicShaper::fix(std::string_view logical, bool showTashkeel, bool useHinduNumbers) {
  if (logical.empty()) return {};
  const std::u32string all = DecodeUtf8(logical);
  std::u32string result;
  result.reserve(all.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = all.find(U'\n', start);
    const std::u32string_view line =
        std::u32string_view(all).substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
    result += ShapeLine(PrepareLine(line, showTashkeel, useHinduNumbers));
    // Text that ends in a line feed gets one more pass with an empty line, which adds nothing
    // after the break.
    if (nl == std::u32string::npos) break;
    result.push_back(U'\n');
    start = nl + 1;
  }
  return EncodeUtf8(result);
}

}  // namespace text
