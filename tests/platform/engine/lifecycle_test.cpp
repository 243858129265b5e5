// Frame phase order, lifecycle order, activation, destroy deferral and Ref.
#include <memory>

#include "EngineTest.h"

using namespace engine;
using enginetest::Events;
using enginetest::Rec;

namespace {

// Reports done only after the flag is set by hand. The ServicePump hook sets it in frame 2, which
// fixes the frame in which WaitAsync resumes.
struct Op : AsyncOperation {
  bool done = false;
  bool IsDone() const override { return done; }
};

// Overrides the lifecycle callbacks and starts a routine for each kind of wait, so one object
// exposes the whole frame order. Callbacks and routines write to the same list through Rec, and
// their relative position in it is what the test compares.
struct Everything : Component {
  // Shared, because WaitAsync awaits the pointer itself while the test's hook reaches the same
  // operation through e->op.
  std::shared_ptr<Op> op = std::make_shared<Op>();
  bool flag = false;

  void Awake() override {
    Rec("Awake");
    // Invoke looks the method up by this name, so it is registered here, before Start asks for it.
    RegisterMethod("Ping", [] { Rec("Ping"); });
  }
  void OnEnable() override { Rec("OnEnable"); }
  void Start() override {
    Rec("Start");
    // Start runs at t=0.01, so the call is due at 0.04 and fires in frame 2 at t=0.06.
    Invoke("Ping", 0.03f);
    // A routine runs up to its first wait inside StartRoutine, which puts next:begin and
    // child:begin between Start and Input of frame 1. The order of these calls is also the order
    // of resumption in frame 2, so moving one changes the expected list.
    StartRoutine(WaitNext());
    StartRoutine(WaitFixed());
    StartRoutine(WaitEnd());
    StartRoutine(WaitSeconds());
    StartRoutine(WaitUntil());
    StartRoutine(WaitAsync());
    StartRoutine(Nested());
    StartRoutine(Forever());
  }
  void FixedUpdate() override { Rec("FixedUpdate"); }
  void Update() override {
    Rec("Update");
    // Update precedes the routine phase, so WaitUntil sees the flag in this same frame.
    if (Time::frameCount() == 2) flag = true;
    if (Time::frameCount() == 3) Destroy(gameObject());
  }
  void LateUpdate() override { Rec("LateUpdate"); }
  void OnDisable() override { Rec("OnDisable"); }
  void OnDestroy() override { Rec("OnDestroy"); }

