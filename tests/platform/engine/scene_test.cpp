// Templates, cloning, and scene loads with kept objects.
#include "EngineTest.h"

using namespace engine;
using enginetest::Events;
using enginetest::Rec;

namespace {

// Records life-cycle calls as text and compares the whole list, so both the set of calls and their
// order are checked. Components write through Rec into one shared list, where each entry carries
// its frame number, as in "f2:built". Tests often clear the list just before the step they
// examine. The static Instance handles outlive a single test, so the fixtures empty them before
// the base teardown. Later tests cover scene loads at the end of a frame, awaited loads, time
// scaling and rules for duplicate managers.
struct Tracker : Component {
  static inline Ref<Tracker> Instance;
  int value = 0;
  void Awake() override {
    Rec(name() + ".Awake");
    // The first Tracker to wake takes the slot. A handle whose target was destroyed also tests as
    // empty, so after a reload the first one to wake claims it again.
    if (!Instance) Instance = this;
  }
  void Start() override { Rec(name() + ".Start"); }
  void OnDestroy() override { Rec(name() + ".OnDestroy"); }
};

struct Linked : Component {
  Ref<GameObject> inside;
  Ref<GameObject> outside;
  int setting = 0;
  // Runs after the fields are filled when the component is a copy, so the recorded name shows what
  // the copy held at wake time.
  void Awake() override { Rec(name() + ".Awake inside=" + (inside ? inside->name() : "null")); }
  // Copy-constructs the new component from this one, so setting and both references arrive
  // unchanged. The references still name the source's objects until RemapReferences runs.
  Component* CloneOnto(GameObject& target) const override { return target.AddComponent<Linked>(*this); }
  // Each reference field has to be listed here. One whose target lies inside the cloned tree is
  // switched to its counterpart, and one pointing elsewhere is left as it was.
  void RemapReferences(const CloneMap& map) override {
    map.Remap(inside);
    map.Remap(outside);
  }
};

class Scenes : public enginetest::EngineTest {
 protected:
  void TearDown() override {
    Tracker::Instance.reset();
    EngineTest::TearDown();
  }
};

TEST_F(Scenes, TemplateCopiesWakeInsideInstantiateAfterTheWholeCopyIsBuilt) {
  // The builder only fills the root it is handed. Its components do not wake while it runs, which
  // is why "built" comes ahead of both Awake entries, parent before child.
  RegisterTemplate("Row", [](GameObject& root) {
    root.AddComponent<Tracker>();
    GameObject* label = GameObject::Create("Label", &root);
    label->AddComponent<Tracker>();
    Rec("built");
  });
  GameObject* grid = GameObject::Create("Grid");
  GameObject* row = Instantiate("Row", grid);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name(), "Row");
  EXPECT_EQ(row->parent(), grid);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:built", "f0:Row.Awake", "f0:Label.Awake"}));
  EXPECT_EQ(Instantiate("Nope", grid), nullptr);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "unknown template 'Nope'"));
  GameObject* gone = GameObject::Create("Gone");
  // No frame runs after this, so the refusal below depends on the destroyed mark and not on the
  // object having been freed.
  Destroy(gone);
  EXPECT_EQ(Instantiate("Row", gone), nullptr);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "the parent of 'Row' was destroyed"));

  grid->SetActive(false);
  Events().clear();
  GameObject* hidden = Instantiate("Row", grid);
  EXPECT_EQ(Events(), std::vector<std::string>{"f0:built"});  // under an inactive parent: no wake yet
  grid->SetActive(true);
  EXPECT_EQ(hidden->GetComponent<Tracker>()->IsAlive(), true);
  // The list was not cleared since the hidden copy was made: one "built" plus the two Awake calls
  // released by activating the grid.
  EXPECT_EQ(Events().size(), 3u);
}

TEST_F(Scenes, CloningALiveObjectRemapsReferencesIntoTheCopy) {
  GameObject* outside = GameObject::Create("Outside");
  GameObject* src = GameObject::Create("Src");
  GameObject* part = GameObject::Create("Part", src);
  Linked* l = src->AddComponent<Linked>();
  l->inside = part;
  l->outside = outside;
  l->setting = 7;
  // Drops what the source recorded while it was set up, leaving the list to the copy alone.
  Events().clear();
  // The new parent is also the object that the outside field refers to. It is not part of the
  // cloned tree, so that field must stay the same.
  GameObject* copy = Instantiate(*src, outside);
  Linked* cl = copy->GetComponent<Linked>();
  ASSERT_NE(cl, nullptr);
  EXPECT_NE(cl, l);
  EXPECT_EQ(cl->setting, 7);
  EXPECT_EQ(cl->inside, copy->FindChild("Part"));
  EXPECT_NE(cl->inside, l->inside);
  EXPECT_EQ(cl->outside, l->outside);
  // Had the fields been copied after Awake, this would read inside=null. The name alone cannot
  // tell the two Part objects apart; the pointer checks above do that.
  EXPECT_EQ(Events(), std::vector<std::string>{"f0:Src.Awake inside=Part"});
  Destroy(src);
  RunFrame(0.02);
  EXPECT_TRUE(cl->IsAlive());  // a copy has its own identity
}

