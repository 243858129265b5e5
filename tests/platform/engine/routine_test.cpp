// Routines: synchronous start, where each wait resumes, named stop, lifetime with the owner.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "EngineTest.h"

using namespace engine;
using enginetest::Events;
using enginetest::Rec;

namespace {

// A component without behaviour, needed only because a routine must be started on some component.
struct Host : Component {};

// Finished by hand: the test's ServicePump hook sets the flag in a chosen frame.
struct Op : AsyncOperation {
  bool done = false;
  bool IsDone() const override { return done; }
};

// Records where it resumed: "f<frame>:<tag>@<phase>".
Routine ResumeAfter(detail::Wait wait, std::string tag) {
  // Recorded inside StartRoutine, before the first suspension. Both parameters are taken by value
  // because the coroutine outlives the expression that created it, and references to temporaries
  // would dangle.
  Rec(tag + ":begin");
  co_await std::move(wait);
  // The phase is written as its number: 2 is the fixed step, 6 the routine phase and 10 the end of
  // the frame.
  Rec(tag + "@" + std::to_string(CurrentPhase()));
}

// Same, adding the fixed step's time when it resumed in a fixed step.
Routine ResumeWithStep(detail::Wait wait, std::string tag) {
  co_await std::move(wait);
  std::string at = tag + "@" + std::to_string(CurrentPhase());
  // One frame may hold several fixed steps, so the frame number alone would not tell which of them
  // resumed the routine.
  if (CurrentPhase() == static_cast<int>(Phase::FixedStep)) {
    char step[16];
    std::snprintf(step, sizeof step, " step %.2f", Time::fixedTime());
    at += step;
  }
  Rec(at);
}

Routine Frames(int n, std::string tag) {
  // Takes one frame per pass. With n at zero or below there is no wait at all, and the end is
  // recorded inside the starting call.
  for (int i = 0; i < n; ++i) co_await NextFrame();
  Rec(tag + ":end@" + std::to_string(CurrentPhase()));
}

Routine AwaitHandle(RoutineHandle other, std::string tag) {
  // Waits for a routine that was started separately and has its own owner, unlike Outer, which
  // runs its children as part of itself.
  co_await other;
  Rec(tag + "@" + std::to_string(CurrentPhase()));
}

Routine Instant(std::string tag) {
  Rec(tag);
  // Makes the function a coroutine although it has nothing to wait for.
  co_return;
}

Routine Outer() {
  // Instant ends without suspending, so Outer carries on within the same call. NextFrame then ends
  // in frame 1, and Frames(1) begins there and ends in frame 2, where outer:end follows at once.
  co_await Instant("inner");
  Rec("outer:after");
  co_await NextFrame();
  co_await Frames(1, "nested");
  Rec("outer:end");
}

Routine Loop(std::string tag) {
  // Has no end of its own, so when it goes silent something stopped it.
  for (;;) {
    co_await NextFrame();
    Rec(tag);
  }
}

class Routines : public enginetest::EngineTest {
 protected:
  Host* NewHost(const char* name = "host") { return GameObject::Create(name)->AddComponent<Host>(); }
};

TEST_F(Routines, StartRunsSynchronouslyUpToTheFirstWait) {
  Host* h = NewHost();
  auto handle = h->StartRoutine(Outer());
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:inner", "f0:outer:after"}));
  EXPECT_TRUE(handle.IsRunning());
  auto done = h->StartRoutine(Instant("no-wait"));
  EXPECT_FALSE(done.IsRunning());  // ended inside the call
  RunFrames(3, 0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:inner", "f0:outer:after", "f0:no-wait", "f2:nested:end@6",
                                                "f2:outer:end"}));
  EXPECT_FALSE(handle.IsRunning());
}

struct WaitCase {
  const char* name;
  // A factory rather than a finished wait, so that it is built after Reset, inside the case that
  // uses it.
  std::function<detail::Wait()> wait;
  double dt;
  float timeScale;
  std::string expected;  // where it resumed
};

