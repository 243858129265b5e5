#pragma once
// The base address that replaces "{{base}}" in the campaign list, so the folder works on any host and port.

#include <string>

namespace services {

inline constexpr const char* kBaseToken = "{{base}}";

// A Host header value usable as a link authority: a name or IPv4 ([A-Za-z0-9.-]{1,253}) or [IPv6],
// optionally ":port" with port 1-65535.
bool IsValidAuthority(const std::string& host);
// "http://host[:port]" with no path and no trailing "/".
bool IsValidPublicUrl(const std::string& url);
// Replaces every occurrence of the token; every other byte is kept.
std::string SubstituteBase(const std::string& text, const std::string& base);

}  // namespace services
