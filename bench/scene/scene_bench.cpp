// The real main scene: CPU per frame headless (as loaded, and with a quiz question being typed) and the
// software renderer's frame at 1920x1080 with the quiz up. Runs in a temporary data folder it removes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/AutoUpdateFromApiCtrl.h"
#include "core/MSG_ID.h"
#include "core/QuestionRecvFormat.h"
#include "core/RXMsg.h"
#include "core/User.h"
#include "engine/Engine.h"
#include "game/quiz/QuizMngr.h"
#include "render/Renderer.h"
#include "rx/MessageBroker.h"
#include "scene/MainScene.h"

namespace {

namespace fs = std::filesystem;

class MainScene {
 public:
  MainScene() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::Log::SetEcho(false);
    engine::Reset();
    dir_ = fs::temp_directory_path() / ("zorvik-scene-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    engine::Paths::SetDataDir(dir_.string());
    engine::Preferences::Reload();
    zorvik::RegisterScenes();
    built_ = engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName);
    // No content service here: its failure popup would stay over the screens.
    engine::Destroy(engine::FindObjectOfType<zorvik::AutoUpdateFromApiCtrl>());
    engine::RunFor(2.0);
  }
  ~MainScene() {
    engine::Reset();
    engine::Paths::SetDataDir("");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool built() const { return built_; }
  // Asks a question of the first category; the answers type themselves in over the next second.
  static void Ask() {
    rx::MessageBroker::Default().Publish(
        zorvik::RXMsg::Create(zorvik::MSG_ID::SET_USER_STATS_ATSTART, std::make_shared<zorvik::User>()));
    auto q = std::make_shared<zorvik::QuestionRecvFormat>();
    q->categoryID = 0;
    q->categoryCode = 1;
    rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(zorvik::MSG_ID::SEND_SELECTED_QUESTION_DETAILS, q));
  }

 private:
  fs::path dir_;
  bool built_ = false;
};

void BM_MainSceneFrameHeadless(benchmark::State& state) {
  MainScene scene;
  if (!scene.built()) return state.SkipWithError("the main scene was not built");
  if (state.range(0)) MainScene::Ask();
  engine::RunFrames(5);
  if (state.range(0) && !engine::Log::Contains("Quesstion ID")) return state.SkipWithError("no question was asked");
  for (auto _ : state) engine::RunFrame(1.0 / 60.0);
}
BENCHMARK(BM_MainSceneFrameHeadless)->ArgName("quiz")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Frames of 1/60 s with the quiz typing its answers, drawn at 1080p.
void BM_MainSceneQuizDraw1080(benchmark::State& state) {
  MainScene scene;
  if (!scene.built()) return state.SkipWithError("the main scene was not built");
  std::string error;
  auto r = render::Renderer::CreateOffscreen(1920, 1080, &error);
  if (!r) return state.SkipWithError(error.c_str());
  r->Install();
  r->SetSkipUnchanged(false);  // every frame drawn in full, as while the answers are being typed
  MainScene::Ask();
  engine::RunFrame(1.0 / 60.0);
  if (!engine::Log::Contains("Quesstion ID")) return state.SkipWithError("no question was asked");
  for (auto _ : state) engine::RunFrame(1.0 / 60.0);
  state.counters["drawn"] = static_cast<double>(r->drawnCount());
  state.counters["culled"] = static_cast<double>(r->culledCount());
  r.reset();
}
BENCHMARK(BM_MainSceneQuizDraw1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
