#pragma once
// Maps a decoded request path below a mount onto a regular file inside the mount folder, or refuses it.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace services {

// rest is the part after the mount prefix ("a/b.png" for "/media/a/b.png"). Refused: empty, "." or ".."
// segments, segments starting with ".", holding "\", NUL or control characters; targets whose resolved
// path (symlinks followed) leaves the mount; anything but a regular file.
std::optional<std::filesystem::path> ResolveUnderMount(const std::filesystem::path& mountDir,
                                                       const std::string& rest);

// The same refusals, and opens the file read-only: its descriptor, or -1. `target` gets the file's path
// (its name gives the type). A path with no link below the mount takes one kernel walk that cannot leave
// the mount; any other takes the full resolution above. Never blocks on a FIFO.
// `info`, when given, gets the opened file's fstat.
int OpenUnderMount(const std::filesystem::path& mountDir, const std::string& rest, std::filesystem::path& target,
                   struct stat* info = nullptr);

// True when every "/"-separated segment is acceptable by the rules above.
bool IsSafeRelativePath(const std::string& rest);

}  // namespace services