  Routine WaitNext() {
    Rec("next:begin");
    co_await NextFrame();
    Rec("next:1");
  }
  Routine WaitFixed() {
    // Frame 1 has no fixed step. Frame 2 has three, and each resumes this routine once, since a
    // wait begun during one resumption is served by the next step. The fourth wait meets no step
    // before the object dies in frame 3.
    co_await FixedStep();
    Rec("fixed:1");
    co_await FixedStep();
    Rec("fixed:2");
    co_await FixedStep();
    Rec("fixed:3");
    co_await FixedStep();
    Rec("fixed:4");
  }
  Routine WaitEnd() {
    // Begun in Start, this wait ends in the same frame 1. The second one begins inside the
    // end-of-frame phase itself and so ends a frame later.
    co_await EndOfFrame();
    Rec("end:1");
    co_await EndOfFrame();
    Rec("end:2");
  }
  Routine WaitSeconds() {
    // The deadline is 0.01 + 0.04 = 0.05, which frame 2 passes at t=0.06.
    co_await Seconds(0.04);
    Rec("sec:1");
  }
  Routine WaitUntil() {
    co_await Until([this] { return flag; });
    Rec("until:1");
  }
  Routine WaitAsync() {
    co_await op;
    Rec("async:1");
  }
  Routine Child() {
    Rec("child:begin");
    co_await NextFrame();
    Rec("child:1");
  }
  Routine Nested() {
    // Child runs as part of this routine. When it ends in frame 2, this body goes on at once, so
    // nested:after directly follows child:1 with no extra frame between them.
    co_await Child();
    Rec("nested:after");
  }
  Routine Forever() {
    // Longer than the object's life but shorter than the 200 seconds run at the end of the test,
    // so a routine left behind would show itself there.
    co_await Seconds(100);
    Rec("forever:never");
  }
};

// TEST_F takes the suite name from the fixture class, so each group of tests has its own empty
// subclass of the shared fixture.
class PhaseOrder : public enginetest::EngineTest {};

TEST_F(PhaseOrder, RecordsEveryCallbackAndResumptionInOrder) {
  // Declared ahead of the hooks because the pump hook captures it by reference. It stays null
  // until AddComponent returns, hence the check in that hook.
  Everything* e = nullptr;
  Hook(Phase::Input, [] { Rec("Input"); });
  Hook(Phase::ServicePump, [&] {
    Rec("Pump");
    // ServicePump comes before the routine phase, so the routine awaiting op resumes in frame 2
    // and not in frame 3.
    if (Time::frameCount() == 2 && e) e->op->done = true;
  });
  Hook(Phase::Layout, [] { Rec("Layout"); });
  Hook(Phase::Render, [] { Rec("Render"); });
  Hook(Phase::Cleanup, [] { Rec("Cleanup"); });

  GameObject* go = GameObject::Create("Thing");
  // The object is active, so Awake and OnEnable run inside this call, before any frame, and carry
  // the prefix f0.
  e = go->AddComponent<Everything>();
  Ref<Everything> ref(e);

  RunFrame(0.01);  // t=0.01: no fixed step
  RunFrame(0.05);  // t=0.06: fixed steps at 0.02, 0.04, 0.06
  RunFrame(0.01);  // t=0.07: none; destroyed in Update

  // The list is compared as a whole, so an extra, missing or swapped event fails the test.
  std::vector<std::string> expected = {
      "f0:Awake", "f0:OnEnable",
      // frame 1
      "f1:Start", "f1:next:begin", "f1:child:begin", "f1:Input", "f1:Pump", "f1:Update", "f1:LateUpdate",
      "f1:Layout", "f1:Render", "f1:end:1", "f1:Cleanup",
      // frame 2: three fixed steps, each FixedUpdate then the fixed-step routine
      "f2:FixedUpdate", "f2:fixed:1", "f2:FixedUpdate", "f2:fixed:2", "f2:FixedUpdate", "f2:fixed:3", "f2:Input",
      "f2:Pump", "f2:Update",
      // routine phase: FIFO by when they began waiting (the delayed call was registered first)
      "f2:Ping", "f2:next:1", "f2:sec:1", "f2:until:1", "f2:async:1", "f2:child:1", "f2:nested:after",
      "f2:LateUpdate", "f2:Layout", "f2:Render", "f2:end:2", "f2:Cleanup",
      // frame 3: no fixed step; destroyed in Update, so no LateUpdate; removal at the end
      "f3:Input", "f3:Pump", "f3:Update", "f3:Layout", "f3:Render", "f3:OnDisable", "f3:OnDestroy", "f3:Cleanup"};
  EXPECT_EQ(Events(), expected);
  // The raw pointer e must not be followed after the destruction; the Ref can still be asked and
  // compares equal to null.
  EXPECT_EQ(ref, nullptr);
  EXPECT_TRUE(SceneRoots().empty());

  RunFor(200, 0.5);  // the fixed-step routine and the long wait died with their owner
  // The phase hooks are still installed and keep recording, so the list has no fixed content here.
  // The loop looks for the two entries that only a surviving routine could add.
  for (const auto& ev : Events()) {
    EXPECT_EQ(ev.find("fixed:4"), std::string::npos);
    EXPECT_EQ(ev.find("forever"), std::string::npos);
  }
}

}  // namespace

