#pragma once
// Turns logical Arabic text into presentation forms in left-to-right display order, so a renderer that
// never reorders draws it right. Line breaks are kept and lines keep their order.
#include <string>
#include <string_view>

namespace text {

class ArabicShaper {
 public:
  // Pure and never throws: invalid UTF-8 becomes U+FFFD, "" gives "". "\r" is dropped.
  static std::string fix(std::string_view logical, bool showTashkeel = false, bool useHinduNumbers = false);
};

}  // namespace text
