/*
 * Opens or creates the lock file, takes a non-blocking exclusive flock on it and writes the
 * process id inside, handing back an object that owns the descriptor. The flock alone decides who
 * owns the folder, so a leftover file or an old id does not stop a start. When the flock is taken,
 * the id in the file is read back for the error text.
 */
#include "engine/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

namespace {

std::string ReadHolder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  std::string pid = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid;
}

}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::string& folder, std::string* error) {
  const std::string path = folder + "/zorvik.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot open the lock file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Kept at once, since reading the holder and closing the file may overwrite errno.
    const int err = errno;
    const std::string holder = err == EWOULDBLOCK ? ReadHolder(fd) : "";
    ::close(fd);
    if (error) {
      if (err == EWOULDBLOCK)
        *error = "the data folder " + folder + " is in use by another zorvik" +
                 (holder.empty() ? std::string() : " (process " + holder + ")") +
                 "; close that one, or give this one a folder of its own with --data-dir";
      else
        *error = "cannot lock the data folder " + folder + ": " + std::strerror(err);
    }
    return nullptr;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock still holds; only the name in the message of the next one is missing.
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
  // Emptied while the lock is still held; after the close, this could wipe the id a new owner had
  // just written.
  if (::ftruncate(fd_, 0) != 0) {
    // Closing releases the lock all the same.
  }
  ::close(fd_);
}

}  // namespace engine