TEST_F(Routines, EachWaitResumesInItsPhaseAndFrame) {
  auto op = std::make_shared<Op>();
  bool flag = false;
  // With a scale of 0.5 a frame of 0.05 adds 0.025, so 0.1 scaled seconds take four frames, while
  // the realtime wait takes two. At 0.012 per frame the first fixed step, at 0.02, falls in frame
  // 2. Seconds(0) still waits for the next routine phase.
  std::vector<WaitCase> cases = {
      {"next", [] { return NextFrame(); }, 0.02, 1, "f1:next@6"},
      {"zero", [] { return Seconds(0); }, 0.02, 1, "f1:zero@6"},
      {"secs", [] { return Seconds(0.1); }, 0.05, 1, "f2:secs@6"},
      {"scaled", [] { return Seconds(0.1); }, 0.05, 0.5f, "f4:scaled@6"},
      {"real", [] { return SecondsRealtime(0.1); }, 0.05, 0.5f, "f2:real@6"},
      {"end", [] { return EndOfFrame(); }, 0.02, 1, "f1:end@10"},
      {"fixed", [] { return FixedStep(); }, 0.05, 1, "f1:fixed@2"},
      {"fixed-slow", [] { return FixedStep(); }, 0.012, 1, "f2:fixed-slow@2"},
      {"until", [&] { return Until([] { return Time::frameCount() >= 3; }); }, 0.02, 1, "f3:until@6"},
      {"while", [&] { return While([&] { return !flag; }); }, 0.02, 1, "f4:while@6"},
      {"async", [&] { return detail::Wait{{detail::WaitKind::Async, 0, {}, op, {}}}; }, 0.02, 1, "f2:async@6"},
  };
  // Added once for all cases, so it must outlast the Reset in the loop. It runs ahead of the
  // routine phase, so the waits see the new values in the same frame.
  HookId hook = AddFrameHook(Phase::ServicePump, [&] {
    if (Time::frameCount() == 2) op->done = true;
    if (Time::frameCount() == 4) flag = true;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Events().clear();
    // The hook changed both values in the previous case, which ran for six frames.
    op->done = false;
    flag = false;
    // Set after Reset and before the routine starts, so the whole wait runs at this scale.
    Time::SetTimeScale(c.timeScale);
    NewHost()->StartRoutine(ResumeAfter(c.wait(), c.name));
    RunFrames(6, c.dt);
    // An assertion that stops the test, because the next line reads the second entry.
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[1], c.expected);
  }
  RemoveFrameHook(hook);
}

// The same waits begun from inside a frame phase (frame 2, dt 0.03: fixed steps at 0.04 and 0.06).
TEST_F(Routines, WaitsBegunInsideAPhaseResumeInTheRightFrame) {
  struct PhaseCase {
    const char* name;
    Phase phase;
    std::function<detail::Wait()> wait;
    std::string expected;
  };
  // An end-of-frame wait begun before that phase ends in the same frame; begun in it or later, it
  // takes the next one. Waits served by the routine phase skip the rest of the frame they began
  // in, even Until with a condition that is already true. After 0.04 and 0.06 in frame 2, the next
  // fixed step is 0.08 in frame 3.
  std::vector<PhaseCase> cases = {
      {"end-in-late", Phase::LateUpdate, [] { return EndOfFrame(); }, "f2:end-in-late@10"},
      {"end-in-end", Phase::EndOfFrame, [] { return EndOfFrame(); }, "f3:end-in-end@10"},
      {"end-in-cleanup", Phase::Cleanup, [] { return EndOfFrame(); }, "f3:end-in-cleanup@10"},
      {"fixed-in-fixed", Phase::FixedStep, [] { return FixedStep(); }, "f2:fixed-in-fixed@2 step 0.04"},
      {"fixed-in-update", Phase::Update, [] { return FixedStep(); }, "f3:fixed-in-update@2 step 0.08"},
      {"next-in-start", Phase::Start, [] { return NextFrame(); }, "f3:next-in-start@6"},
      {"next-in-routines", Phase::Routines, [] { return NextFrame(); }, "f3:next-in-routines@6"},
      {"fixed-in-routines", Phase::Routines, [] { return FixedStep(); }, "f3:fixed-in-routines@2 step 0.08"},
      {"next-in-cleanup", Phase::Cleanup, [] { return NextFrame(); }, "f3:next-in-cleanup@6"},
      {"zero-in-late", Phase::LateUpdate, [] { return Seconds(0); }, "f3:zero-in-late@6"},
      {"until-in-update", Phase::Update, [] { return Until([] { return true; }); }, "f3:until-in-update@6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Events().clear();
    Host* h = NewHost();
    bool started = false;
    HookId hook = AddFrameHook(c.phase, [&] {
      // Frame 2 has two fixed steps, so a FixedStep hook is called twice in it; the frame number
      // alone would let it start a second routine.
      if (started || Time::frameCount() != 2) return;
      started = true;
      h->StartRoutine(ResumeWithStep(c.wait(), c.name));
    });
    RunFrames(5, 0.03);
    // Removed before the next pass, since the hook refers to locals of this one.
    RemoveFrameHook(hook);
    EXPECT_EQ(Events(), std::vector<std::string>{c.expected});
  }
}

TEST_F(Routines, AwaitingAnAsyncOperationThroughItsSharedPointer) {
  struct Req : AsyncOperation {
    int polls = 0;
    // Counts its own calls, so the answer turns true on the third: polls is 0, 1 and then 2.
    // Resuming in frame 3 shows one poll per frame and none in the starting call.
    bool IsDone() const override { return const_cast<Req*>(this)->polls++ >= 2; }
  };
  struct Waiter : Component {
    std::shared_ptr<Req> req = std::make_shared<Req>();
    Routine Go() {
      co_await req;
      Rec("got");
    }
  };
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  w->StartRoutine(w->Go());
  RunFrames(5, 0.02);
  EXPECT_EQ(Events(), std::vector<std::string>{"f3:got"});  // polled once a frame, done on the third poll
}

TEST_F(Routines, AwaitingAnotherStartedRoutineResumesWhenItEnds) {
  Host* h = NewHost();
  auto worker = h->StartRoutine(Frames(2, "worker"));
  // The worker was started first and ends in frame 2. The waiter comes after it in the same
  // routine phase and so needs no further frame.
  h->StartRoutine(AwaitHandle(worker, "waiter"));
  RunFrames(4, 0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:worker:end@6", "f2:waiter@6"}));
}

TEST_F(Routines, SameFrameDeadlinesResumeInStartOrder) {
  Host* h = NewHost();
  for (const char* tag : {"a", "b", "c"}) h->StartRoutine(ResumeAfter(Seconds(0.5), tag));
  // Started last but due first: 0.2 is reached in frame 2, and 0.5 in frame 5. Start order matters
  // only among routines that fall due in the same frame.
  h->StartRoutine(ResumeAfter(Seconds(0.2), "early"));
  RunFor(1.0, 0.1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:a:begin", "f0:b:begin", "f0:c:begin", "f0:early:begin",
                                                "f2:early@6", "f5:a@6", "f5:b@6", "f5:c@6"}));
}

