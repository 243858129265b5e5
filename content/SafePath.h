#pragma once
// Names from stored or downloaded data (campaign names, language codes) become folder names in the store.
// One that could climb out of its folder or name another one is refused.
#include <string_view>

namespace zorvik {

// False for "", ".", "..", and any name holding "/", "\" or a NUL or control character.
inline bool IsSafePathPart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace zorvik