TEST_F(Scenes, LoadAtEndOfFrameKeepsOnlyKeptObjectsAndRebuilds) {
  int builds = 0;
  SceneManager::RegisterScene("Main", [&] {
    ++builds;
    // The build number goes into the names, so A1 and A2 tell the old scene's objects from the
    // rebuilt ones.
    GameObject* a = GameObject::Create(std::string("A") + std::to_string(builds));
    a->AddComponent<Tracker>();
    GameObject::Create(std::string("B") + std::to_string(builds))->AddComponent<Tracker>();
    Rec("built");
  });
  ASSERT_TRUE(SceneManager::BuildSceneNow("Main"));
  // Every Awake of the new scene before any Start.
  EXPECT_EQ(Events(), (std::vector<std::string>{"f0:built", "f0:A1.Awake", "f0:B1.Awake"}));
  GameObject* keeper = GameObject::Create("Keeper");
  keeper->AddComponent<Tracker>();
  GameObject::Create("KeptChild", keeper);
  // Keeping a root keeps its children too, as the later search for KeptChild shows.
  keeper->DontDestroyOnLoad();
  Ref<Tracker> first = Tracker::Instance;
  // Lets the pending Start calls run in frame 1, so that they do not mix with the events of the
  // reload.
  RunFrame(0.02);
  Events().clear();

  struct Loader : Component {
    void Update() override {
      // The request only takes effect at the end of the frame, so "requested" is still recorded
      // before the first OnDestroy. Loader is not kept, so it goes with the old scene and asks
      // just once.
      SceneManager::LoadScene("Main");
      Rec("requested");
    }
  };
  GameObject::Create("Loader")->AddComponent<Loader>();
  SceneManager::LoadScene("Missing");
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "unknown scene 'Missing'"));
  RunFrame(0.02);
  EXPECT_EQ(Events(), (std::vector<std::string>{"f2:requested", "f2:A1.OnDestroy",
                                                "f2:B1.OnDestroy", "f2:built", "f2:A2.Awake", "f2:B2.Awake"}));
  EXPECT_EQ(first, nullptr);  // the old instance is gone
  EXPECT_NE(GameObject::Find("Keeper"), nullptr);
  EXPECT_NE(GameObject::Find("KeptChild"), nullptr);
  EXPECT_EQ(GameObject::Find("A1"), nullptr);
  EXPECT_EQ(GameObject::Find("Loader"), nullptr);
  // Keeper, A2 and B2. KeptChild hangs below Keeper and is not a root.
  EXPECT_EQ(SceneRoots().size(), 3u);
  EXPECT_EQ(Tracker::Instance->name(), "A2");
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Main");
  Events().clear();
  RunFrame(0.02);
  // Keeper's Tracker had its Start in frame 1 and does not get a second one after the load.
  EXPECT_EQ(Events(), (std::vector<std::string>{"f3:A2.Start", "f3:B2.Start"}));
}

TEST_F(Scenes, AsyncLoadCanBeAwaitedByAKeptRoutine) {
  struct Keeper : Component {
    Routine Reload() {
      // Loads by index: "Only" is the first scene registered, hence 0.
      auto op = SceneManager::LoadSceneAsync(0);
      // Resumes once the new scene is in place, so the root count below covers the kept K and the
      // rebuilt Thing. The routine survives the load because its owner's object is kept.
      co_await op;
      std::string line = "reloaded:";
      line += SceneManager::GetActiveScene().name;
      line += " roots=";
      line += std::to_string(SceneRoots().size());
      Rec(line);
    }
  };
  SceneManager::RegisterScene("Only", [] { GameObject::Create("Thing"); });
  SceneManager::BuildSceneNow("Only");
  GameObject* k = GameObject::Create("K");
  k->DontDestroyOnLoad();
  auto* keeper = k->AddComponent<Keeper>();
  keeper->StartRoutine(keeper->Reload());
  RunFrames(3, 0.02);
  EXPECT_EQ(Events(), std::vector<std::string>{"f2:reloaded:Only roots=2"});
}

