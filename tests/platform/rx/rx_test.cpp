// Message broker, bindings to components, tick streams, value observers and the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "rx/Rx.h"

using namespace engine;

namespace {

// Shared by the tests below and emptied before each one; the handlers write to it through Rec.
std::vector<std::string> gLog;
// Puts the frame number in front, so one comparison checks order and timing together: "c@6"
// recorded in frame 2 becomes "f2:c@6".
void Rec(const std::string& s) {
  std::string line = "f";
  line += std::to_string(Time::frameCount());
  line += ':';
  line += s;
  gLog.push_back(std::move(line));
}

// Text and a number, built without the operator+ overloads this compiler warns about.
template <class N>
std::string Cat(const char* prefix, N n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

struct Ping {
  int n;
};
struct Other {
  std::string text;
};

struct Holder : Component {};

// The default broker outlives a single test, and its handlers may capture a test's locals by
// reference. It is therefore cleared both before and after each test.
class Rx : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Reset();
    Log::ClearCaptured();
    rx::MessageBroker::Default().Clear();
    gLog.clear();
  }
  void TearDown() override {
    Reset();
    rx::MessageBroker::Default().Clear();
    // Leave nothing queued for the next test.
    rx::MainThreadDispatcher::Drain();
  }
  // Frames on the manual clock until `done` or 5 s of wall time (workers run on real threads).
  static bool FramesUntil(const std::function<bool()>& done) {
    // The deadline is wall time because workers do not follow the manual clock. Each turn steps
    // one frame, then sleeps to let them run.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
      RunFrame(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  static Holder* NewHolder(const char* name = "holder") { return GameObject::Create(name)->AddComponent<Holder>(); }
};

TEST_F(Rx, BrokerDeliversSynchronouslyReentrantlyOverASnapshotAndLosesUnheardMessages) {
  auto& broker = rx::MessageBroker::Default();
  broker.Publish(Ping{0});  // nobody listens: lost
  // Both are declared ahead of the first handler because it captures them by reference and fills
  // or disposes them while it runs.
  rx::Subscription b;
  rx::Subscription late;
  auto a = broker.Receive<Ping>().Subscribe([&](const Ping& p) {
    Rec(Cat("A", p.n));
    if (p.n == 1) {
      broker.Publish(Ping{2});  // re-entrant: delivered in full before A(1) returns
      late = broker.Receive<Ping>().Subscribe([](const Ping& q) { Rec(Cat("late", q.n)); });
    }
    if (p.n == 3) b.Dispose();  // disposed before its turn: skipped
  });
  b = broker.Receive<Ping>().Subscribe([](const Ping& p) { Rec(Cat("B", p.n)); });
  broker.Receive<Other>().Subscribe([](const Other& o) { Rec("other:" + o.text); });
  broker.Publish(Ping{1});
  broker.Publish(Other{"x"});
  broker.Publish(Ping{3});
  // Ping 1 goes to the snapshot A and B. A publishes 2, which reaches both before B gets its 1.
  // The late handler joins after that snapshot was taken, so it misses 1. On 3, A disposes B
  // before B's turn, and only the late handler follows.
  EXPECT_EQ(gLog, (std::vector<std::string>{"f0:A1", "f0:A2", "f0:B2", "f0:B1", "f0:other:x", "f0:A3",
                                            "f0:late3"}));
  a.Dispose();
  late.Dispose();
  gLog.clear();
  broker.Publish(Ping{4});
  EXPECT_TRUE(gLog.empty());
}

TEST_F(Rx, AHandlerThatThrowsDoesNotStopTheOthers) {
  auto& broker = rx::MessageBroker::Default();
  // The throwing handler is subscribed first, so the second one is reached only if delivery goes
  // on past the exception. The exception is logged and does not reach the publisher.
  broker.Receive<Ping>().Subscribe([](const Ping&) { throw std::runtime_error("bad handler"); });
  broker.Receive<Ping>().Subscribe([](const Ping& p) { Rec(Cat("ok", p.n)); });
  broker.Publish(Ping{1});
  EXPECT_EQ(gLog, std::vector<std::string>{"f0:ok1"});
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "bad handler"));
}

TEST_F(Rx, SubscriptionBoundWithAddToEndsWithTheComponentOrObject) {
  auto& broker = rx::MessageBroker::Default();
  Holder* h = NewHolder("h");
  GameObject* go = GameObject::Create("go");
  broker.Receive<Ping>().Subscribe([](const Ping& p) { Rec(Cat("h", p.n)); }).AddTo(h);
  broker.Receive<Ping>().Subscribe([](const Ping& p) { Rec(Cat("go", p.n)); }).AddTo(go);
  broker.Publish(Ping{1});
  Destroy(h);  // ends at once, not at the end of the frame
  // The object "go" is still alive, so it alone hears 2.
  broker.Publish(Ping{2});
  Destroy(go);
  broker.Publish(Ping{3});
  auto s = broker.Receive<Ping>().Subscribe([](const Ping&) { Rec("dead owner"); });
  s.AddTo(h);  // already dead: disposed at once
  EXPECT_TRUE(s.IsDisposed());
  broker.Publish(Ping{4});
  EXPECT_EQ(gLog, (std::vector<std::string>{"f0:h1", "f0:go1", "f0:go2"}));
}

