#pragma once
// Scene registration for the game program. For now: a start-up scene whose loader opens the main scene,
// and a main scene with a title. Screens are added here as they are built.
#include <string>

#include "engine/Component.h"

namespace zorvik {

// The main scene's name.
inline constexpr const char* kMainSceneName = "Torvane_MainGame";
// The scene the program builds first.
inline constexpr const char* kStartSceneName = "Start";

// Loads a scene by name on its first fixed step.
class SceneLoader : public engine::Component {
 public:
  std::string sceneName = kMainSceneName;
  void FixedUpdate() override;

 private:
  bool requested_ = false;
};

// Registers the scene builders (call once at start).
void RegisterScenes();

}  // namespace zorvik
