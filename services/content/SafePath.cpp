/*
 * Turns a request path below a mount into an open descriptor. The text of the path is filtered
 * first; OpenUnderMount then tries one confined kernel walk and, where that meets a link or is not
 * offered, falls back to ResolveUnderMount, which compares canonical paths. Either way the opened
 * descriptor itself is checked last.
 */
#include "services/content/SafePath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <system_error>

namespace services {

bool IsSafeRelativePath(const std::string& rest) {
  if (rest.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = rest.find('/', start);
    const std::string seg = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // An empty segment means a leading, trailing or doubled slash: "a//b" and "a/" are both
    // refused.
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
  // The closing slash keeps siblings out: for root /srv/media, /srv/media2/x matches the bare name
  // but not "/srv/media/".
  const std::string rootText = root.native() + "/";
  if (target.native().compare(0, rootText.size(), rootText) != 0) return std::nullopt;
  if (!fs::is_regular_file(target, ec) || ec) return std::nullopt;
  return target;
}

int OpenUnderMount(const std::filesystem::path& mountDir, const std::string& rest, std::filesystem::path& target,
                   struct stat* info) {
  if (!IsSafeRelativePath(rest)) return -1;
  // Takes over fd: hands it back for a regular file, else closes it. Asking the descriptor, not
  // the path, describes the very file that was opened.
  const auto regular = [info](int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      if (info) *info = st;
      return fd;
    }
    ::close(fd);
    return -1;
  };
  const int dir = ::open(mountDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    open_how how{};
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before `regular` could refuse it.
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const int fd = static_cast<int>(::syscall(SYS_openat2, dir, rest.c_str(), &how, sizeof how));
    ::close(dir);
    if (fd >= 0) {
      target = mountDir / rest;
      return regular(fd);
    }
    // ELOOP: a link below the mount; ENOSYS: an older kernel. Both take the full resolution.
    if (errno != ELOOP && errno != ENOSYS && errno != EXDEV) return -1;
  }
  const auto resolved = ResolveUnderMount(mountDir, rest);
  if (!resolved) return -1;
  const int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  target = *resolved;
  return regular(fd);
}

}  // namespace services
