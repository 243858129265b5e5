#pragma once
// Where the game keeps its files.
#include <string>

namespace engine {

class Paths {
 public:
  // --data-dir (SetDataDir), else $ZORVIK_DATA_DIR, else $XDG_DATA_HOME/zorvik, else ~/.local/share/zorvik.
  // Created on first use. No trailing separator.
  static std::string PersistentDataPath();
  static void SetDataDir(std::string dir);  // "" clears the override
  static char DirectorySeparator() { return '/'; }

  // Built-in resources folder: SetResourcesDir, else $ZORVIK_RESOURCES_DIR, else the installed folder.
  static std::string ResourcesPath();
  static void SetResourcesDir(std::string dir);
};

}  // namespace engine
