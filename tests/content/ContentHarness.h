#pragma once
// The real main scene against the real content service, in-process on an ephemeral port, with a data folder
// of its own. Frames run on the manual clock as fast as they go; the HTTP transfers are real, so waits are
// bounded by wall time too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "services/content/ContentService.h"
#include "content/LobbySide.h"
#include "content/UpdateDataParser.h"
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "http/Request.h"
#include "scene/MainScene.h"
#include "support/FreshData.h"
#include "support/SceneDriver.h"

namespace content_test {

namespace fs = std::filesystem;

inline const fs::path kSample = fs::path(ZORVIK_SOURCE_DIR) / "sample-content";
inline const fs::path kFixtures = fs::path(ZORVIK_SOURCE_DIR) / "tests/fixtures/content";

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ContentEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Reset();
    dataDir = support::FreshDataFolder("zorvik-content");
    engine::Preferences::Save();
    engine::Log::ClearCaptured();
    connectsBefore = zorvik::lobby_side::ConnectRequests();
    http::SetDefaultTimeouts(http::Timeouts{2.0, 2.0, 0.0});
  }
  void TearDown() override {
    engine::Reset();
    if (service) service->Stop();
    connectsBefore = zorvik::lobby_side::ConnectRequests();
    http::SetDefaultTimeouts(http::Timeouts{});
    engine::Preferences::DeleteAll();
    engine::Paths::SetDataDir("");
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    engine::Log::SetEcho(true);
  }

  // Serves `folder`; the game is pointed at it.
  void Serve(const fs::path& folder) {
    services::ContentOptions o;
    o.port = 0;
    o.folder = folder.string();
    o.reportsPath = ":memory:";
    o.hooks = true;
    o.accessLog = false;
    service = std::make_unique<services::ContentService>(o);
    base = "http://127.0.0.1:" + std::to_string(service->Start());
    zorvik::UpdateDataParser::SetContentHost(base);
  }
  // A host where nothing listens.
  void PointAtNothing() { zorvik::UpdateDataParser::SetContentHost("http://127.0.0.1:1"); }

  void BuildMainScene() {
    zorvik::RegisterScenes();
    ASSERT_TRUE(engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName));
  }

  // Serves `folder`, lets the main scene download it up to the restart screen, then clears the scene as a
  // restart does; the next BuildMainScene reads the stored content.
  void DownloadAndRestart(const fs::path& folder) {
    Serve(folder);
    BuildMainScene();
    ASSERT_TRUE(RunUntil([] { return support::SceneDriver::IsActive("ContentCanvas/RestartScreen"); }, 1e6, 120));
    engine::Reset();
    engine::Preferences::Reload();
  }

  // Frames of 1/60 s until `done` (or `gameSeconds` of game time or `wallSeconds` pass); returns done().
  bool RunUntil(const std::function<bool()>& done, double gameSeconds, double wallSeconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    const double until = engine::Time::timeAsDouble() + gameSeconds;
    while (!done()) {
      if (engine::Time::timeAsDouble() > until || std::chrono::steady_clock::now() > end) return false;
      engine::RunFrame(1.0 / 60.0);
      if (http::ActiveRequestCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  void Run(double gameSeconds) {
    RunUntil([] { return false; }, gameSeconds);
  }

  int ListRequests() const {
    int n = 0;
    for (const auto& r : service->Requests()) n += r.path == "/api/v1/campaigns" ? 1 : 0;
    return n;
  }

  // Connection requests the content side made since this test (or its last restart) began.
  int ConnectsAsked() const { return zorvik::lobby_side::ConnectRequests() - connectsBefore; }
  int connectsBefore = 0;

  fs::path Root() const { return dataDir / "GlimmerkinZorvikUpdData"; }

  fs::path dataDir;
  std::unique_ptr<services::ContentService> service;
  std::string base;
};

}  // namespace content_test
