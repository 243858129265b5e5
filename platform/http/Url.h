#pragma once
// Resolving a link found in downloaded data against the address it came with (RFC 3986 section 5.2).
#include <string>

namespace http {

// The absolute address `reference` names relative to `base`. `base` must be absolute with an authority
// ("scheme://host[:port][/path]"); its query and fragment are ignored. Returns "" when `base` is not such an
// address, so nothing is fetched from a link that cannot be placed.
std::string ResolveReference(const std::string& base, const std::string& reference);

// RFC 3986 5.2.4: "." and ".." segments removed.
std::string RemoveDotSegments(const std::string& path);

}  // namespace http