TEST_F(Routines, StopByNameStopsOnlyThatNameOnThatComponent) {
  Host* h = NewHost("h");
  Host* other = NewHost("other");
  h->StartRoutine("Tick", Loop("tick1"));
  // Names need not be unique on a component; one StopRoutine call ends both of these and leaves
  // the nameless routine alone.
  h->StartRoutine("Tick", Loop("tick2"));
  h->StartRoutine("Tock", Loop("tock"));
  h->StartRoutine(Loop("anon"));
  other->StartRoutine("Tick", Loop("otherTick"));
  RunFrame(0.02);
  Events().clear();
  EXPECT_TRUE(h->IsRoutineRunning("Tick"));
  h->StopRoutine("Tick");
  EXPECT_FALSE(h->IsRoutineRunning("Tick"));
  RunFrame(0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:tock", "f2:anon", "f2:otherTick"}));
  // Ends what is left on h, named or not, and does not reach the routine on the other host.
  h->StopAllRoutines();
  Events().clear();
  RunFrame(0.02);
  EXPECT_EQ(Events(), std::vector<std::string>{"f3:otherTick"});
}

struct LifetimeCase {
  const char* name;
  std::function<void(GameObject* parent, GameObject* self, Host* host)> act;
  bool survives;
};

TEST_F(Routines, OwnerDestroyedOrDeactivatedEndsItsRoutines) {
  // Activity of the object decides, not the enabled state of the component. A routine ended by
  // switching the object off does not come back when it is switched on again in the same breath.
  std::vector<LifetimeCase> cases = {
      {"destroy component", [](GameObject*, GameObject*, Host* h) { Destroy(h); }, false},
      {"destroy object", [](GameObject*, GameObject* s, Host*) { Destroy(s); }, false},
      {"destroy parent", [](GameObject* p, GameObject*, Host*) { Destroy(p); }, false},
      {"deactivate object", [](GameObject*, GameObject* s, Host*) { s->SetActive(false); }, false},
      {"deactivate parent", [](GameObject* p, GameObject*, Host*) { p->SetActive(false); }, false},
      {"deactivate and reactivate", [](GameObject*, GameObject* s, Host*) {
         s->SetActive(false);
         s->SetActive(true);
       }, false},
      {"disable component only", [](GameObject*, GameObject*, Host* h) { h->SetEnabled(false); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Events().clear();
    GameObject* parent = GameObject::Create("parent");
    GameObject* self = GameObject::Create("self", parent);
    Host* h = self->AddComponent<Host>();
    auto nested = h->StartRoutine(Outer());  // suspended inside a nested routine after two frames
    auto loop = h->StartRoutine(Loop("loop"));
    RunFrames(2, 0.02);
    c.act(parent, self, h);
    // Drops what was recorded before the action, so that the last check counts only what ran after
    // it.
    Events().clear();
    RunFrames(3, 0.02);
    EXPECT_EQ(loop.IsRunning(), c.survives);
    // Outer records its end in frame 2, before the action, so the result is the same in the
    // surviving case.
    EXPECT_EQ(nested.IsRunning(), false);
    EXPECT_EQ(!Events().empty(), c.survives);
  }
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefusedWithALogLine) {
  GameObject* go = GameObject::Create("Sleeper");
  Host* h = go->AddComponent<Host>();
  go->SetActive(false);
  // The coroutine object is created but its body is not entered, which is why not even nap:begin
  // is recorded.
  auto handle = h->StartRoutine("Nap", ResumeAfter(NextFrame(), "nap"));
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_TRUE(Events().empty());  // the body never ran
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "'Nap' not started: object 'Sleeper' is inactive"));
  // A refused start is not queued, so activating the object later does not bring it back.
  go->SetActive(true);
  RunFrames(2, 0.02);
  EXPECT_TRUE(Events().empty());
}

TEST_F(Routines, ARoutineMayDestroyItsOwnerOrStopItself) {
  struct SelfKiller : Component {
    Routine DestroyOwn() {
      Rec("before");
      co_await NextFrame();
      // The call does not interrupt the running body. It goes on to the next co_await, and the
      // object is gone before that wait would end.
      Destroy(gameObject());
      Rec("rest of the step still runs");
      co_await NextFrame();
      Rec("never");
    }
    Routine StopSelf() {
      co_await NextFrame();
      // Takes in the routine that is making the call. It runs on to its next wait and is not
      // resumed from there.
      StopAllRoutines();
      co_await Seconds(0);
      Rec("never either");
    }
  };
  auto* k = GameObject::Create("k")->AddComponent<SelfKiller>();
  auto* s = GameObject::Create("s")->AddComponent<SelfKiller>();
  auto stopper = s->StartRoutine(s->StopSelf());
  k->StartRoutine(k->DestroyOwn());
  RunFrames(4, 0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:before", "f1:rest of the step still runs"}));
  EXPECT_FALSE(stopper.IsRunning());
}

// Ended routines leave the scheduler's lists in batches; the ones left must go on and answer by name.
TEST_F(Routines, EndingMostRoutinesLeavesTheRestRunningAndFindableByName) {
  auto R = [](int i) { return std::string("r").append(std::to_string(i)); };
  auto At = [&](int frame, int i) { return std::string("f").append(std::to_string(frame)).append(":").append(R(i)); };
  Host* a = NewHost("a");
  Host* b = NewHost("b");
  std::vector<RoutineHandle> handles;
  for (int i = 0; i < 60; ++i) {
    Host* h = i % 2 ? b : a;
    // Odd numbers run on b and even ones on a, each under its own name, so ownership can be
    // checked for any of them.
    handles.push_back(h->StartRoutine(R(i), Loop(R(i))));
  }
  RunFrame(0.02);
  for (int i = 0; i < 60; ++i)
    if (i % 3 != 0) (i % 2 ? b : a)->StopRoutine(R(i));
  Events().clear();
  RunFrame(0.02);
  std::vector<std::string> expected;
  // The 20 multiples of 3 remain, still in the order in which they were started.
  for (int i = 0; i < 60; i += 3) expected.push_back(At(2, i));
  EXPECT_EQ(Events(), expected);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(handles[i].IsRunning(), i % 3 == 0);
    EXPECT_EQ((i % 2 ? b : a)->IsRoutineRunning(R(i)), i % 3 == 0);
    EXPECT_FALSE((i % 2 ? a : b)->IsRoutineRunning(R(i)));  // the other host has none
  }
  a->StopAllRoutines();
  Events().clear();
  RunFrame(0.02);
  expected.clear();
  // Stopping a removes the even multiples, which leaves 3, 9, 15 and so on up to 57.
  for (int i = 3; i < 60; i += 6) expected.push_back(At(3, i));
  EXPECT_EQ(Events(), expected);
  Reset();
  for (auto& handle : handles) EXPECT_FALSE(handle.IsRunning());  // a handle outlives everything it named
}

// A wait condition runs game code: it may end its own routine, or destroy what the routine belongs to.
TEST_F(Routines, AWaitConditionMayEndItsOwnRoutine) {
  struct Watcher : Component {
    std::function<void(Watcher&)> inCondition;
    std::string label = "watcher";
    Routine Watch() {
      co_await Until([this] {
        inCondition(*this);
        // The condition is always met, so when the routine does not resume, it is because of what
        // inCondition did.
        return true;
      });
      Rec(label + " resumed");
    }
  };
  struct Case {
    const char* name;
    std::function<void(Watcher&)> act;
    bool resumes;
    bool onOtherComponent;  // started on another component, so only the frame's own object dies
  };
  // A routine started on the runner may use another object through its own frame. Destroying that
  // object ends the routine, since resuming would touch a dead watcher; switching it off does not,
  // because the runner is still active.
  std::vector<Case> cases = {
      {"nothing", [](Watcher&) {}, true, false},
      {"stops itself", [](Watcher& w) { w.StopRoutine("Watch"); }, false, false},
      {"destroys its owner", [](Watcher& w) { Destroy(&w); }, false, false},
      {"destroys the object of its frame", [](Watcher& w) { Destroy(w.gameObject()); }, false, true},
      {"switches its frame's object off", [](Watcher& w) { w.gameObject()->SetActive(false); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Events().clear();
    auto* w = GameObject::Create("w")->AddComponent<Watcher>();
    w->inCondition = c.act;
    // The routine belongs to whichever component starts it, not to the one whose method created
    // it.
    Component* runner = c.onOtherComponent ? static_cast<Component*>(NewHost("runner")) : w;
    auto handle = runner->StartRoutine("Watch", w->Watch());
    RunFrames(3, 0.02);
    EXPECT_EQ(Events(), c.resumes ? std::vector<std::string>{"f1:watcher resumed"} : std::vector<std::string>{});
    // False on both paths: the routine has either been ended or run to completion.
    EXPECT_FALSE(handle.IsRunning());
  }
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
  struct Thrower : Component {
    Routine Boom() {
      co_await NextFrame();
      // The exception is thrown in the nested routine and passes through this await, so it ends
      // Boom as well.
      co_await Inner();
    }
    Routine Inner() {
      throw std::runtime_error("kaboom");
      // Not reached, but it makes the function a coroutine, so the throw happens when the routine
      // runs.
      co_return;
    }
  };
  auto* t = GameObject::Create("t")->AddComponent<Thrower>();
  auto boom = t->StartRoutine("Boom", t->Boom());
  t->StartRoutine(Loop("other"));
  RunFrames(3, 0.02);
  EXPECT_FALSE(boom.IsRunning());
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "kaboom"));
  EXPECT_EQ(Events().size(), 3u);  // the other routine went on each frame
}

}  // namespace

