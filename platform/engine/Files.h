#pragma once
// Small file helpers for game data under the data folder. Text is UTF-8, bytes are raw. Writes go to a
// temporary file that is flushed and renamed over the target, so a crash leaves the old file or the new
// one, never half of either. Failures are logged and reported by the return value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Files {
 public:
  static bool Exists(const std::string& path);  // a regular file
  static bool DirectoryExists(const std::string& path);
  static bool CreateDirectory(const std::string& path);  // with parents; true if it exists afterwards
  static std::optional<std::string> ReadAllText(const std::string& path);
  static std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path);
  static bool WriteAllText(const std::string& path, std::string_view text);
  static bool WriteAllBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
  static bool Delete(const std::string& path);  // true if gone afterwards
  // Full paths of the regular files directly in `dir`, sorted; empty when it does not exist.
  static std::vector<std::string> ListFiles(const std::string& dir);
  static int CountFiles(const std::string& dir);
  // Joins with one separator ("a/" + "b" -> "a/b").
  static std::string Combine(std::string_view a, std::string_view b);
};

}  // namespace engine
