#pragma once
// An advisory lock on the data folder, so that one game process at a time owns its preferences and stored
// content. The lock is the file "zorvik.lock" in the folder, held with flock for the life of the object (and
// so of the process); it holds the owner's process id for the message the next one shows.
#include <memory>
#include <string>

namespace engine {

class DataFolderLock {
 public:
  // Takes the lock; null when another process holds it or the lock file cannot be opened, with `error` set
  // to a sentence for the player.
  static std::unique_ptr<DataFolderLock> Acquire(const std::string& folder, std::string* error);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace engine
