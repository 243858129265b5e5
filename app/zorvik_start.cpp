#include "zorvik_start.h"

#include "content/UpdateDataParser.h"
#include "engine/Engine.h"
#include "scene/MainScene.h"

namespace zorvik::app {

bool StartGame(const std::map<std::string, Resolved>& settings) {
  engine::Time::SetTimeScale(std::stof(settings.at("timeScale").value));
  zorvik::UpdateDataParser::SetContentHost(settings.at("contentHost").value);
  zorvik::RegisterScenes();
  return engine::SceneManager::BuildSceneNow(zorvik::kStartSceneName);
}

}  // namespace zorvik::app