namespace {

// Records its own callbacks with its object's name.
struct Probe : Component {
  void Awake() override { Rec(name() + ".Awake"); }
  void OnEnable() override { Rec(name() + ".OnEnable"); }
  void Start() override { Rec(name() + ".Start"); }
  void Update() override { Rec(name() + ".Update"); }
  void OnDisable() override { Rec(name() + ".OnDisable"); }
  void OnDestroy() override { Rec(name() + ".OnDestroy"); }
};

class Lifecycle : public enginetest::EngineTest {};

TEST_F(Lifecycle, WakesAtFirstActivationAndStartsOnceBeforeItsFirstUpdate) {
  GameObject* parent = GameObject::Create("P");
  // Switched off before the child exists, so the probe joins an object that has not been active
  // yet and its Awake is held back.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("C", parent);
  child->AddComponent<Probe>();
  RunFrame(0.02);
  EXPECT_TRUE(Events().empty());  // never active yet: not even awake

  parent->SetActive(true);  // wakes inside the call
  EXPECT_EQ(Events(), (std::vector<std::string>{"f1:C.Awake", "f1:C.OnEnable"}));
  // Activation does not include Start: it waits for this frame, where it comes right before the
  // first Update.
  RunFrame(0.02);
  // Going off and on between two frames gives one OnDisable and one OnEnable, but no second Awake
  // or Start, so frame 3 goes straight to Update.
  parent->SetActive(false);
  parent->SetActive(true);
  RunFrame(0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f1:C.Awake", "f1:C.OnEnable", "f2:C.Start", "f2:C.Update",
                                                "f2:C.OnDisable", "f2:C.OnEnable", "f3:C.Update"}));
}

TEST_F(Lifecycle, DisabledComponentWaitsForItsStartUntilEnabled) {
  GameObject* go = GameObject::Create("D");
  Probe* p = go->AddComponent<Probe>();
  // Awake and OnEnable already ran inside AddComponent, so this is recorded as OnDisable in frame
  // 0, while Start is still pending.
  p->SetEnabled(false);
  RunFrames(2, 0.02);
  // OnEnable runs inside the call, with the count still at frame 2. The pending Start was not lost
  // over the two idle frames and is delivered in frame 3, ahead of Update.
  p->SetEnabled(true);
  RunFrame(0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:D.Awake", "f0:D.OnEnable", "f0:D.OnDisable", "f2:D.OnEnable",
                                                "f3:D.Start", "f3:D.Update"}));
}

TEST_F(Lifecycle, DestroyIsDeferredButDeadAtOnce) {
  struct Destroyer : Component {
    Ref<GameObject> target;
    void Update() override {
      // Limits the action to frame 2 and skips it if the target is already gone.
      if (Time::frameCount() != 2 || !target) return;
      GameObject* t = target.get();
      Destroy(t);
      // The victim still gets its OnDisable and OnDestroy after this point, yet the Ref, the
      // search by name and the search by type must all treat it as gone already.
      Rec(std::string("ref after destroy: ") + (target ? "live" : "null"));
      Rec(std::string("find: ") + (GameObject::Find("Victim") ? "found" : "none"));
      Rec(std::string("component lookup: ") + (FindObjectOfType<Probe>() ? "found" : "none"));
    }
  };
  // Created ahead of the destroyer, so its Update in frame 2 has run by the time it is destroyed
  // in that phase.
  GameObject* victim = GameObject::Create("Victim");
  victim->AddComponent<Probe>();
  GameObject* child = GameObject::Create("VictimChild", victim);
  Ref<GameObject> childRef(child);
  Ref<Probe> probeRef(victim->GetComponent<Probe>());
  auto* d = GameObject::Create("Destroyer")->AddComponent<Destroyer>();
  d->target = victim;
  RunFrame(0.02);
  Events().clear();
  RunFrame(0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:Victim.Update", "f2:ref after destroy: null", "f2:find: none",
                                                "f2:component lookup: none", "f2:Victim.OnDisable",
                                                "f2:Victim.OnDestroy"}));
  EXPECT_EQ(probeRef, nullptr);
  EXPECT_EQ(childRef, nullptr);
  // Reaching through a dead Ref throws, whereas comparing it with null, as above, does not.
  EXPECT_THROW(probeRef->enabled(), MissingReference);
  EXPECT_EQ(SceneRoots().size(), 1u);
}

