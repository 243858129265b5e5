/*
 * Prepares the data folder, then starts the game on it. The program calls OpenDataFolder before
 * LoadSettings, which reads settings.json from that folder, and holds the returned lock until main
 * ends. StartGame comes last, with the resolved settings.
 */
#include "zorvik_start.h"

#include <filesystem>

#include "content/UpdateDataParser.h"
#include "engine/Engine.h"
#include "scene/MainScene.h"

namespace zorvik::app {

std::unique_ptr<engine::DataFolderLock> OpenDataFolder(const Options& options, const std::string& dataDir,
                                                       std::string& error) {
  engine::Log::SetTerminalLevel(options.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  // One game per data folder: two would overwrite each other's preferences and stored content.
  auto lock = engine::DataFolderLock::Acquire(dataDir, &error);
  if (!lock) return nullptr;
  // The log file is set after the lock is held, so a second game refused on the same folder does
  // not touch the first one's log.
  if (!engine::Log::SetFile(dataDir + "/zorvik.log"))
    engine::Log::Warning("zorvik: cannot write the log file " + dataDir + "/zorvik.log");
  return lock;
}

bool StartGame(const std::map<std::string, Resolved>& settings) {
  engine::Time::SetTimeScale(std::stof(settings.at("timeScale").value));
  zorvik::UpdateDataParser::SetContentHost(settings.at("contentHost").value);
  zorvik::RegisterScenes();
  return engine::SceneManager::BuildSceneNow(zorvik::kStartSceneName);
}

}  // namespace zorvik::app
