#pragma once
// The rich-text subset: <color=#RRGGBB[AA]> </color> <size=N> </size> <b> </b> <i> </i>. Tags nest; a
// closer with no open tag of its kind, and any unknown or malformed tag, is literal text. Tags take no
// width but keep their place in the character indices.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Color.h"

namespace text {

struct StyledChar {
  char32_t cp = 0;
  bool markup = false;  // part of a tag or a literal marker: takes no space, never drawn
  int size = -1;        // -1: the element's own size
  bool bold = false, italic = false;
  std::optional<Color> color;
};

class Markup {
 public:
  // Marks the start and end of a literal run (never parsed as markup); both are invisible.
  static constexpr char32_t kLiteralOpen = 0xFDD0;
  static constexpr char32_t kLiteralClose = 0xFDD1;

  // One entry per code point of s. With rich off every character is literal (markers stay invisible).
  static std::vector<StyledChar> Parse(std::u32string_view s, bool rich);
  // Turns outside text (a peer's name or message) into a literal run, so it cannot restyle what it sits in.
  static std::string escape(std::string_view s);
  // The visible characters only, re-encoded.
  static std::string Strip(std::string_view s);
};

}  // namespace text
