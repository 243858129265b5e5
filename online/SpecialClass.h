#pragma once
// Small text rules of the lobby: the channel-safe room name, the e-mail check of the forms, the shown part
// of a nickname.
#include <string>
#include <string_view>

namespace zorvik {

class SpecialClass {
 public:
  // Keeps ASCII letters, digits, "_" and "."; drops everything else ("" for "").
  static std::string RemoveSpecialCharacters(std::string_view text);
};

// The registration forms' e-mail rule: a local part of one letter, of two or more word characters or
// hyphens, or of dot-separated groups of them; "@"; then either four dotted numbers of 0 to 255 or labels
// that start with a letter and hold at least two characters, ending in a label of two to four letters.
// Word characters are ASCII letters, digits, "_" and any non-ASCII letter.
bool MatchEmailPattern(std::string_view email);

// The text without leading and trailing white space.
std::string TrimWhiteSpace(std::string_view text);

// The shown part of a network nickname: up to its first "_" (the whole name when it holds none).
std::string ShownNickName(std::string_view nickName);

}  // namespace zorvik
