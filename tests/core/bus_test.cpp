/*
 * Checks that messages reach only subscribers that can take their payload, at run time through the
 * shared broker and at compile time through concepts and static_asserts. A probe component
 * subscribes in Start and writes what it receives to one process-wide log, which the tests compare
 * with what they published. A probe hears nothing until a frame has run, so a test normally
 * creates it, runs a frame and then publishes. The fixture resets the engine, broker, log and
 * serial counter before each test, because all four outlive a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BoardPayloads.h"
#include "core/Bus.h"
#include "core/QuestionRecvFormat.h"
#include "core/User.h"
#include "core/UserRegistrationData.h"
#include "engine/Engine.h"
#include "rx/MessageBroker.h"

namespace zorvik {
namespace {

// One handler call. The defaulted comparison compares payload by address, so an equal copy of the
// published object would not match.
struct Delivery {
  int probe;
  MSG_ID id;
  const void* payload;  // the object the handler got; null for ids without a payload
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

std::vector<Delivery>& Deliveries() {
  static std::vector<Delivery> log;
  return log;
}

// Goes to the broker directly, past the compile-time checks of PublishBus, so that tests can send
// an id with a payload that does not belong to it.
void Publish(const RXMsg& msg) { rx::MessageBroker::Default().Publish(msg); }

// Subscribes, as the game's components do, to every live id with the payload type that id carries.
class Probe : public engine::Component {
 public:
  // Increments before storing: the first probe after SetUp has serial 1, which is why the expected
  // deliveries name probe 1.
  Probe() : serial_(++count) {}
  static inline int count = 0;
  int serial() const { return serial_; }

  void Start() override {
    BusHandlers handlers;
    // The payload type is not repeated here: Typed takes it from BusPayload for each id. An id
    // that carries nothing belongs in the Untyped list below.
    Typed<MSG_ID::SET_USER_STATS_ATSTART, MSG_ID::SEND_ADDED_USER_FINAL_DATA, MSG_ID::CC_ADD_NEW_USER,
          MSG_ID::SEND_SELECTED_QUESTION_DETAILS, MSG_ID::CC_SEND_MESSAGE_TO_KILL,
          MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED, MSG_ID::CC_SEND_GAMEOVER_MESSAGE,
          MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES, MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST>(handlers);
    Untyped<MSG_ID::WRONG_ANSWER_DONT_MOVE, MSG_ID::CC_LOAD_BOARD_GAME, MSG_ID::CC_SEND_USER_ANSWERING_A_QUESTION_STATUS,
            MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS, MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER>(
        handlers);
    SubscribeBus(this, std::move(handlers));
  }

 private:
  // The comma fold registers one handler per id, in list order. Inside the lambda, ids is that one
  // element of the pack, so the log shows which subscription fired.
  template <MSG_ID... ids>
  void Typed(BusHandlers& handlers) {
    (handlers.On<ids>([this](const std::shared_ptr<BusPayload<ids>>& p) {
       Deliveries().push_back({serial_, ids, p.get()});
     }),
     ...);
  }
  // These handlers are not given the message, so they log null even when the message did carry a
  // payload.
  template <MSG_ID... ids>
  void Untyped(BusHandlers& handlers) {
    (handlers.On<ids>([this] { Deliveries().push_back({serial_, ids, nullptr}); }), ...);
  }
  int serial_;
};

class Bus : public ::testing::Test {
 protected:
  // A probe, subscription or log entry left by an earlier test would show up here as an extra
  // delivery, and a running counter would shift the expected serials.
  void SetUp() override {
    engine::Reset();
    rx::MessageBroker::Default().Clear();
    Deliveries().clear();
    Probe::count = 0;
  }
  // Nester keeps a pointer to a vector local to its test body, which is gone by now, so its
  // subscription must not outlast the test.
  void TearDown() override {
    engine::Reset();
    rx::MessageBroker::Default().Clear();
  }
  Probe* MakeProbe(const char* name) {
    auto* probe = engine::GameObject::Create(name)->AddComponent<Probe>();
    engine::RunFrames(1);  // Start subscribes
    return probe;
  }
};

// A payload and the object inside it.
struct Sent {
  Payload payload;
  const void* object;
};
template <class T, class... Args>
Sent Make(Args&&... args) {
  // This shared_ptr ends with the function. The payload returned with the raw address is what
  // keeps the object alive.
  auto p = std::make_shared<T>(std::forward<Args>(args)...);
  return {Payload(p), p.get()};
}

TEST_F(Bus, HandlersTakeOnlyTheirPayloadType) {
  MakeProbe("probe");
  using Maker = std::function<Sent()>;
  // Makers are functions, not ready payloads, so each call builds a new object with an address of
  // its own.
  struct Case {
    MSG_ID id;
    Maker right;  // empty: the id carries no payload, so every message is handled
    Maker wrong;
  };
  const Maker user = [] { return Make<User>(); };
  const Maker text = [] { return Make<std::string>("Wrong Answer"); };
  const Maker move = [] { return Make<PlayerMove>(); };
  const Maker kill = [] { return Make<KillPinData>(); };
  const Case cases[] = {
      {MSG_ID::SEND_SELECTED_QUESTION_DETAILS, [] { return Make<QuestionRecvFormat>(); }, user},
      {MSG_ID::SET_USER_STATS_ATSTART, user, move},
      {MSG_ID::SEND_ADDED_USER_FINAL_DATA, user, text},
      {MSG_ID::CC_ADD_NEW_USER, user, [] { return Make<UserRegistrationData_Old>(); }},
      {MSG_ID::CC_SEND_MESSAGE_TO_KILL, kill, user},
      {MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED, kill, move},
      {MSG_ID::CC_SEND_GAMEOVER_MESSAGE, [] { return Make<WinPlayerData>(); }, [] { return Make<FinishPlayerData>(); }},
      {MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES, move, kill},
      {MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST, text, [] { return Make<ColorData>(); }},
      {MSG_ID::WRONG_ANSWER_DONT_MOVE, nullptr, user},
      {MSG_ID::CC_LOAD_BOARD_GAME, nullptr, text},
      {MSG_ID::CC_SEND_USER_ANSWERING_A_QUESTION_STATUS, nullptr, user},
      {MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS, nullptr, [] { return Make<bool>(true); }},
      {MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER, nullptr, move},
  };
  for (const auto& c : cases) {
    const int id = static_cast<int>(c.id);
    // Cleared per id, so the comparison below is exact: a delivery under a wrong id or a second
    // delivery fails it.
    Deliveries().clear();
    if (c.right) {
      // Built before the wrong payload and held until after the comparison, so no other object can
      // have the recorded address in the meantime.
      const Sent right = c.right();
      // Four messages go out: wrong type, null payload, no payload argument and the right object.
      // The first three must be dropped without reaching the handler.
      Publish(RXMsg::Create(nullptr, c.id, c.wrong().payload));
      Publish(RXMsg::Create(nullptr, c.id, nullptr));
      Publish(RXMsg::Create(nullptr, c.id));
      Publish(RXMsg::Create(nullptr, c.id, right.payload));
      // One delivery: the very object that was published, not a copy.
      EXPECT_EQ(Deliveries(), (std::vector<Delivery>{{1, c.id, right.object}})) << "id " << id;
    } else {
      // Without a payload type there is nothing to mismatch, so a stray payload, a null one and a
      // message made without a sender all count: three equal entries.
      Publish(RXMsg::Create(nullptr, c.id, c.wrong().payload));
      Publish(RXMsg::Create(nullptr, c.id, nullptr));
      Publish(RXMsg::Create(c.id, nullptr));
      EXPECT_EQ(Deliveries(), (std::vector<Delivery>(3, Delivery{1, c.id, nullptr}))) << "id " << id;
    }
  }
}

// What the table lets through at compile time.
template <MSG_ID id, class T>
concept Publishable = requires(std::shared_ptr<T> p) { PublishBus<id>(nullptr, p); };
// Sees only what the declaration of On rejects. A type check moved into the body of On would not
// make this false, and the negated asserts below would fail.
template <MSG_ID id, class T>
concept Handleable = requires(BusHandlers h) { h.On<id>([](const std::shared_ptr<T>&) {}); };
template <MSG_ID id>
concept PublishableBare = requires { PublishBus<id>(nullptr); };

static_assert(Publishable<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES, PlayerMove>);
static_assert(!Publishable<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES, KillPinData>);
static_assert(!Publishable<MSG_ID::SEND_SELECTED_QUESTION_DETAILS, User>);
static_assert(!Publishable<MSG_ID::CHECK_SCANNED_DATA, User>);  // not in use: not in the table
static_assert(!PublishableBare<MSG_ID::CHECK_SCANNED_DATA>);
static_assert(!PublishableBare<MSG_ID::SET_USER_STATS_ATSTART>);  // its User cannot be left out
static_assert(PublishableBare<MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER>);
// Stricter than the run-time path: the test above shows that an untyped handler still runs when a
// raw message with this id carries a payload.
static_assert(!Publishable<MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER, std::string>);
static_assert(Handleable<MSG_ID::SET_USER_STATS_ATSTART, User>);
static_assert(!Handleable<MSG_ID::SET_USER_STATS_ATSTART, QuestionRecvFormat>);
// This id carries the list as JSON text in a std::string, so the parsed record is refused.
static_assert(!Handleable<MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST, ColorData>);
static_assert(!OnTheWire<MSG_ID::SEND_SELECTED_QUESTION_DETAILS>);  // never leaves the device

// Three publishes, two deliveries: the null PlayerMove pointer compiles, since its type is right,
// but is dropped before the handler, which may therefore dereference what it gets.
TEST_F(Bus, TypedPublishHandsTheVeryObjectToTheTypedHandler) {
  MakeProbe("probe");
  auto move = std::make_shared<PlayerMove>();
  PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(nullptr, move);
  PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER>(nullptr);
  PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(nullptr, std::shared_ptr<PlayerMove>());  // null
  EXPECT_EQ(Deliveries(), (std::vector<Delivery>{{1, MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES, move.get()},
                                                 {1, MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER, nullptr}}));
}

TEST_F(Bus, WireTextsComeFromTheTable) {
  PlayerMove move;
  move.playerID = 2;
  move.startMoveIndex = 17;
  move.isJump = true;
  const std::string moveText = ToWire<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(move);
  // Fields left at their defaults, here pinID and endMoveIndex, are written too.
  EXPECT_EQ(moveText, R"({"playerID":2,"pinID":0,"startMoveIndex":17,"endMoveIndex":0,"isJump":true})");
  EXPECT_EQ(FromWire<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(moveText), move);

  KillPinData kill;
  kill.killedPinName = "Pin_3";
  // Sending and receiving a kill use different ids, so the text written under one must be readable
  // under the other.
  EXPECT_EQ(FromWire<MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED>(ToWire<MSG_ID::CC_SEND_MESSAGE_TO_KILL>(kill)), kill);

  User user;
  user.username = "Ann_7";
  const std::string userText = ToWire<MSG_ID::SEND_ADDED_USER_FINAL_DATA>(user);
  // User travels in the indented layout while PlayerMove above is compact. The line break check
  // keeps the two layouts from silently becoming one.
  EXPECT_EQ(userText, json::Write(user, json::Layout::Indented));
  EXPECT_NE(userText.find('\n'), std::string::npos);

  // The colour list is already JSON when it is published: it travels unchanged, even when it would not parse.
  EXPECT_EQ(ToWire<MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST>("{\"colorDataListHolder\":[]}"), "{\"colorDataListHolder\":[]}");
  EXPECT_EQ(FromWire<MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST>("not json"), "not json");

  std::string error;
  // The key needs its three n to reach the type check. Spelled with two it would be an unknown
  // key, which the reader skips, and the text would parse.
  EXPECT_EQ(FromWire<MSG_ID::CC_SEND_GAMEOVER_MESSAGE>(R"({"winnnerID":"x"})", &error), std::nullopt);
  EXPECT_FALSE(error.empty());
}

TEST_F(Bus, IdsWithoutSubscriberRunNothing) {
  MakeProbe("probe");
  // Drops what starting the probe may have logged, so the error check at the end concerns only the
  // publishes below.
  engine::Log::ClearCaptured();
  // ADD_NEW_USER is a different id from CC_ADD_NEW_USER, which the probe does subscribe to.
  Publish(RXMsg::Create(nullptr, MSG_ID::ADD_NEW_USER, std::make_shared<User>()));
  Publish(RXMsg::Create(nullptr, MSG_ID::CC_SEND_MESSAGE_FOR_LEAVINGGAME, std::make_shared<PlayerLeftData>()));
  Publish(RXMsg::Create(MSG_ID::REGSTRATN_SUCCESS, Payload(true)));
  EXPECT_TRUE(Deliveries().empty());
  EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Error, ""));
}

// Publishes id 31 from inside its handling of id 3.
class Nester : public engine::Component {
 public:
  // Owned by the test and must be set before the first message arrives, because the handlers use
  // it unchecked.
  std::vector<std::string>* log = nullptr;
  void Start() override {
    SubscribeBus(this, BusHandlers()
                           .On<MSG_ID::SEND_SELECTED_QUESTION_DETAILS>(
                                                   [this](const std::shared_ptr<QuestionRecvFormat>&) {
                                                     log->push_back("3 begins");
                                                     Publish(RXMsg::Create(this, MSG_ID::WRONG_ANSWER_DONT_MOVE,
                                                                           Payload("Wrong Answer")));
                                                     log->push_back("3 ends");
                                                   })
                           .On<MSG_ID::WRONG_ANSWER_DONT_MOVE>([this] { log->push_back("31"); }));
  }
};

// Delivery runs on the publisher's call stack. With a queue, "31" would come after "3 ends", and
// handlers that rely on the inner message being finished would break.
TEST_F(Bus, MessagePublishedInsideAHandlerIsDeliveredBeforeTheOuterPublishReturns) {
  std::vector<std::string> log;
  engine::GameObject::Create("nester")->AddComponent<Nester>()->log = &log;
  engine::RunFrames(1);
  Publish(RXMsg::Create(nullptr, MSG_ID::SEND_SELECTED_QUESTION_DETAILS, std::make_shared<QuestionRecvFormat>()));
  log.push_back("returned");
  EXPECT_EQ(log, (std::vector<std::string>{"3 begins", "31", "3 ends", "returned"}));
}

TEST_F(Bus, MessagesBeforeStartAreLostAndSubscriptionEndsWithTheObject) {
  auto* probe = engine::GameObject::Create("probe")->AddComponent<Probe>();
  Publish(RXMsg::Create(nullptr, MSG_ID::WRONG_ANSWER_DONT_MOVE, Payload("Wrong Answer")));  // not started yet
  // Start runs in these frames. The log staying empty shows that the earlier message was lost, not
  // held back for late subscribers.
  engine::RunFrames(2);
  EXPECT_TRUE(Deliveries().empty());

  Publish(RXMsg::Create(nullptr, MSG_ID::WRONG_ANSWER_DONT_MOVE, Payload("Wrong Answer")));
  EXPECT_EQ(Deliveries().size(), 1u);

  // The subscription must end at Destroy itself, not at the end of the frame: the publish right
  // after it is already ignored. The log is not cleared, so the size stays at 1.
  engine::Destroy(probe->gameObject());
  Publish(RXMsg::Create(nullptr, MSG_ID::WRONG_ANSWER_DONT_MOVE, Payload("Wrong Answer")));  // same frame
  engine::RunFrames(1);
  Publish(RXMsg::Create(nullptr, MSG_ID::WRONG_ANSWER_DONT_MOVE, Payload("Wrong Answer")));
  EXPECT_EQ(Deliveries().size(), 1u);
}

TEST_F(Bus, AfterASceneReloadOnlyTheNewComponentsAndKeptOnesReceive) {
  auto* kept = engine::GameObject::Create("registration");
  kept->DontDestroyOnLoad();
  // Serials are copied as numbers because the first board probe does not survive the reload. Here
  // the kept probe is 1, the first board probe 2 and the second 3.
  const int keptSerial = kept->AddComponent<Probe>()->serial();
  std::vector<int> boardSerials;
  // Runs once for BuildSceneNow and once for LoadScene, adding one serial each time, which the
  // size check of 2 relies on.
  engine::SceneManager::RegisterScene("BusReloadScene", [&] {
    boardSerials.push_back(engine::GameObject::Create("board")->AddComponent<Probe>()->serial());
  });
  ASSERT_TRUE(engine::SceneManager::BuildSceneNow("BusReloadScene"));
  engine::RunFrames(1);

  engine::SceneManager::LoadScene("BusReloadScene");
  // Leaves room for the load to take place and for the new probe's Start to subscribe before the
  // message goes out.
  engine::RunFrames(3);
  ASSERT_EQ(boardSerials.size(), 2u);

  Publish(RXMsg::Create(nullptr, MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS));
  std::vector<int> receivers;
  for (const auto& d : Deliveries()) receivers.push_back(d.probe);
  // Sorting keeps the order among subscribers out of the test. The expected list is 1, 3, already
  // ascending because the kept probe is made first; a 2 would mean the old board still listens.
  std::sort(receivers.begin(), receivers.end());
  EXPECT_EQ(receivers, (std::vector<int>{keptSerial, boardSerials[1]}));
}

}  // namespace
}  // namespace zorvik