// What one Update changes about another component holds in the same phase: a component is asked whether
// it ticks when its turn comes, not once at the start of the frame.
TEST_F(Lifecycle, AnUpdateThatChangesWhatTicksTakesEffectInTheSamePhase) {
  struct Ticker : Component {
    void Update() override { Rec(gameObject()->name() + ".Update"); }
    void LateUpdate() override { Rec(gameObject()->name() + ".LateUpdate"); }
  };
  struct Actor : Component {
    std::function<void()> act;
    void Update() override {
      // Held back to frame 2, so the change meets components that have already been through a
      // frame. An empty act is skipped, as calling an empty std::function would throw.
      if (Time::frameCount() == 2 && act) act();
    }
  };
  struct Case {
    const char* name;
    bool targetFirst;  // created before the actor, so already updated when it acts
    std::function<void(Ticker&)> before;  // after the first frame
    std::function<void(Ticker&)> act;
    std::vector<std::string> expected;  // frames 2 and 3
  };
  // In most rows the target updates after the actor, so the change decides whether it gets its
  // turn in frame 2. With targetFirst its Update is already recorded and only LateUpdate is lost.
  // The ticker N, added in frame 2, still has to be started, so it first ticks in frame 3.
  const std::vector<Case> cases = {
      {"nothing", false, {}, [](Ticker&) {},
       {"f2:T.Update", "f2:T.LateUpdate", "f3:T.Update", "f3:T.LateUpdate"}},
      {"disable", false, {}, [](Ticker& t) { t.SetEnabled(false); }, {}},
      {"enable", false, [](Ticker& t) { t.SetEnabled(false); }, [](Ticker& t) { t.SetEnabled(true); },
       {"f2:T.Update", "f2:T.LateUpdate", "f3:T.Update", "f3:T.LateUpdate"}},
      {"destroy", false, {}, [](Ticker& t) { Destroy(&t); }, {}},
      {"deactivate", false, {}, [](Ticker& t) { t.gameObject()->SetActive(false); }, {}},
      {"activate", false, [](Ticker& t) { t.gameObject()->SetActive(false); },
       [](Ticker& t) { t.gameObject()->SetActive(true); },
       {"f2:T.Update", "f2:T.LateUpdate", "f3:T.Update", "f3:T.LateUpdate"}},
      {"disable after its turn", true, {}, [](Ticker& t) { t.SetEnabled(false); }, {"f2:T.Update"}},
      {"add a ticker", false, {}, [](Ticker& t) { GameObject::Create("N", t.gameObject())->AddComponent<Ticker>(); },
       {"f2:T.Update", "f2:T.LateUpdate", "f3:T.Update", "f3:N.Update", "f3:T.LateUpdate", "f3:N.LateUpdate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the frame count back too, which is why the rows can share the prefixes f2 and f3.
    Reset();
    Events().clear();
    Ticker* target = nullptr;
    if (c.targetFirst) target = GameObject::Create("T")->AddComponent<Ticker>();
    auto* actor = GameObject::Create("A")->AddComponent<Actor>();
    // Objects update in creation order here, so the side on which the target is created decides
    // who goes first.
    if (!c.targetFirst) target = GameObject::Create("T")->AddComponent<Ticker>();
    RunFrame(0.02);
    if (c.before) c.before(*target);
    actor->act = [&] { c.act(*target); };
    Events().clear();
    RunFrames(2, 0.02);
    EXPECT_EQ(Events(), c.expected);
  }
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsTheObject) {
  GameObject* go = GameObject::Create("Keep");
  Probe* p = go->AddComponent<Probe>();
  RunFrame(0.02);
  // The component is gone from lookups at once, while the check of components() comes only after a
  // further frame has removed it.
  Destroy(p);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  RunFrame(0.02);
  EXPECT_TRUE(go->IsAlive());
  EXPECT_TRUE(go->components().empty());
  // Asked for at t=0.04, so due at 0.09. Two frames reach 0.08 and the object is alive; two more
  // reach 0.12 and it is gone.
  Destroy(go, 0.05f);  // delayed
  RunFrames(2, 0.02);
  EXPECT_TRUE(go->IsAlive());
  // Taken while the object still lives, because go may not be followed after the next frames.
  Ref<GameObject> ref(go);
  RunFrames(2, 0.02);
  EXPECT_EQ(ref, nullptr);
}

TEST_F(Lifecycle, LookupsSeeActiveObjectsOnlyButChildLookupSeesInactive) {
  GameObject* root = GameObject::Create("Root");
  GameObject* board = GameObject::Create("Board_Holder", root);
  GameObject* img = GameObject::Create("BoardImg", board);
  GameObject* pos = GameObject::Create("initPos_1", img);
  GameObject* pin1 = GameObject::Create("Pin", root);
  GameObject* pin2 = GameObject::Create("Pin", img);
  pin1->SetTag("PlayerPin");
  pin2->SetTag("PlayerPin");
  pos->AddComponent<Probe>();
  // Hides img, pos and pin2 along with the board, although their own active flags are untouched.
  board->SetActive(false);

  EXPECT_EQ(root->FindChild("Board_Holder/BoardImg/initPos_1"), pos);
  EXPECT_EQ(board->FindChild("BoardImg"), img);
  EXPECT_EQ(root->FindChild("BoardImg"), nullptr);  // direct children only, unless a path
  EXPECT_EQ(GameObject::Find("initPos_1"), nullptr);
  // Both pins carry the tag, but pin2 sits below the inactive board and is left out.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("PlayerPin"), std::vector<GameObject*>{pin1});
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Probe>(true), nullptr);
  EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(FindObjectsOfType<Probe>(true).size(), 1u);

  board->SetActive(true);
  EXPECT_EQ(GameObject::Find("initPos_1"), pos);
  // Scene order: pre-order, so the pin inside the board comes before the later root child.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("PlayerPin"), (std::vector<GameObject*>{pin2, pin1}));
  // The search upward begins with the object itself, so pos finds its own probe.
  EXPECT_EQ(pos->GetComponentInParent<Probe>(), pos->GetComponent<Probe>());
  pin2->SetSiblingIndex(0);
  EXPECT_EQ(img->GetChild(0), pin2);
  EXPECT_EQ(img->GetChild(1), pos);
  // Joins the end of the new parent's list: Board_Holder is 0, pin1 is 1 and pin2 becomes 2, which
  // also puts it behind pin1 in scene order.
  pin2->SetParent(root);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("PlayerPin"), (std::vector<GameObject*>{pin1, pin2}));
  EXPECT_EQ(pin2->GetSiblingIndex(), 2);
  pin2->SetAsFirstSibling();
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("PlayerPin"), (std::vector<GameObject*>{pin2, pin1}));
}

}  // namespace

