// Frame-loop costs: callbacks, routine resumptions and bus deliveries per frame (counts per second).
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "rx/Rx.h"

namespace {

// Three fixtures put a steady load on the engine or on the default message broker, and a fourth
// rebuilds a registered scene on every iteration. Each benchmark starts from Quiet(), which turns
// log echo off and resets the engine, and builds its objects or subscriptions before the timed
// loop. The counters multiply iterations by the load per iteration, and kIsRate turns them into
// rates.
struct Ticker : engine::Component {
  int n = 0;
  void Update() override { ++n; }
  void LateUpdate() override { ++n; }
};

struct Waiter : engine::Component {
  engine::Routine Loop() {
    for (;;) co_await engine::NextFrame();
  }
  void Start() override { StartRoutine(Loop()); }
};

void Quiet() {
  engine::Log::SetEcho(false);
  engine::Reset();
}

void BM_FrameWithComponents(benchmark::State& state) {
  Quiet();
  for (int i = 0; i < state.range(0); ++i) engine::GameObject::Create("t")->AddComponent<Ticker>();
  for (auto _ : state) engine::RunFrame(1.0 / 60.0);
  // Two callbacks per Ticker: 100 components over 50 frames count as 10000.
  state.counters["callbacks"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0) * 2),
                                                   benchmark::Counter::kIsRate);
  engine::Reset();
}
BENCHMARK(BM_FrameWithComponents)->Arg(100)->Arg(1000)->Arg(10000);

void BM_RoutineResumes(benchmark::State& state) {
  Quiet();
  for (int i = 0; i < state.range(0); ++i) engine::GameObject::Create("w")->AddComponent<Waiter>();
  // One untimed frame comes first, so the routines' start-up stays out of the measured loop.
  engine::RunFrame(1.0 / 60.0);
  for (auto _ : state) engine::RunFrame(1.0 / 60.0);
  state.counters["resumes"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
  engine::Reset();
}
BENCHMARK(BM_RoutineResumes)->Arg(100)->Arg(1000)->Arg(10000);

struct Msg {
  int id;
};

void BM_BrokerPublish(benchmark::State& state) {
  Quiet();
  auto& broker = rx::MessageBroker::Default();
  long sum = 0;
  std::vector<rx::Subscription> subs;
  for (int i = 0; i < state.range(0); ++i)
    subs.push_back(broker.Receive<Msg>().Subscribe([&sum](const Msg& m) { sum += m.id; }));
  for (auto _ : state) broker.Publish(Msg{1});
  benchmark::DoNotOptimize(sum);
  state.counters["deliveries"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
  // The handlers hold a reference to the local sum and the broker outlives this function, so they
  // must be disposed before returning.
  for (auto& s : subs) s.Dispose();
}
BENCHMARK(BM_BrokerPublish)->Arg(1)->Arg(10)->Arg(100);

void BM_SceneReload(benchmark::State& state) {
  Quiet();
  int objects = static_cast<int>(state.range(0));
  // The object count is captured by value, so the stored builder does not depend on this stack
  // frame.
  engine::SceneManager::RegisterScene("S", [objects] {
    for (int i = 0; i < objects; ++i) engine::GameObject::Create("o")->AddComponent<Ticker>();
  });
  for (auto _ : state) engine::SceneManager::BuildSceneNow("S");
  state.counters["objects"] =
      benchmark::Counter(static_cast<double>(state.iterations() * objects), benchmark::Counter::kIsRate);
  engine::Reset();
}
BENCHMARK(BM_SceneReload)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
