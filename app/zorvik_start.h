#pragma once
// The game's own start, shared by the game program and the end-to-end test driver, so both start the
// same game: the time scale, the content host, the scenes registered and the start scene built (which
// opens the main scene). Call after HandOverServiceSettings and once the window and audio exist.
#include <map>
#include <memory>
#include <string>

#include "engine/DataFolderLock.h"

#include "zorvik_settings.h"

namespace zorvik::app {

// The data folder of this run: created and locked, so one game at a time owns its preferences and stored
// content, and given the log file <dataDir>/zorvik.log with every line (the terminal gets warnings and
// errors, every line with --verbose). Null, with `error` for the player, when another game holds it.
std::unique_ptr<engine::DataFolderLock> OpenDataFolder(const Options& options, const std::string& dataDir,
                                                       std::string& error);

// False when the start scene cannot be built.
bool StartGame(const std::map<std::string, Resolved>& settings);

}  // namespace zorvik::app
