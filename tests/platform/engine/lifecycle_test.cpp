// Frame phase order, lifecycle order, activation, destroy deferral and Ref.
#include <memory>

#include "EngineTest.h"

using namespace engine;
using enginetest::Events;
using enginetest::Rec;

namespace {

struct Op : AsyncOperation {
  bool done = false;
  bool IsDone() const override { return done; }
};

struct Everything : Component {
  std::shared_ptr<Op> op = std::make_shared<Op>();
  bool flag = false;

  void Awake() override {
    Rec("Awake");
    RegisterMethod("Ping", [] { Rec("Ping"); });
  }
  void OnEnable() override { Rec("OnEnable"); }
  void Start() override {
    Rec("Start");
    Invoke("Ping", 0.03f);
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
    co_await EndOfFrame();
    Rec("end:1");
    co_await EndOfFrame();
    Rec("end:2");
  }
  Routine WaitSeconds() {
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
    co_await Child();
    Rec("nested:after");
  }
  Routine Forever() {
    co_await Seconds(100);
    Rec("forever:never");
  }
};

class PhaseOrder : public enginetest::EngineTest {};

TEST_F(PhaseOrder, RecordsEveryCallbackAndResumptionInOrder) {
  Everything* e = nullptr;
  Hook(Phase::Input, [] { Rec("Input"); });
  Hook(Phase::ServicePump, [&] {
    Rec("Pump");
    if (Time::frameCount() == 2 && e) e->op->done = true;
  });
  Hook(Phase::Layout, [] { Rec("Layout"); });
  Hook(Phase::Render, [] { Rec("Render"); });
  Hook(Phase::Cleanup, [] { Rec("Cleanup"); });

  GameObject* go = GameObject::Create("Thing");
  e = go->AddComponent<Everything>();
  Ref<Everything> ref(e);

  RunFrame(0.01);  // t=0.01: no fixed step
  RunFrame(0.05);  // t=0.06: fixed steps at 0.02, 0.04, 0.06
  RunFrame(0.01);  // t=0.07: none; destroyed in Update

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
  EXPECT_EQ(ref, nullptr);
  EXPECT_TRUE(SceneRoots().empty());

  RunFor(200, 0.5);  // the fixed-step routine and the long wait died with their owner
  for (const auto& ev : Events()) {
    EXPECT_EQ(ev.find("fixed:4"), std::string::npos);
    EXPECT_EQ(ev.find("forever"), std::string::npos);
  }
}

}  // namespace
