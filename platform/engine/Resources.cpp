// Built-in resources, read by resource name from the resources folder.
#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {

namespace {

// Built on the first call, so it is usable at any point of start-up. std::less<> lets find() take
// the string_view as it is, without building a std::string.
std::map<std::string, std::string, std::less<>>& Overrides() {
  static std::map<std::string, std::string, std::less<>> m;
  return m;
}

// Relative, no "..", no empty name: a name must never reach outside the resources folder.
bool SafeName(std::string_view name) {
  // A NUL would cut the path short once it reaches the system as a C string, so the file opened
  // would differ from the name checked.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  // Compares whole segments: "a/../b" is refused at its second one, while "a..b/c" passes. The <=
  // covers a trailing slash: for "a/" start becomes 2, the last part is empty and the loop ends.
  while (start <= name.size()) {
    auto end = name.find('/', start);
    auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::optional<std::string> Resources::FindFile(std::string_view relativePath) {
  if (!SafeName(relativePath)) {
    Log::Error("Resources: refused resource name '" + std::string(relativePath) + "'");
    return std::nullopt;
  }
  std::string full = Paths::ResourcesPath() + "/" + std::string(relativePath);
  std::error_code ec;
  // With the error_code the test reads as false on a file system error instead of throwing; a
  // directory is turned down too.
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
  // Overrides come before the name check because they never touch the disk.
  if (auto it = Overrides().find(name); it != Overrides().end()) return it->second;
  if (!SafeName(name)) {
    Log::Error("Resources: refused resource name '" + std::string(name) + "'");
    return std::nullopt;
  }
  // The bare name comes last, so "a.txt" is tried as "a.txt.json", "a.txt.txt" and then "a.txt". A
  // file that exists but cannot be opened lets the next extension have its turn.
  for (const char* ext : {".json", ".txt", ""}) {
    std::string full = Paths::ResourcesPath() + "/" + std::string(name) + ext;
    std::error_code ec;
    if (std::filesystem::is_regular_file(full, ec))
      if (auto text = ReadFile(full)) return text;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadBytes(std::string_view relativePath) {
  auto full = FindFile(relativePath);
  if (!full) return std::nullopt;
  return ReadFile(*full);
}

void Resources::OverrideText(std::string name, std::string text) { Overrides()[std::move(name)] = std::move(text); }

void Resources::ClearOverrides() { Overrides().clear(); }

}  // namespace engine