TEST_F(Rx, TickStreamsFireAfterTheirCallbacksAndKeepGoingWhileDisabled) {
  struct Ticker : Component {
    void FixedUpdate() override { Rec("FixedUpdate"); }
    void Update() override { Rec("Update"); }
    void Start() override { StartRoutine(Fixed()); }
    Routine Fixed() {
      // The routine never returns by itself; it wakes once per fixed step until its component is
      // destroyed.
      for (;;) {
        co_await FixedStep();
        Rec("fixed routine");
      }
    }
  };
  Ticker* t = GameObject::Create("t")->AddComponent<Ticker>();
  rx::EveryUpdate().Subscribe([](long f) { Rec(Cat("every ", f)); }).AddTo(t);
  rx::EveryFixedUpdate().Subscribe([](long) { Rec("every fixed"); }).AddTo(t);
  RunFrame(0.02);
  // A frame of 0.02 holds one fixed step here. In that step the callback comes first, then the
  // stream, then the waiting routine; the update callback and its stream follow.
  EXPECT_EQ(gLog, (std::vector<std::string>{"f1:FixedUpdate", "f1:every fixed", "f1:fixed routine", "f1:Update",
                                            "f1:every 1"}));
  gLog.clear();
  t->SetEnabled(false);
  RunFrame(0.02);
  // Disabling stops the two overridden callbacks, but neither the streams nor the routine.
  EXPECT_EQ(gLog, (std::vector<std::string>{"f2:every fixed", "f2:fixed routine", "f2:every 2"}));
  Destroy(t);
  gLog.clear();
  RunFrames(2, 0.02);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(Rx, ValueObserverGivesTheFirstValueAtOnceThenChangesOnceAFrame) {
  Holder* h = NewHolder();
  std::string text = "a";
  rx::ObserveEveryValueChanged<std::string>(h, [&] { return text; })
      .Subscribe([](const std::string& v) { Rec(v + Cat("@", CurrentPhase())); },
                 nullptr, [] { Rec("completed"); });
  // The first value arrives inside Subscribe, before any frame has run, hence frame 0 and phase 0.
  EXPECT_EQ(gLog, std::vector<std::string>{"f0:a@0"});
  RunFrame(0.02);  // no change: nothing
  text = "b";
  text = "c";  // two changes between checks: seen once, with the last value
  RunFrame(0.02);
  text = "c";
  RunFrame(0.02);
  h->gameObject()->SetActive(false);  // keeps sampling while inactive
  text = "d";
  RunFrame(0.02);
  Destroy(h);
  text = "e";
  RunFrames(2, 0.02);
  // Frame 1 sees no change. Frame 2 reports only "c", and frame 3 finds the same value again.
  // Frame 4 reports "d" although the object is inactive. In frame 5 the owner is gone, so the
  // stream completes and "e" is not seen.
  EXPECT_EQ(gLog, (std::vector<std::string>{"f0:a@0", "f2:c@6", "f4:d@6", "f5:completed"}));
}

TEST_F(Rx, FixedStepValueObserverChecksEachStep) {
  int steps = 0;
  struct Counter : Component {
    int* steps;
    void FixedUpdate() override { ++*steps; }
  };
  auto* c = GameObject::Create("c")->AddComponent<Counter>();
  // FixedUpdate follows this pointer, so it has to be set before the first frame runs.
  c->steps = &steps;
  std::vector<int> seen;
  rx::ObserveEveryValueChanged<int>([&] { return steps; }, rx::FrameCountType::FixedUpdate)
      .Subscribe([&](const int& v) { seen.push_back(v); })
      .AddTo(c);
  RunFrame(0.02);  // start frame: Start then one step
  RunFrame(0.06);  // three steps
  // Subscribing gives 0, the first frame gives 1, and the three steps of the second give 2, 3 and
  // 4. A check made once a frame would have jumped from 1 to 4.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Rx, OperatorsFilterMapTakeAndDistinct) {
  auto subject = rx::Subject<int>::Create();
  std::vector<std::string> out;
  subject->AsObservable()
      .Where([](const int& v) { return v % 2 == 0; })
      .Select([](const int& v) { return Cat("v", v); })
      .Take(2)
      .Subscribe([&](const std::string& s) { out.push_back(s); }, nullptr, [&] { out.push_back("done"); });
  std::vector<int> distinct;
  subject->AsObservable().DistinctUntilChanged().Skip(1).Subscribe([&](const int& v) { distinct.push_back(v); });
  for (int v : {1, 2, 2, 3, 4, 6, 6}) subject->OnNext(v);
  // The even values are 2, 2, 4, 6 and 6. Take passes the first two and completes at once, so 4
  // and 6 are not delivered.
  EXPECT_EQ(out, (std::vector<std::string>{"v2", "v2", "done"}));
  // Dropping repeats leaves 1, 2, 3, 4 and 6, and Skip then removes the 1.
  EXPECT_EQ(distinct, (std::vector<int>{2, 3, 4, 6}));

  std::string err;
  // An exception_ptr cannot be read directly; rethrowing it is the way to get at the message.
  subject->AsObservable().Subscribe([](const int&) {}, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      err = ex.what();
    }
  });
  subject->OnError(std::make_exception_ptr(std::runtime_error("stream failed")));
  EXPECT_EQ(err, "stream failed");
  bool toldLate = false;
  subject->AsObservable().Subscribe([](const int&) {}, [&](std::exception_ptr) { toldLate = true; });
  EXPECT_TRUE(toldLate);  // a stream that already failed tells a late subscriber at once
}

