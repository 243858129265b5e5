/*
 * Decides in two stages whether a request path may be served: first on the text alone, then on the
 * real file with symlinks resolved. Refusals and filesystem errors both come out as nullopt, so a
 * caller cannot tell them apart.
 */
#include "services/content/SafePath.h"

#include <system_error>

namespace services {

bool IsSafeRelativePath(const std::string& rest) {
  if (rest.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = rest.find('/', start);
    const std::string seg = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // An empty segment means a leading, doubled or trailing slash; a leading one would make root /
    // rest discard root.
    if (seg.empty() || seg[0] == '.') return false;  // also "." and ".."
    for (unsigned char c : seg) {
      if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::optional<std::filesystem::path> ResolveUnderMount(const std::filesystem::path& mountDir,
                                                       const std::string& rest) {
  namespace fs = std::filesystem;
  if (!IsSafeRelativePath(rest)) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::canonical(mountDir, ec);
  if (ec) return std::nullopt;
  const fs::path target = fs::canonical(root / rest, ec);
  if (ec) return std::nullopt;
  // The added slash keeps a sibling folder out: /srv/media2/a does not start with /srv/media/.
  const std::string rootText = root.native() + "/";
  if (target.native().compare(0, rootText.size(), rootText) != 0) return std::nullopt;
  if (!fs::is_regular_file(target, ec) || ec) return std::nullopt;
  return target;
}

}  // namespace services
