// The reactive layer's ties to the frame loop: tick streams, samplers, the main-thread dispatcher and the
// worker pool.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "rx/MainThreadDispatcher.h"
#include "rx/Observable.h"
#include "rx/Streams.h"
#include "rx/Worker.h"

namespace rx {

namespace {

// Whichever thread initialises this file's statics counts as the main thread from then on.
const std::thread::id gMainThread = std::this_thread::get_id();

struct Sampler {
  std::function<bool()> fn;
  bool disposed = false;
};

// Main-thread state.
struct Ticks {
  std::shared_ptr<Subject<long>> everyUpdate = Subject<long>::Create();
  std::shared_ptr<Subject<long>> everyFixed = Subject<long>::Create();
  // Raised before it is emitted, so the first fixed step reports 1.
  long fixedCount = 0;
  std::vector<std::shared_ptr<Sampler>> frameSamplers;
  std::vector<std::shared_ptr<Sampler>> fixedSamplers;
  bool hooked = false;
};

Ticks& T() {
  static Ticks t;
  return t;
}

// Runs over a copy, so a callback may add or dispose samplers; one added now first runs in the
// next pass. A sampler that throws is logged and stays registered.
void RunSamplers(std::vector<std::shared_ptr<Sampler>>& list) {
  auto snapshot = list;
  for (auto& s : snapshot) {
    if (s->disposed) continue;
    try {
      if (!s->fn()) s->disposed = true;
    } catch (...) {
      detail::ReportHandlerException(std::current_exception());
    }
  }
  std::erase_if(list, [](const auto& s) { return s->disposed; });
}

// Thread pool and dispatcher queue. The pool is declared last so it is joined before the queue goes.
struct Shared {
  std::mutex queueMu;
  std::deque<std::function<void()>> queue;

  std::mutex poolMu;
  std::condition_variable poolCv;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::vector<std::thread> workers;

  ~Shared() {
    {
      // Set under the lock so that a worker which has just tested the condition cannot fall asleep
      // past the notification.
      std::lock_guard lock(poolMu);
      stopping = true;
    }
    poolCv.notify_all();
    for (auto& w : workers)
      if (w.joinable()) w.join();
  }

  void WorkerLoop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(poolMu);
        poolCv.wait(lock, [&] { return stopping || !jobs.empty(); });
        // Stopping alone is not enough to leave: queued jobs are still run, so shutdown waits for
        // them.
        if (stopping && jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();  // Start() catches the work's exceptions
    }
  }
};

Shared& Sh() {
  static Shared s;
  return s;
}

// Connects this layer to the frame loop once. The flag has no lock, which is why Post calls this
// only from the main thread.
void EnsureHooks() {
  Ticks& t = T();
  if (t.hooked) return;
  t.hooked = true;
  engine::AddFrameHook(engine::Phase::FixedStep, [] {
    Ticks& x = T();
    ++x.fixedCount;
    x.everyFixed->OnNext(x.fixedCount);
    RunSamplers(x.fixedSamplers);
  });
  engine::AddFrameHook(engine::Phase::Update, [] { T().everyUpdate->OnNext(engine::Time::frameCount()); });
  // Samplers go first, so anything they post is drained in the same frame.
  engine::AddFrameHook(engine::Phase::Routines, [] {
    RunSamplers(T().frameSamplers);
    MainThreadDispatcher::Drain();
  });
}

}  // namespace

namespace detail {

void ReportHandlerException(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    engine::Log::Error(std::string("Exception in a subscriber: ") + ex.what());
  } catch (...) {
    engine::Log::Error("Exception in a subscriber");
  }
}

void ReportUnhandledError(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    engine::Log::Error(std::string("Unhandled stream error: ") + ex.what());
  } catch (...) {
    engine::Log::Error("Unhandled stream error");
  }
}

// Disposing only marks the sampler; the entry, and whatever its function captured, stays in the
// list until the next RunSamplers pass.
Subscription AddSampler(FrameCountType when, std::function<bool()> sample) {
  EnsureHooks();
  auto s = std::make_shared<Sampler>();
  s->fn = std::move(sample);
  auto& list = when == FrameCountType::FixedUpdate ? T().fixedSamplers : T().frameSamplers;
  list.push_back(s);
  return Subscription([s] { s->disposed = true; });
}

void SubmitWork(std::function<void()> job) {
  // Installed up front, because a Post from a worker does not install them and its work would
  // otherwise wait undrained.
  EnsureHooks();
  Shared& sh = Sh();
  {
    std::lock_guard lock(sh.poolMu);
    if (sh.workers.empty()) {
      // Two to four threads, started by the first job: a reported 0, meaning unknown, gives 2,
      // while 3 gives 3 and 16 gives 4.
      std::size_t n = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
      for (std::size_t i = 0; i < n; ++i) sh.workers.emplace_back([&sh] { sh.WorkerLoop(); });
    }
    sh.jobs.push_back(std::move(job));
  }
  sh.poolCv.notify_one();
}

std::size_t WorkerThreadCount() {
  std::lock_guard lock(Sh().poolMu);
  return Sh().workers.size();
}

}  // namespace detail

Observable<long> EveryUpdate() {
  EnsureHooks();
  return T().everyUpdate->AsObservable();
}

Observable<long> EveryFixedUpdate() {
  EnsureHooks();
  return T().everyFixed->AsObservable();
}

void MainThreadDispatcher::Post(std::function<void()> fn) {
  if (IsMainThread()) EnsureHooks();
  std::lock_guard lock(Sh().queueMu);
  Sh().queue.push_back(std::move(fn));
}

// Takes the whole queue under the lock and runs it unlocked, so a callback can Post without
// deadlock and its work waits for the next drain. A throwing callback is logged and the rest still
// run.
void MainThreadDispatcher::Drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(Sh().queueMu);
    batch.swap(Sh().queue);
  }
  for (auto& fn : batch) {
    try {
      fn();
    } catch (...) {
      detail::ReportHandlerException(std::current_exception());
    }
  }
}

bool MainThreadDispatcher::IsMainThread() { return std::this_thread::get_id() == gMainThread; }

// Excludes a batch that Drain has already taken.
std::size_t MainThreadDispatcher::Pending() {
  std::lock_guard lock(Sh().queueMu);
  return Sh().queue.size();
}

}  // namespace rx