TEST_F(Rx, ObserveOnMainThreadDeliversInTheRoutinePhase) {
  auto subject = rx::Subject<int>::Create();
  subject->AsObservable().ObserveOnMainThread().Subscribe(
      [](const int& v) { Rec(std::to_string(v) + Cat("@", CurrentPhase())); });
  // The value is queued here, not delivered, so the log stays empty until a frame runs.
  subject->OnNext(7);
  EXPECT_TRUE(gLog.empty());
  RunFrame(0.02);
  EXPECT_EQ(gLog, std::vector<std::string>{"f1:7@6"});
}

TEST_F(Rx, WorkerRunsOffTheMainThreadAndHandsItsResultBackInTheRoutinePhase) {
  const auto mainId = std::this_thread::get_id();
  Holder* h = NewHolder();
  constexpr int kJobs = 40;
  // Several workers raise this counter at the same time, so it is atomic. The results vector and
  // phaseWrong can be plain because the subscriber runs on the main thread, which the handler
  // itself checks.
  std::atomic<int> offMain{0};
  std::vector<int> results;
  int phaseWrong = 0;
  for (int i = 0; i < kJobs; ++i) {
    // The index is captured by value because the job may run after the loop has moved on.
    rx::Start([i, mainId, &offMain] {
      if (std::this_thread::get_id() != mainId) ++offMain;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return i * i;
    }).Subscribe([&](const int& v) {
        if (CurrentPhase() != static_cast<int>(Phase::Routines) || !rx::MainThreadDispatcher::IsMainThread())
          ++phaseWrong;
        results.push_back(v);
      }).AddTo(h);
  }
  ASSERT_TRUE(FramesUntil([&] { return results.size() == kJobs; }));
  EXPECT_EQ(offMain.load(), kJobs);
  EXPECT_EQ(phaseWrong, 0);
  // Jobs may finish in any order, so the sum is compared and not the sequence.
  long sum = 0;
  for (int v : results) sum += v;
  EXPECT_EQ(sum, 20540);  // sum of squares 0..39
  EXPECT_GE(rx::detail::WorkerThreadCount(), 2u);
}

TEST_F(Rx, WorkerErrorsAndLateSubscribersAndDestroyedOwners) {
  auto failing = rx::Start([]() -> int { throw std::runtime_error("disk on fire"); });
  std::string error;
  failing.Subscribe([](const int&) {}, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      error = ex.what();
    }
  });
  auto ok = rx::Start([] { return std::string("payload"); });
  std::atomic<bool> unitDone{false};
  // A job that returns nothing still yields a value, an rx::Unit, so its end can be subscribed to
  // like any other result.
  auto unit = rx::Start([&] { unitDone = true; });
  Holder* h = NewHolder();
  bool deadGot = false;
  rx::Start([] { return 1; }).Subscribe([&](const int&) { deadGot = true; }).AddTo(h);
  Destroy(h);
  // unitDone is set on the worker, before the job's result reaches the main thread. The wait
  // therefore also asks for an empty dispatcher queue, and one more frame follows.
  ASSERT_TRUE(FramesUntil([&] { return !error.empty() && unitDone && rx::MainThreadDispatcher::Pending() == 0; }));
  RunFrame(0.02);
  EXPECT_EQ(error, "disk on fire");
  EXPECT_FALSE(deadGot);
  std::string late;
  ok.Subscribe([&](const std::string& s) { late = s; });  // finished already: delivered at once
  EXPECT_EQ(late, "payload");
  bool unitSeen = false;
  unit.Subscribe([&](const rx::Unit&) { unitSeen = true; });
  EXPECT_TRUE(unitSeen);
}

TEST_F(Rx, CompositeDisposableEndsEverythingItHolds) {
  auto subject = rx::Subject<int>::Create();
  int n = 0;
  {
    rx::CompositeDisposable bag;
    subject->AsObservable().Subscribe([&](const int&) { ++n; }).AddTo(bag);
    subject->AsObservable().Subscribe([&](const int&) { ++n; }).AddTo(bag);
    subject->OnNext(1);
    // Clear ends what the bag holds but leaves it usable, so the next handler can be added to it.
    bag.Clear();
    subject->OnNext(2);
    subject->AsObservable().Subscribe([&](const int&) { ++n; }).AddTo(bag);
    subject->OnNext(3);
  }
  subject->OnNext(4);
  // Value 1 reaches two handlers and 3 reaches one, which makes 3. Value 2 comes after Clear and 4
  // after the bag has left its scope, so neither is counted.
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(subject->HasObservers());
}

}  // namespace
