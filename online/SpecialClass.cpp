/*
 * Checks and trims short texts byte by byte, without a regex or locale. The e-mail check splits at
 * the "@" and tests each side with helpers working on views into the caller's text, so nothing is
 * copied.
 */
#include "online/SpecialClass.h"

#include <vector>

namespace zorvik {
namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes of a multi-byte UTF-8 sequence count as word characters.
bool IsWord(unsigned char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c >= 0x80; }
bool IsWordOrHyphen(unsigned char c) { return IsWord(c) || c == '-'; }

// Keeps empty parts and always returns at least one: "a..b" gives "a", "" and "b". The callers
// rely on this to refuse doubled, leading or trailing dots.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// True for empty text, so callers test the length themselves.
bool AllOf(std::string_view s, bool (*pred)(unsigned char)) {
  for (unsigned char c : s)
    if (!pred(c)) return false;
  return true;
}

bool LocalPartMatches(std::string_view local) {
  const auto groups = Split(local, '.');
  for (auto g : groups)
    if (g.empty() || !AllOf(g, IsWordOrHyphen)) return false;
  if (groups.size() > 1) return true;
  // Length is in bytes, so one accented letter passes as two. A lone "a" passes, a lone "7" does
  // not.
  if (local.size() >= 2) return true;
  return local.size() == 1 && IsAsciiLetter(static_cast<unsigned char>(local[0]));
}

// 0..255 as the pattern spells it: one or two digits, three starting with 0 or 1, or 200..255.
bool OctetMatches(std::string_view s) {
  if (s.empty() || s.size() > 3 || !AllOf(s, IsDigit)) return false;
  if (s.size() < 3) return true;
  if (s[0] == '0' || s[0] == '1') return true;
  if (s[0] != '2') return false;
  if (s[1] >= '0' && s[1] <= '4') return true;
  // Reached only for 25x: "255" passes, "256" fails.
  return s[1] == '5' && s[2] <= '5';
}

bool DomainMatches(std::string_view domain) {
  const auto labels = Split(domain, '.');
  if (labels.size() == 4) {
    bool dotted = true;
    for (auto l : labels) dotted = dotted && OctetMatches(l);
    // Four labels that are not all numbers still get the name rule below, as in
    // "mail.a1.example.com".
    if (dotted) return true;
  }
  if (labels.size() < 2) return false;
  const auto last = labels.back();
  if (last.size() < 2 || last.size() > 4 || !AllOf(last, IsAsciiLetter)) return false;
  for (size_t i = 0; i + 1 < labels.size(); ++i) {
    const auto l = labels[i];
    if (l.size() < 2 || !IsAsciiLetter(static_cast<unsigned char>(l[0])) || !AllOf(l, IsWordOrHyphen)) return false;
  }
  return true;
}

}  // namespace

std::string SpecialClass::RemoveSpecialCharacters(std::string_view text) {
  std::string out;
  // Works on bytes, so multi-byte characters vanish whole: "café 2" becomes "caf2".
  for (unsigned char c : text)
    if (IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '.') out.push_back(static_cast<char>(c));
  return out;
}

bool MatchEmailPattern(std::string_view email) {
  const size_t at = email.find('@');
  // Exactly one "@" is allowed.
  if (at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
  return LocalPartMatches(email.substr(0, at)) && DomainMatches(email.substr(at + 1));
}

std::string TrimWhiteSpace(std::string_view text) {
  const auto b = text.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return "";
  const auto e = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(b, e - b + 1));
}

std::string ShownNickName(std::string_view nickName) {
  const size_t cut = nickName.find('_');
  // A name starting with "_" gives an empty string.
  return std::string(cut == std::string_view::npos ? nickName : nickName.substr(0, cut));
}

}  // namespace zorvik
