#pragma once
// The game's own start, shared by the game program and the end-to-end test driver, so both start the
// same game: the time scale, the content host, the scenes registered and the start scene built (which
// opens the main scene). Call after HandOverServiceSettings and once the window and audio exist.
#include <map>
#include <string>

#include "zorvik_settings.h"

namespace zorvik::app {

// The terminal gets warnings and errors (every line with --verbose); <dataDir>/zorvik.log gets every line.
void StartLog(const Options& options, const std::string& dataDir);

// False when the start scene cannot be built.
bool StartGame(const std::map<std::string, Resolved>& settings);

}  // namespace zorvik::app