namespace {

class FrameLoopClock : public enginetest::EngineTest {};

TEST_F(FrameLoopClock, ComponentAddedMidFrameWakesAtOnceAndStartsNextFrame) {
  struct Spawner : Component {
    void Update() override {
      if (Time::frameCount() != 1) return;
      // Awake and OnEnable run inside AddComponent and so come before "spawned". Frame 1 is
      // already past its Start phase, which leaves Start and the first Update to frame 2.
      GameObject::Create("Spawned")->AddComponent<Probe>();
      Rec("spawned");
    }
  };
  GameObject::Create("S")->AddComponent<Spawner>();
  RunFrames(2, 0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f1:Spawned.Awake", "f1:Spawned.OnEnable", "f1:spawned",
                                                "f2:Spawned.Start", "f2:Spawned.Update"}));
}

TEST_F(FrameLoopClock, WallClockRunsUntilQuitWithRealDeltas) {
  struct Quitter : Component {
    float sum = 0;
    void Update() override {
      sum += Time::deltaTime();
      // The frame in progress is the last one, so the count stays at 5 after the loop returns.
      if (Time::frameCount() == 5) Quit();
    }
  };
  auto* q = GameObject::Create("q")->AddComponent<Quitter>();
  float before = Time::realtimeSinceStartup();
  RunWallClock(200.0);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(Time::frameCount(), 5);
  EXPECT_GT(q->sum, 0.0f);
  // Frame lengths depend on the machine, so the sum is only bounded: positive, and no more than
  // the real time that passed, with a millisecond allowed for rounding.
  EXPECT_LE(q->sum, Time::realtimeSinceStartup() - before + 1e-3f);
}

