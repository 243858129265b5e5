// Delayed calls by name and owner-bound events.
#include "EngineTest.h"

using namespace engine;
using enginetest::Events;
using enginetest::Rec;

namespace {

// Registers three callable names. Each call records its name plus whether IsInvoking still reports
// it from inside the call: "+" for a repeating call, "-" for a one-shot that has already been
// taken off the list.
struct Caller : Component {
  void Awake() override {
    // m points to a string literal, so the pointer captured by value stays valid after the loop
    // ends.
    for (const char* m : {"A", "B", "R"})
      RegisterMethod(m, [this, m] { Rec(std::string(m) + (IsInvoking(m) ? "+" : "-")); });
  }
};

class DelayedCalls : public enginetest::EngineTest {
 protected:
  Caller* c = nullptr;
  // The base SetUp has to run first, because its Reset would otherwise destroy the caller.
  // AddComponent on an active object runs Awake at once, so the names are registered before a test
  // body begins.
  void SetUp() override {
    EngineTest::SetUp();
    c = GameObject::Create("Caller")->AddComponent<Caller>();
  }
};

TEST_F(DelayedCalls, InvokeFiresOnceAfterTheDelay) {
  c->Invoke("A", 0.1f);
  c->Invoke("B", 0.0f);  // next frame
  EXPECT_TRUE(c->IsInvoking("A"));
  RunFor(0.5, 0.05);
  // t=0.05 at frame 1, 0.1 at frame 2; a one-shot no longer counts as invoking while it runs.
  EXPECT_EQ(Events(), (std::vector<std::string>{"f1:B-", "f2:A-"}));
  EXPECT_FALSE(c->IsInvoking());
}

TEST_F(DelayedCalls, InvokeRepeatingKeepsItsRateUntilCancelled) {
  // The first call is due at 0.1, frame 2, and the next ones 0.2 / 0.05 = 4 frames apart: 6, 10,
  // 14, 18. Frame 22 would be the next, past the 20 frames run here.
  c->InvokeRepeating("R", 0.1f, 0.2f);
  RunFor(1.0, 0.05);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:R+", "f6:R+", "f10:R+", "f14:R+", "f18:R+"}));
  EXPECT_TRUE(c->IsInvoking("R"));
  c->CancelInvoke("R");
  EXPECT_FALSE(c->IsInvoking("R"));
  RunFor(1.0, 0.05);
  EXPECT_EQ(Events().size(), 5u);
}

TEST_F(DelayedCalls, CancelByNameLeavesOtherNamesAndCancelAllClearsEverything) {
  c->Invoke("A", 0.1f);
  c->Invoke("B", 0.1f);
  c->InvokeRepeating("R", 0.1f, 0.1f);
  c->CancelInvoke("A");
  EXPECT_FALSE(c->IsInvoking("A"));
  EXPECT_TRUE(c->IsInvoking("B"));
  RunFor(0.1, 0.05);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:B-", "f2:R+"}));
  c->CancelInvoke();
  EXPECT_FALSE(c->IsInvoking());
  RunFor(0.5, 0.05);
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(DelayedCalls, RunWhileDisabledOrInactiveAndEndWithTheComponent) {
  c->Invoke("A", 0.05f);
  c->InvokeRepeating("R", 0.05f, 0.05f);
  // Neither switch stops a delayed call, unlike routines, which end when their object is
  // deactivated. Destroy below is what ends the repeating one.
  c->SetEnabled(false);
  c->gameObject()->SetActive(false);
  RunFrame(0.05);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f1:A-", "f1:R+"}));
  Destroy(c);
  EXPECT_FALSE(c->IsInvoking());
  RunFor(0.5, 0.05);
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(DelayedCalls, UnknownMethodIsReported) {
  // The name is checked when Invoke is called: the error is there without a frame having run, and
  // nothing is left pending.
  c->Invoke("Missing", 1.0f);
  EXPECT_FALSE(c->IsInvoking("Missing"));
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Invoke: no method 'Missing' on 'Caller'"));
}

// ---------------- events ----------------

struct Listener : Component {};

void RecN(const char* prefix, int v) {
  std::string s = prefix;
  s += std::to_string(v);
  Rec(s);
}

class Events_ : public enginetest::EngineTest {};

TEST_F(Events_, RaiseIsSynchronousInOrderAndDropsHandlersOfDestroyedOwners) {
  Event<int> e;
  auto* a = GameObject::Create("a")->AddComponent<Listener>();
  auto* b = GameObject::Create("b")->AddComponent<Listener>();
  EXPECT_FALSE(e.HasSubscribers());
  e.Subscribe(a, [](int v) { RecN("a", v); });
  e.Subscribe(b, [](int v) { RecN("b", v); });
  // Without an owner there is nothing whose death would drop the handler, so it stays until
  // Unsubscribe is called with this id.
  auto free = e.Subscribe([](int v) { RecN("free", v); });
  e.Raise(1);
  Destroy(b->gameObject());  // dropped at once, before the end of the frame
  e.Raise(2);
  e.Unsubscribe(free);
  e.Raise(3);
  // Destroying just the component is enough to drop its handler. It was the last one left, since b
  // died with its object and free was unsubscribed.
  Destroy(a);
  EXPECT_FALSE(e.HasSubscribers());
  e.Raise(4);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:a1", "f0:b1", "f0:free1", "f0:a2", "f0:free2", "f0:a3"}));
}

TEST_F(Events_, RaiseRunsOverASnapshotAndSkipsHandlersRemovedMeanwhile) {
  Event<> e;
  auto* owner = GameObject::Create("o")->AddComponent<Listener>();
  auto* victim = GameObject::Create("v")->AddComponent<Listener>();
  // Declared ahead of the first handler, which captures it by reference; it receives its id
  // further down, before Raise runs that handler.
  EventHandlerId second = 0;
  e.Subscribe(owner, [&] {
    Rec("first");
    e.Unsubscribe(second);                       // removed during the raise: skipped
    e.Subscribe(owner, [] { Rec("late"); });     // added during the raise: next raise only
    Destroy(victim);                             // owner dies during the raise: skipped
  });
  second = e.Subscribe(owner, [] { Rec("second"); });
  e.Subscribe(victim, [] { Rec("victim"); });
  e.Subscribe(owner, [] { Rec("last"); });
  e.Raise();
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:first", "f0:last"}));
  Events().clear();
  // Takes away "first", "last" and the "late" handler added during the raise, so the next raise
  // reaches "again" alone.
  e.UnsubscribeAll(owner);
  e.Subscribe(owner, [] { Rec("again"); });
  e.Raise();
  EXPECT_EQ(Events(), std::vector<std::string>{"f0:again"});
  RunFrame(0.02);  // the destroyed listener is freed; the event holds no dangling handler
  e.Raise();
  // The one subscriber is "again"; the victim's handler went when the victim was destroyed, not
  // when its memory was released.
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

}  // namespace
