#pragma once
// Scene registration for the game program. For now: a start-up scene whose loader opens the main scene,
// and a main scene with a title. Screens are added here as they are built.
namespace zorvik {

// The main scene's name.
inline constexpr const char* kMainSceneName = "Torvane_MainGame";
// The scene the program builds first.
inline constexpr const char* kStartSceneName = "Start";

// Registers the scene builders (call once at start).
void RegisterScenes();

}  // namespace zorvik
