// One whole download run of the sample folder by the game (the real main scene, headless, frames as fast as
// they go) against the local content service, beside fetching the same files with curl one by one and eight
// at a time. Prints the times and their ratios (one run; nothing is asserted).
//
//   content_download_run
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "content/UpdateDataParser.h"
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "http/Request.h"
#include "scene/MainScene.h"
#include "services/content/ContentService.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

bool RestartScreenUp() {
  auto* go = engine::GameObject::Find("ContentCanvas");
  auto* restart = go ? go->FindChild("RestartScreen") : nullptr;
  return restart && restart->activeInHierarchy();
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path data = fs::temp_directory_path() / ("zorvik-bench-download-" + std::to_string(::getpid()));
  fs::remove_all(data);
  fs::create_directories(data);

  services::ContentOptions o;
  o.port = 0;
  o.folder = ZORVIK_SAMPLE_CONTENT_DIR;
  o.accessLog = false;
  services::ContentService service(o);
  const std::string base = "http://127.0.0.1:" + std::to_string(service.Start());

  engine::Log::SetEcho(false);
  engine::Paths::SetDataDir(data.string());
  engine::Preferences::Reload();
  zorvik::UpdateDataParser::SetContentHost(base);
  zorvik::RegisterScenes();
  if (!engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName)) return 1;

  // The run begins with its own list request (the second one); it ends when the restart screen is up.
  Clock::time_point runStart{};
  long frames = 0, runFrames = 0;
  const auto giveUp = Clock::now() + std::chrono::seconds(120);
  while (!RestartScreenUp() && Clock::now() < giveUp) {
    engine::RunFrame(1.0 / 60.0);
    ++frames;
    if (runStart == Clock::time_point{}) {
      int lists = 0;
      for (const auto& r : service.Requests()) lists += r.path == "/api/v1/campaigns" ? 1 : 0;
      if (lists >= 2) runStart = Clock::now();
    } else {
      ++runFrames;
    }
    if (http::ActiveRequestCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  const double runSeconds = Seconds(runStart);
  if (!RestartScreenUp()) {
    std::fprintf(stderr, "the run did not finish\n");
    return 1;
  }

  // The files the run fetched, in its order (the first list request was the start-up check's).
  std::vector<std::string> urls;
  bool seenCheck = false;
  for (const auto& r : service.Requests()) {
    if (r.path == "/api/v1/campaigns" && !seenCheck) {
      seenCheck = true;
      continue;
    }
    urls.push_back(base + r.path + (r.query.empty() ? "" : "?" + r.query));
  }
  engine::Shutdown();
  const fs::path list = data / "urls.txt";
  {
    std::ofstream out(list);
    for (const auto& u : urls) out << "\"" << u << "\"\n";
  }
  auto curl = [&](int parallel) {
    const std::string cmd = "xargs -P " + std::to_string(parallel) + " -n 1 curl -s -f -o /dev/null < \"" +
                            list.string() + "\"";
    const auto t = Clock::now();
    const int rc = std::system(cmd.c_str());
    if (rc != 0) std::fprintf(stderr, "curl reported a failure (%d)\n", rc);
    return Seconds(t);
  };
  const double one = curl(1);
  const double eight = curl(8);

  std::printf("files fetched by the run:        %zu\n", urls.size());
  std::printf("game run (frames as fast as they go): %.3f s in %ld frames (at 60 fps these frames take %.2f s)\n",
              runSeconds, runFrames, runFrames / 60.0);
  std::printf("curl one by one:                 %.3f s\n", one);
  std::printf("curl eight at a time:            %.3f s\n", eight);
  std::printf("ratio game / curl one by one:    %.2f\n", runSeconds / one);
  std::printf("ratio game / curl eight at once: %.2f\n", runSeconds / eight);
  service.Stop();
  std::error_code ec;
  fs::remove_all(data, ec);
  return 0;
}