namespace {

struct Popup : Component {
  std::string label = "popup";
  bool shown = true;
  Routine WaitHidden() {
    // The condition reads a member through this, so polling it after the popup is freed would be
    // invalid; the routine must end with the popup although the runner lives on.
    co_await Until([this] { return !shown; });  // reads the popup every frame
    Rec("never: waiting on a destroyed popup");
  }
  Routine HideLater() {
    co_await NextFrame();
    Rec(label + " hidden");  // touches the popup's own state
    co_await Seconds(1);
    Rec(label + " never");
  }
};

class RoutinesElsewhere : public enginetest::EngineTest {};

TEST_F(RoutinesElsewhere, ARoutineRunOnAnotherComponentSurvivesItsDeactivationButNotItsDestruction) {
  auto* runner = GameObject::Create("QuizMngr")->AddComponent<Host>();
  auto* popup = GameObject::Create("Popup")->AddComponent<Popup>();
  auto handle = runner->StartRoutine(popup->HideLater());
  auto waiting = runner->StartRoutine(popup->WaitHidden());
  popup->gameObject()->SetActive(false);  // owned by the runner: switching the popup off does not stop it
  RunFrame(0.02);
  EXPECT_EQ(Events(), std::vector<std::string>{"f1:popup hidden"});
  Destroy(popup->gameObject());
  // 120 frames of 0.02 make 2.4 seconds, well past the one-second wait in HideLater, so a routine
  // still alive would have been resumed by then.
  RunFrames(120, 0.02);  // the popup is freed; its routine must not be resumed
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_FALSE(waiting.IsRunning());
  EXPECT_EQ(Events().size(), 1u);
}

}  // namespace
