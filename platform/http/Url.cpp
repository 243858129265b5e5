/*
 * Turns a reference into an absolute URL with the help of a base URL. ResolveReference splits the
 * base into scheme, authority and path, merges in the reference's path and passes the result
 * through RemoveDotSegments. It works on text alone, and a base without "://" or an authority
 * gives an empty string.
 */
#include "http/Url.h"

#include <cctype>
#include <vector>

namespace http {

std::string RemoveDotSegments(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> segs;
  std::string seg;
  // Runs one step past the end so that the last segment is stored too. "/a/" gives "a" and an
  // empty segment, which preserves the trailing slash.
  for (std::size_t i = absolute ? 1 : 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      segs.push_back(seg);
      seg.clear();
    } else {
      seg += path[i];
    }
  }
  std::vector<std::string> out;
  for (std::size_t k = 0; k < segs.size(); ++k) {
    const bool last = k + 1 == segs.size();
    // A final dot segment leaves an empty one behind for the trailing slash: "/a/b/.." becomes
    // "/a/". A ".." with nothing left to remove is ignored, so "/../x" becomes "/x".
    if (segs[k] == ".") {
      if (last) out.push_back("");
    } else if (segs[k] == "..") {
      if (!out.empty()) out.pop_back();
      if (last) out.push_back("");
    } else {
      out.push_back(segs[k]);
    }
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t k = 0; k < out.size(); ++k) result += (k ? "/" : "") + out[k];
  return result;
}

namespace {

// Length of a leading "scheme:" (without the colon), 0 when there is none.
std::size_t SchemeLength(const std::string& s) {
  const auto colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  // A slash before the colon rules a scheme out, so "img/a:b" counts as a path.
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
  }
  return colon;
}

}  // namespace

std::string ResolveReference(const std::string& base, const std::string& reference) {
  const std::size_t scheme = SchemeLength(base);
  if (scheme == 0 || base.compare(scheme, 3, "://") != 0) return "";
  std::string rest = base.substr(scheme + 3);
  // Query and fragment go first, so a slash inside them is not taken for the start of the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  const auto slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  if (authority.empty()) return "";
  const std::string basePath = slash == std::string::npos ? "" : rest.substr(slash);
  const std::string prefix = base.substr(0, scheme + 3);

  if (const std::size_t refScheme = SchemeLength(reference); refScheme > 0) {
    // Already absolute: only its dot segments go.
    const std::size_t start = reference.compare(refScheme, 3, "://") == 0
                                  ? reference.find('/', refScheme + 3)
                                  : refScheme + 1;
    if (start == std::string::npos) return reference;
    const std::size_t end = reference.find_first_of("?#", start);
    return reference.substr(0, start) + RemoveDotSegments(reference.substr(start, end - start)) +
           (end == std::string::npos ? "" : reference.substr(end));
  }
  if (reference.rfind("//", 0) == 0) return base.substr(0, scheme + 1) + reference;

  const std::size_t end = reference.find_first_of("?#");
  const std::string refPath = reference.substr(0, end);
  const std::string tail = end == std::string::npos ? "" : reference.substr(end);
  // A relative path replaces the base's last segment: base path "/a/b" with "../c?x" merges to
  // "/a/../c", and the result ends in "/c?x".
  std::string merged;
  if (refPath.empty())
    merged = basePath.empty() ? "/" : basePath;
  else if (refPath[0] == '/')
    merged = refPath;
  else if (basePath.empty())
    merged = "/" + refPath;
  else
    merged = basePath.substr(0, basePath.rfind('/') + 1) + refPath;
  return prefix + authority + RemoveDotSegments(merged) + tail;
}

}  // namespace http
