// zorvik: the game program. Builds the start-up scene (which opens the main scene) and runs the frame loop
// on the wall clock, in a window when a display is there, else headless.
#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "device/Device.h"
#include "engine/Engine.h"
#include "media/Audio.h"
#include "render/Renderer.h"
#include "zorvik_service_settings.h"
#include "zorvik_settings.h"
#include "zorvik_start.h"

namespace {

std::atomic<bool> gStop{false};

void OnSignal(int) { gStop = true; }

// The display is gone: nothing more can be drawn. Keep what the player changed and end at once.
void OnDisplayLost() {
  engine::Log::Error("zorvik: the display connection was lost; stopping");
  try {
    if (engine::Preferences::HasUnsavedChanges()) engine::Preferences::Save();
  } catch (...) {
  }
}

bool DisplayPresent() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return std::string(driver) != "dummy" && std::string(driver) != "offscreen";
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorvik::app;
  Options options;
  std::string error;
  if (!ParseArgs({argv + 1, argv + argc}, options, error)) {
    std::cerr << "zorvik: " << error << "\n" << Usage();
    return 2;
  }
  if (options.help) {
    std::cout << Usage();
    return 0;
  }
  if (!options.dataDir.empty()) engine::Paths::SetDataDir(options.dataDir);
  const std::string dataDir = engine::Paths::PersistentDataPath();
  auto dataLock = OpenDataFolder(options, dataDir, error);
  if (!dataLock) {
    std::cerr << "zorvik: " << error << "\n";
    return 1;
  }

  std::vector<std::string> warnings;
  const auto settings = LoadSettings(options, dataDir, warnings);
  for (const auto& w : warnings) engine::Log::Warning("zorvik: " + w);
  HandOverServiceSettings(settings);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  std::unique_ptr<render::Renderer> renderer;
  bool headless = options.headless;
  if (!headless && !DisplayPresent()) {
    engine::Log::Info("zorvik: no display found, running headless");
    headless = true;
  }
  if (!headless) {
    render::Renderer::SetDisplayLostHandler(&OnDisplayLost);
    renderer = render::Renderer::CreateWindow("zorvik", 1280, 720, &error);
    if (!renderer) {
      engine::Log::Warning("zorvik: cannot open a window (" + error + "), running headless");
      headless = true;
    }
  } else if (!options.screenshot.empty()) {
    // Headless draws nothing, except into an offscreen frame when a screenshot is asked for.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // an SDL_VIDEODRIVER in the environment still wins
    renderer = render::Renderer::CreateOffscreen(1280, 720, &error);
    if (!renderer) engine::Log::Warning("zorvik: no offscreen frame for the screenshot: " + error);
  }
  if (renderer) renderer->Install();
  device::SetSleepTimeout(device::sleepTimeout());  // the window exists now: apply the screen-sleep setting
  // The audio device opens at the first sound, off the start-up path; headless needs no real device (the
  // clips keep their timing on the game clock), so it never probes for one.
  if (headless) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");

  engine::SceneManager::sceneLoaded().Subscribe([](const std::string& name) {
    engine::Log::Info("zorvik: scene " + name + " loaded");
  });

  const int frameLimit = options.frames;
  const double timeLimit = options.quitAfter;
  engine::AddFrameHook(engine::Phase::Input, [&] {
    if (gStop) {
      engine::Log::Info("zorvik: signal received, stopping");
      engine::Quit();
    }
    if (renderer && renderer->closeRequested()) engine::Quit();
    if (frameLimit > 0 && engine::Time::frameCount() >= frameLimit) engine::Quit();
    if (timeLimit > 0 && engine::Time::realtimeSinceStartup() >= timeLimit) engine::Quit();
  });

  engine::Log::Info(std::string("zorvik: starting ") + (renderer && !headless ? "windowed" : "headless") +
                    ", data folder " + dataDir + ", content host " + settings.at("contentHost").value);
  if (!StartGame(settings)) {
    engine::Log::Error("zorvik: the start scene cannot be built");
    return 1;
  }
  engine::RunWallClock(60.0);

  int rc = 0;
  if (!options.screenshot.empty()) {
    if (!renderer || !renderer->SavePNG(options.screenshot, &error)) {
      engine::Log::Error("zorvik: cannot write the screenshot: " + (renderer ? error : std::string("no frame")));
      rc = 1;
    }
  }
  engine::Shutdown();
  renderer.reset();
  media::ShutdownAudio();
  SDL_Quit();
  engine::Log::Info("zorvik: stopped");
  return rc;
}
