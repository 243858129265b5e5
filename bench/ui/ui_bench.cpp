// Layout and drawing costs of a UI tree: a frame's layout pass over a tree of rows, and drawing it with the
// software renderer at 1080p next to a bare clear-and-present of the same frame (counts and ratios; the
// figures script prints them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "media/Paint.h"
#include "render/Renderer.h"
#include "ui/Canvas.h"
#include "ui/Graphic.h"
#include "ui/Layout.h"
#include "ui/LayoutSystem.h"
#include "ui/Text.h"

namespace {

void Quiet() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  engine::Log::SetEcho(false);
  engine::Reset();
}

engine::GameObject* Node(const std::string& name, engine::GameObject* parent) {
  auto* go = engine::GameObject::Create(name, parent);
  go->AddComponent<ui::RectTransform>();
  return go;
}

// A full-screen canvas of `rows` rows in a vertical group, each a panel with a picture and a label.
engine::GameObject* Screen(int rows) {
  auto* canvas = Node("Canvas", nullptr);
  canvas->AddComponent<ui::Canvas>();
  auto* list = Node("List", canvas);
  auto* rt = list->GetComponent<ui::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  list->AddComponent<ui::VerticalLayoutGroup>();
  auto panel = media::Sprite::FromTexture(media::Painted(24, 24, [](float x, float y) {
    const bool edge = x < 4 || y < 4 || x > 20 || y > 20;
    return edge ? media::Color32{255, 255, 255, 255} : media::Color32{40, 60, 90, 230};
  }));
  panel->border = {6, 6, 6, 6};
  for (int i = 0; i < rows; ++i) {
    auto* row = Node("Row", list);
    row->GetComponent<ui::RectTransform>()->sizeDelta = {0, 40};
    auto* img = row->AddComponent<ui::Image>();
    img->sprite = panel;
    img->type = ui::Image::Type::Sliced;
    auto* label = Node("Label", row);
    auto* lrt = label->GetComponent<ui::RectTransform>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    lrt->sizeDelta = {0, 0};
    auto* t = label->AddComponent<ui::Text>();
    t->text = "Row " + std::to_string(i) + ": which planet has the most moons?";
    t->fontSize = 24;
  }
  return canvas;
}

// One frame (all phases, layout included, nothing drawn) over a tree that does not change.
void BM_FrameLayoutUnchanged(benchmark::State& state) {
  Quiet();
  Screen(static_cast<int>(state.range(0)));
  engine::RunFrames(3);
  for (auto _ : state) engine::RunFrame(1.0 / 60.0);
  state.counters["nodes"] = static_cast<double>(state.range(0) * 2 + 2);
  engine::Reset();
}
BENCHMARK(BM_FrameLayoutUnchanged)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// A full layout pass after one label changed.
void BM_LayoutAfterATextChange(benchmark::State& state) {
  Quiet();
  auto* canvas = Screen(static_cast<int>(state.range(0)));
  engine::RunFrames(3);
  auto* t = canvas->GetComponentInChildren<ui::Text>();
  int n = 0;
  for (auto _ : state) {
    t->text = "Row changed " + std::to_string(++n);
    ui::LayoutSystem::ForceUpdate();
  }
  engine::Reset();
}
BENCHMARK(BM_LayoutAfterATextChange)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Drawing at 1920x1080 with the software renderer: a bare clear (no canvas) and the rows screen.
void BM_Draw1080(benchmark::State& state) {
  Quiet();
  std::string error;
  auto r = render::Renderer::CreateOffscreen(1920, 1080, &error);
  if (!r) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The bare clear is drawn and presented every time; a screen that does not change may skip the frame.
  if (state.range(0) > 0) Screen(static_cast<int>(state.range(0)));
  else r->SetSkipUnchanged(false);
  engine::RunFrames(3);
  for (auto _ : state) {
    r->Draw();
    r->Present();
  }
  r.reset();
  engine::Reset();
}
BENCHMARK(BM_Draw1080)->Arg(0)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