TEST_F(FrameLoopClock, RunUntilStopsWhenDoneOrOutOfTime) {
  // True means the condition was met, false that the time ran out. Three frames of 0.1 and then a
  // full second add up to the 1.3 checked below.
  EXPECT_TRUE(RunUntil([] { return Time::frameCount() == 3; }, 10.0, 0.1));
  EXPECT_EQ(Time::frameCount(), 3);
  EXPECT_FALSE(RunUntil([] { return false; }, 1.0, 0.1));
  EXPECT_NEAR(Time::unscaledTime(), 1.3, 1e-4);
}

}  // namespace

namespace {

class Lookups : public enginetest::EngineTest {};

TEST_F(Lookups, FindTakesPathsOverActiveObjects) {
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* panel = GameObject::Create("Panel", canvas);
  GameObject* text = GameObject::Create("Text", panel);
  GameObject* other = GameObject::Create("Other");
  // A second Panel without a Text child makes the bare name ambiguous, so the queries must be
  // resolved by the whole path.
  GameObject::Create("Panel", other);
  struct Case {
    const char* query;
    GameObject* expected;
  };
  // Without a leading slash a path may begin at any depth, so "Panel/Text" matches. With one it
  // must begin at a root, and Panel is not a root.
  for (const Case& c : std::vector<Case>{{"Canvas/Panel/Text", text},
                                         {"Panel/Text", text},
                                         {"/Canvas/Panel", panel},
                                         {"/Panel/Text", nullptr},
                                         {"Canvas/Missing", nullptr}}) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(GameObject::Find(c.query), c.expected);
  }
  // Find demands active objects and now fails, while FindChild on the canvas still reaches the
  // text through the inactive panel.
  panel->SetActive(false);
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Text"), nullptr);
  EXPECT_EQ(canvas->FindChild("Panel/Text"), text);
  Destroy(text);
  EXPECT_EQ(canvas->FindChild("Panel/Text"), nullptr);
  EXPECT_EQ(panel->childCount(), 1);  // still listed until the end of the frame
  RunFrame(0.02);
  EXPECT_EQ(panel->childCount(), 0);
}

}  // namespace

