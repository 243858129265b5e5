// Preferences: one JSON object of strings and numbers, saved atomically.
#include "engine/Preferences.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

// Keeps typed values in memory and exchanges them with one JSON file. Getters and setters go
// through Loaded, which reads the file on first use and again when the data folder has changed.
// Setters change the map and mark it dirty; nothing reaches the disk until Save writes the whole
// map. The file name and the values belong together, so Save writes to the path that was loaded.
struct Store {
  bool loaded = false;
  std::string loadedFrom;
  bool dirty = false;
  std::map<std::string, Value, std::less<>> values;
};

Store& S() {
  static Store s;
  return s;
}

// Temporary files of saves that never finished (the process died mid-save) are removed once they are old
// enough that no save can still be writing them.
void RemoveStaleTemporaries(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  const std::string prefix = target.filename().string() + ".tmp.";
  const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code fileEc;
    // The time is read with an error code, and on failure the call returns the earliest possible
    // time, which would pass as old. The last test therefore keeps files whose age is unknown.
    if (name.rfind(prefix, 0) == 0 && it->is_regular_file(fileEc) && it->last_write_time(fileEc) < cutoff && !fileEc)
      fs::remove(it->path(), fileEc);
  }
}

void LoadFrom(const std::string& path) {
  RemoveStaleTemporaries(path);
  Store& s = S();
  s.values.clear();
  s.dirty = false;
  // Set before reading, so a missing or broken file counts as loaded and is not read again on each
  // access.
  s.loaded = true;
  s.loadedFrom = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // no file yet
  std::ostringstream ss;
  ss << in.rdbuf();
  // With the last argument false, bad input gives a discarded document instead of an exception.
  auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Error("Preferences: " + path + " is not a JSON object; starting empty");
    return;
  }
  for (auto& [k, v] : doc.items()) {
    // The JSON type decides the stored type. Booleans, nulls, arrays and nested objects are
    // skipped, so a later Save leaves them out.
    if (v.is_string()) s.values[k] = v.get<std::string>();
    else if (v.is_number_integer()) s.values[k] = static_cast<int>(v.get<long long>());
    else if (v.is_number_float()) s.values[k] = v.get<float>();
  }
}

Store& Loaded() {
  Store& s = S();
  std::string path = Preferences::FilePath();
  if (!s.loaded || s.loadedFrom != path) LoadFrom(path);
  return s;
}

// Gives null for a missing key and for a value of another type: after SetInt, GetFloat returns its
// fallback. The pointer leads into the map, so callers copy the value at once.
template <class T>
const T* Find(std::string_view key) {
  Store& s = Loaded();
  auto it = s.values.find(key);
  if (it == s.values.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

void Set(std::string_view key, Value v) {
  Store& s = Loaded();
  s.values[std::string(key)] = std::move(v);
  s.dirty = true;
}

}  // namespace

std::string Preferences::FilePath() { return Paths::PersistentDataPath() + "/preferences.json"; }

std::string Preferences::GetString(std::string_view key, std::string_view fallback) {
  const auto* v = Find<std::string>(key);
  return v ? *v : std::string(fallback);
}

void Preferences::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

int Preferences::GetInt(std::string_view key, int fallback) {
  const auto* v = Find<int>(key);
  return v ? *v : fallback;
}

void Preferences::SetInt(std::string_view key, int value) { Set(key, value); }

float Preferences::GetFloat(std::string_view key, float fallback) {
  const auto* v = Find<float>(key);
  return v ? *v : fallback;
}

void Preferences::SetFloat(std::string_view key, float value) { Set(key, value); }

bool Preferences::HasKey(std::string_view key) { return Loaded().values.contains(key); }

void Preferences::DeleteKey(std::string_view key) {
  Store& s = Loaded();
  auto it = s.values.find(key);
  // Deleting an absent key leaves the store unchanged and does not mark it dirty.
  if (it == s.values.end()) return;
  s.values.erase(it);
  s.dirty = true;
}

void Preferences::DeleteAll() {
  Store& s = Loaded();
  s.values.clear();
  s.dirty = true;
}

bool Preferences::Save() {
  Store& s = Loaded();
  // Starts as an object so that an empty store is written as {} and not as null, which LoadFrom
  // would reject.
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [k, v] : s.values) std::visit([&, &key = k](const auto& x) { doc[key] = x; }, v);
  // A stored string cut inside a letter must not stop the save: the broken bytes become U+FFFD.
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // On failure the dirty flag stays set, so the changes still count as unsaved and Save can be
  // tried again.
  if (!Files::WriteAllText(s.loadedFrom, text + "\n")) return false;
  s.dirty = false;
  return true;
}

// Reads the file even if it is already loaded, dropping unsaved changes.
void Preferences::Reload() { LoadFrom(FilePath()); }

// Asks the store directly, so this question alone never loads the file.
bool Preferences::HasUnsavedChanges() { return S().loaded && S().dirty; }

}  // namespace engine
