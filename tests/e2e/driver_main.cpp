// zorvik-e2e-driver: one device of an end-to-end test. Starts the game as the game program does (its
// settings, the start scene that opens the main scene), headless, and plays a script; what it saw goes to
// --events as JSON lines. Exit code 0 when every line passed, 1 when one failed, 2 for bad arguments.
//
//   zorvik-e2e-driver --script FILE [--events FILE] [--clock manual|wall] [--shot-on-error FILE.png]
//                     [game flags: --data-dir DIR,
//                     --realtime-port N, --content-host URL, --time-scale S, ...]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "app/zorvik_service_settings.h"
#include "app/zorvik_settings.h"
#include "app/zorvik_start.h"
#include "e2e/Driver.h"
#include "engine/Engine.h"
#include "media/Audio.h"
#include "scene/MainScene.h"

namespace {

int Usage(const std::string& error) {
  std::cerr << "zorvik-e2e-driver: " << error
            << "\nusage: zorvik-e2e-driver --script FILE [--events FILE] [--clock manual|wall] [--shot-on-error FILE.png]"
               " [game flags]\n"
            << zorvik::app::Usage();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scriptPath, eventsPath, clock = "manual", shot;
  std::vector<std::string> gameArgs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--script" || a == "--events" || a == "--clock" || a == "--shot-on-error") {
      std::string& into = a == "--script" ? scriptPath : a == "--events" ? eventsPath : a == "--clock" ? clock : shot;
      if (!value(into)) return Usage(a + " needs a value");
    } else {
      gameArgs.push_back(a);
    }
  }
  if (scriptPath.empty()) return Usage("--script is required");
  if (clock != "manual" && clock != "wall") return Usage("--clock is manual or wall");
  zorvik::app::Options options;
  std::string error;
  if (!zorvik::app::ParseArgs(gameArgs, options, error)) return Usage(error);

  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) return Usage("cannot read " + scriptPath);
  const auto lines = e2e::ParseScript(std::string(std::istreambuf_iterator<char>(in), {}), error);
  if (!lines) return Usage(scriptPath + ": " + error);
  std::FILE* out = eventsPath.empty() ? stdout : std::fopen(eventsPath.c_str(), "w");
  if (!out) return Usage("cannot write " + eventsPath);

  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!options.dataDir.empty()) engine::Paths::SetDataDir(options.dataDir);
  const std::string dataDir = engine::Paths::PersistentDataPath();
  auto dataLock = zorvik::app::OpenDataFolder(options, dataDir, error);
  if (!dataLock) {
    std::cerr << "zorvik-e2e-driver: " << error << "\n";
    return 1;
  }
  std::vector<std::string> warnings;
  const auto settings = zorvik::app::LoadSettings(options, dataDir, warnings);
  for (const auto& w : warnings) engine::Log::Warning("zorvik: " + w);
  zorvik::app::HandOverServiceSettings(settings);
  media::InitAudio();

  e2e::EventLog log(out);
  int rc = 1;
  {
    e2e::Driver driver(log, clock == "wall");
    driver.shotOnError = shot;
    log.Emit("start", {{"dataDir", dataDir}, {"clock", clock}, {"timeScale", settings.at("timeScale").value}});
    if (!zorvik::app::StartGame(settings)) {
      log.Emit("error", {{"line", 0}, {"verb", ""}, {"message", "the start scene cannot be built"}});
      log.Emit("end", {{"ok", false}});
    } else {
      // The start scene opens the main scene on its first fixed step; the script begins in the main scene.
      try {
        driver.WaitUntil([] { return engine::SceneManager::GetActiveScene().name == zorvik::kMainSceneName; }, 10,
                         "the main scene");
        rc = driver.Run(*lines) ? 0 : 1;
      } catch (const e2e::ScriptError& e) {
        log.Emit("error", {{"line", 0}, {"verb", ""}, {"message", e.what()}});
        log.Emit("end", {{"ok", false}});
      }
    }
    engine::Shutdown();
  }
  media::ShutdownAudio();
  SDL_Quit();
  if (out != stdout) std::fclose(out);
  return rc;
}