namespace {

// Records activity changes and the three hierarchy callbacks. A null new parent is written as
// "root", and " keep" is added when the flag passed to SetParent is true, which is its default.
struct Watcher : Component {
  void Awake() override { Rec(name() + ".Awake"); }
  void OnEnable() override { Rec(name() + ".OnEnable"); }
  void OnDisable() override { Rec(name() + ".OnDisable"); }
  void OnParentChanging(GameObject* p, bool keep) override {
    Rec(name() + ".changing to " + (p ? p->name() : std::string("root")) + (keep ? " keep" : ""));
  }
  void OnParentChanged(bool) override { Rec(name() + ".changed"); }
  void OnChildrenChanged() override { Rec(name() + ".children"); }
};

class Reparenting : public enginetest::EngineTest {};

TEST_F(Reparenting, MovingUnderAnInactiveOrActiveParentChangesActivity) {
  GameObject* on = GameObject::Create("On");
  GameObject* off = GameObject::Create("Off");
  off->SetActive(false);
  // Off gets no watcher, so moving Item under it shows only the departure, as On.children.
  on->AddComponent<Watcher>();
  GameObject* item = GameObject::Create("Item", off);
  item->AddComponent<Watcher>();
  Events().clear();

  item->SetParent(on);  // into an active parent: wakes
  item->SetParent(off, false);  // into an inactive one: disabled, still active itself
  EXPECT_TRUE(item->activeSelf());
  EXPECT_FALSE(item->activeInHierarchy());
  // Item is inactive below Off at this point, so On goes inactive with it and gets OnDisable. Item
  // is told about its new child all the same.
  on->SetParent(item);  // the item is not below `on` any more: allowed
  item->SetParent(on);  // would make a cycle: refused
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "cannot become a child of its own descendant"));
  // The refused move adds no event: the list ends with the effects of the move before it.
  EXPECT_EQ(Events(), (std::vector<std::string>{
                          "f0:Item.changing to On keep", "f0:Item.changed", "f0:On.children", "f0:Item.Awake",
                          "f0:Item.OnEnable", "f0:Item.changing to Off", "f0:Item.changed", "f0:On.children",
                          "f0:Item.OnDisable", "f0:On.changing to Item keep", "f0:On.changed", "f0:Item.children",
                          "f0:On.OnDisable"}));
}


TEST_F(Reparenting, ADeadChildStaysWithItsParentAndGetsItsFinalCallbacks) {
  GameObject* doomed = GameObject::Create("Doomed");
  GameObject* child = GameObject::Create("Child", doomed);
  child->AddComponent<Watcher>();
  GameObject* keeper = GameObject::Create("Keeper");
  RunFrame(0.02);
  Events().clear();

  Destroy(doomed);
  child->SetParent(keeper);  // refused: the child died with its parent
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "SetParent: 'Child' is destroyed"));
  // The dead child can still be read here, because it is removed only at the end of the next
  // frame.
  EXPECT_EQ(child->parent(), doomed);
  RunFrame(0.02);
  EXPECT_EQ(keeper->childCount(), 0);
  // No parent callbacks appear, since the refusal comes before them. OnDisable is the only final
  // callback that Watcher records.
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:Child.OnDisable"}));
  EXPECT_EQ(SceneRoots().size(), 1u);
}

TEST_F(Reparenting, CleanupReachesEveryDeadObjectWhateverTheHierarchyDoesMeanwhile) {
  // Its OnDestroy tries to move sibling B to another parent in the middle of the cleanup, before B
  // has had its own OnDestroy.
  struct Mover : Component {
    Ref<GameObject> to;
    void OnDestroy() override {
      Rec(name() + ".OnDestroy");
      // A destroy callback that moves its dead sibling away must not hide it from the cleanup.
      auto kids = gameObject()->parent()->children();
      for (GameObject* sib : kids)
        if (sib->name() == "B") sib->SetParent(to.get());
    }
  };
  struct Last : Component {
    void OnDestroy() override { Rec(name() + ".OnDestroy"); }
  };
  GameObject* top = GameObject::Create("Top");
  GameObject* a = GameObject::Create("A", top);
  GameObject* b = GameObject::Create("B", top);
  GameObject* other = GameObject::Create("Other");
  a->AddComponent<Mover>()->to = other;
  b->AddComponent<Last>();
  RunFrame(0.02);
  Events().clear();
  Destroy(top);
  RunFrame(0.02);
  // A is first and attempts the move, yet B still gets its callback, and Other ends up without
  // children.
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:A.OnDestroy", "f2:B.OnDestroy"}));
  EXPECT_EQ(other->childCount(), 0);
  EXPECT_EQ(SceneRoots().size(), 1u);
}

}  // namespace
