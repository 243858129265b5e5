/*
 * Checks that a host or public URL can serve as the base of links, and puts that base in place of
 * the token in a text. IsValidPublicUrl strips the scheme and leaves the rest to IsValidAuthority,
 * so a path or trailing slash fails there as a bad name or port character.
 */
#include "services/content/BaseAddress.h"

#include <cctype>
#include <cstring>

namespace services {

namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

bool IsValidPort(const std::string& p) {
  // Five characters at most keep stol in range: "99999" converts and then fails the limit below.
  if (p.empty() || p.size() > 5) return false;
  for (char c : p) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  const long v = std::stol(p);
  return v >= 1 && v <= 65535;
}

}  // namespace

bool IsValidAuthority(const std::string& host) {
  if (host.empty()) return false;
  std::string rest;
  if (host[0] == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos || close == 1) return false;
    for (size_t i = 1; i < close; ++i) {
      const char c = host[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    rest = host.substr(close + 1);
  } else {
    const auto colon = host.find(':');
    const std::string name = host.substr(0, colon);
    if (name.empty() || name.size() > 253) return false;
    for (char c : name) {
      if (!IsNameChar(c)) return false;
    }
    // The colon stays in rest, so "host:" leaves ":" and fails on an empty port instead of passing
    // as a bare name.
    rest = colon == std::string::npos ? "" : host.substr(colon);
  }
  if (rest.empty()) return true;
  return rest[0] == ':' && IsValidPort(rest.substr(1));
}

bool IsValidPublicUrl(const std::string& url) {
  static const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  return IsValidAuthority(url.substr(scheme.size()));
}

std::string SubstituteBase(const std::string& text, const std::string& base) {
  const size_t tokenLen = std::strlen(kBaseToken);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(kBaseToken, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += base;
    // The search resumes in the source text, so a token inside base is not expanded again.
    pos = hit + tokenLen;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace services
