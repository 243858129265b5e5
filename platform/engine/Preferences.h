#pragma once
// Key/value preferences in one JSON file ("preferences.json") in the persistent data folder. Loaded on
// first use; Save() writes a temporary file and renames it over the old one, so a crash mid-save leaves
// the previous file intact. Absent keys read as "" / 0 / 0.0 (or the given default).
#include <string>
#include <string_view>

namespace engine {

class Preferences {
 public:
  static std::string GetString(std::string_view key, std::string_view fallback = "");
  static void SetString(std::string_view key, std::string_view value);
  static int GetInt(std::string_view key, int fallback = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float fallback = 0.0f);
  static void SetFloat(std::string_view key, float value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Returns false (and logs) when the file could not be written; the old file then stays.
  static bool Save();
  // Drops unsaved changes and reads the file again (also after the data folder changed).
  static void Reload();
  static bool HasUnsavedChanges();
  // Full path of the file.
  static std::string FilePath();
};

}  // namespace engine
