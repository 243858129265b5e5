#pragma once
// Built-in resources by resource name: "Quiz/UIText" -> <resources>/Quiz/UIText.json (or .txt).
// Names are relative; ".." and absolute names are refused.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
 public:
  static std::optional<std::string> LoadText(std::string_view name);
  // Raw bytes of a resource file by its relative path with extension ("Sprites/1.png").
  static std::optional<std::string> LoadBytes(std::string_view relativePath);
  // Full path of a resource file (with extension) if it exists and the name is safe.
  static std::optional<std::string> FindFile(std::string_view relativePath);
  // Run-time overrides of text resources (take precedence over files).
  static void OverrideText(std::string name, std::string text);
  static void ClearOverrides();
};

}  // namespace engine
