#pragma once
// A scene test's start: SDL on its dummy drivers, and the test's own empty data folder made current with
// empty preferences, so nothing from another test or from a player's folder is read.
#include <stdlib.h>

#include <filesystem>
#include <string_view>

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "support/TempFolder.h"

namespace support {

inline std::filesystem::path FreshDataFolder(std::string_view prefix) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::filesystem::path dir = TestTempFolder(prefix);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  engine::Paths::SetDataDir(dir.string());
  engine::Preferences::Reload();
  engine::Preferences::DeleteAll();
  return dir;
}

}  // namespace support
