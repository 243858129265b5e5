#pragma once
// Scenes: registered builders by name. LoadScene is carried out at the end of the frame: every object not
// kept with DontDestroyOnLoad is destroyed, then the builder builds the new scene; all its Awakes run
// before any Start.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/AsyncOperation.h"
#include "engine/Event.h"

namespace engine {

struct SceneInfo {
  std::string name;
  int buildIndex = -1;  // registration order; -1 before any scene was built
};

class SceneManager {
 public:
  // Replaces an earlier builder of that name (keeping its build index).
  static void RegisterScene(std::string name, std::function<void()> build);
  static bool HasScene(std::string_view name);
  // Requests a load at the end of this frame. An unknown name logs an error and changes nothing.
  static void LoadScene(std::string_view name);
  static void LoadScene(int buildIndex);
  // Same, with an operation that is done once the new scene is built.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Builds a scene now, outside the frame loop (start-up and tests): same destroy-then-build steps.
  static bool BuildSceneNow(std::string_view name);
  static SceneInfo GetActiveScene();
  static int sceneCountInBuildSettings();
  // Raised after a scene was built, with its name.
  static Event<const std::string&>& sceneLoaded();
};

}  // namespace engine