TEST_F(Scenes, TimeScaleSlowsGameTimeAndFixedSteps) {
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* c = GameObject::Create("c")->AddComponent<Counter>();
  RunFor(1.0, 0.01);
  int normal = c->fixed;
  // 100 frames of 0.01 s make 1 s of game time, or about 50 fixed steps of 0.02 s. The tolerance
  // of 1 allows for rounding at a step boundary.
  EXPECT_NEAR(normal, 50, 1);
  Time::SetTimeScale(0.5f);
  RunFor(1.0, 0.01);
  // At half scale the same 100 frames advance game time by 0.5 s, which gives about 25 more steps,
  // while unscaled time gains the full second.
  EXPECT_NEAR(c->fixed - normal, 25, 1);
  EXPECT_NEAR(Time::time(), 1.5, 1e-4);
  EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-4);
  Time::SetTimeScale(0.0f);
  int frozen = c->fixed;
  RunFor(0.5, 0.01);
  EXPECT_EQ(c->fixed, frozen);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
  // Frames are still counted while time stands still: 100 + 100 + 50.
  EXPECT_EQ(Time::frameCount(), 250);
}

}  // namespace

namespace {

// The managers' duplicate rules: a later copy removes its object, or only itself, or takes over.
enum class Rule { DestroyObject, DestroyComponent, Overwrite };

struct Manager : Component {
  static inline Ref<Manager> Instance;
  static inline Rule rule = Rule::DestroyObject;
  void Awake() override {
    // Overwrite takes the slot without looking at it. Under the other two rules only the first
    // live copy gets it, and that copy is then kept across loads.
    if (rule == Rule::Overwrite || !Instance) {
      Instance = this;
      if (rule != Rule::Overwrite) gameObject()->DontDestroyOnLoad();
      return;
    }
    // Destroying from inside Awake stops the copy before OnEnable and Start, so it records only
    // OnDestroy.
    if (rule == Rule::DestroyObject) Destroy(gameObject());
    else Destroy(this);
  }
  void OnEnable() override { Rec(name() + ".OnEnable"); }
  void Start() override { Rec(name() + ".Start"); }
  void OnDestroy() override { Rec(name() + ".OnDestroy"); }
};

class Singletons : public enginetest::EngineTest {
 protected:
  void TearDown() override {
    Manager::Instance.reset();
    EngineTest::TearDown();
  }
};

TEST_F(Singletons, DuplicateRulesHoldAcrossASceneReload) {
  struct Case {
    Rule rule;
    std::vector<std::string> afterReload;
    const char* instance;  // owner name of Instance after the reload
    // DestroyComponent leaves 2: the kept Mgr1 object, and the Mgr2 object that lost only its
    // Manager.
    std::size_t roots;
  };
  std::vector<Case> cases = {
      // The kept first copy survives; the new one goes before it ever gets enabled.
      {Rule::DestroyObject, {"f2:Mgr2.OnDestroy"}, "Mgr1", 1},
      {Rule::DestroyComponent, {"f2:Mgr2.OnDestroy"}, "Mgr1", 2},
      // Not kept: the old one is destroyed with the scene, the latest copy wins.
      {Rule::Overwrite, {"f2:Mgr1.OnDestroy", "f2:Mgr2.OnEnable", "f3:Mgr2.Start"}, "Mgr2", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rule));
    // Starts the frame count afresh, since every case expects its reload in frame 2.
    Reset();
    Manager::Instance.reset();
    // Awake reads this static, so it must be set before the scene is built.
    Manager::rule = c.rule;
    int builds = 0;
    SceneManager::RegisterScene("Main", [&builds] {
      ++builds;
      std::string name = "Mgr";
      name += std::to_string(builds);
      GameObject::Create(name)->AddComponent<Manager>();
    });
    SceneManager::BuildSceneNow("Main");
    RunFrame(0.02);
    Events().clear();
    SceneManager::LoadScene("Main");
    // The first of these frames ends with the reload, and the second gives a surviving new copy
    // its Start.
    RunFrames(2, 0.02);
    EXPECT_EQ(Events(), c.afterReload);
    ASSERT_TRUE(Manager::Instance);
    EXPECT_EQ(Manager::Instance->name(), c.instance);
    EXPECT_EQ(SceneRoots().size(), c.roots);
    Reset();
  }
}

}  // namespace
