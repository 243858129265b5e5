// File helpers with atomic writes.
#include "engine/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/Log.h"
#include "engine/detail/TestHooks.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation.
std::function<void()>& WriteHook() {
  static std::function<void()> hook;
  return hook;
}

// write may accept fewer bytes than asked: if it takes 4 of 10, the next turn sends the other 6
// from data + 4. An interrupted call is repeated with nothing moved; another error leaves errno
// for the caller.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Temp file in the same folder, flushed to disk, then renamed over the target. The temp name is new for
// every write: two writers of one file (two processes on one data folder) must never share a temp file.
bool WriteAtomically(const std::string& path, const char* data, std::size_t size) {
  std::string tmp = path + ".tmp.XXXXXX";
  // mkostemp replaces the X's in place, so from here on tmp holds the real name that rename and
  // unlink need.
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    Log::Error("Cannot write " + tmp + ": " + std::strerror(errno));
    return false;
  }
  // Written in two parts so that the hook runs while the temp file is incomplete: 5 bytes go as 2
  // before it and 3 after.
  std::size_t half = size / 2;
  bool ok = WriteAll(fd, data, half);
  if (ok && WriteHook()) WriteHook()();
  ok = ok && WriteAll(fd, data + half, size - half);
  // The content must be on disk before the rename, or a crash could leave the new name pointing at
  // missing data.
  ok = ok && ::fsync(fd) == 0;
  int err = errno;
  // close stands first in the condition, so the descriptor is released even when a write has
  // failed.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    Log::Error("Cannot save " + path + ": " + std::strerror(err));
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  auto slash = path.rfind('/');
  // The folder that holds the target: "a.txt" gives ".", "/a.txt" gives "/" and "data/a.txt" gives
  // "data".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

namespace detail {
void SetAtomicWriteHook(std::function<void()> hook) { WriteHook() = std::move(hook); }
}  // namespace detail

bool Files::Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Files::CreateDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // This check decides the result, not the error above, so a folder that already exists counts as
  // success.
  if (fs::is_directory(path, ec)) return true;
  Log::Error("Cannot create the folder " + path);
  return false;
}

std::optional<std::string> Files::ReadAllText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Opening a folder as a stream can succeed on POSIX systems, so the regular-file test is needed
  // as well. An empty file gives an empty string, not nullopt.
  if (!in || !Exists(path)) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<std::vector<std::uint8_t>> Files::ReadAllBytes(const std::string& path) {
  auto text = ReadAllText(path);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool Files::WriteAllText(const std::string& path, std::string_view text) {
  return WriteAtomically(path, text.data(), text.size());
}

bool Files::WriteAllBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteAtomically(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool Files::Delete(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  // Removing a path that does not exist sets no error, so it counts as success.
  if (!ec && !fs::exists(path, ec)) return true;
  Log::Error("Cannot delete " + path);
  return false;
}

std::vector<std::string> Files::ListFiles(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error_code overloads nothing is thrown for a bad folder; a failed open or step ends
  // the walk with what was gathered so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) out.push_back(it->path().string());
  std::sort(out.begin(), out.end());
  return out;
}

int Files::CountFiles(const std::string& dir) { return static_cast<int>(ListFiles(dir).size()); }

// An empty side gives the other unchanged. Slashes at the seam collapse, so "a//" and "/b" give
// "a/b": a leading slash in `b` does not make the result start at the root.
std::string Files::Combine(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  out += '/';
  out += b;
  return out;
}

}  // namespace engine
