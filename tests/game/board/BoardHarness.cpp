/*
 * Drives a board game from room entry to scripted rolls, answers and taps, and records what
 * happens on the way. SetUp starts the server and hooks a bot pump and a recorder into the frame
 * loop; StartGame goes through EnterRoom, builds the scene with its BusProbe and then empties the
 * recordings. Game time advances through Run, while PumpUntil spends wall-clock time on the
 * network without running frames. Player numbers are 1-based, game records 0-based. TearDown puts
 * the shared state back, so a test may call TearDown and SetUp again halfway through.
 */
#include "BoardHarness.h"

#include <cmath>

#include <chrono>
#include <thread>

#include "engine/Paths.h"
#include "support/TempFolder.h"
#include "core/Bus.h"
#include "game/loaders/QuizLoader.h"
#include "game/loaders/UITextHolder.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "rx/MessageBroker.h"
#include "scene/BoardScreen.h"
#include "ui/Button.h"

namespace boardtest {

using namespace zorvik;

namespace {
// Points at the running fixture's bus vector from SetUp to TearDown; while it is null the probe's
// handler drops what it receives.
std::vector<BusRecord>* g_bus = nullptr;

class BusProbe : public engine::Component {
 public:
  void Awake() override {
    rx::MessageBroker::Default()
        .Receive<RXMsg>()
        .Subscribe([](const RXMsg& m) {
          if (!g_bus) return;
          BusRecord r;
          r.t = engine::Time::timeAsDouble();
          r.id = m.msgID();
          // As<T>() gives null unless the payload holds a T, so at most one of these branches
          // fills the record. A payload of another type leaves json and user empty, yet the
          // message is still stored with its time and id.
          if (auto p = m.data().As<PlayerMove>()) r.json = json::Write(*p);
          if (auto p = m.data().As<WinPlayerData>()) r.json = json::Write(*p);
          if (auto p = m.data().As<PlayerLeftData>()) r.json = json::Write(*p);
          if (auto p = m.data().As<std::string>()) r.json = *p;
          if (auto p = m.data().As<User>()) r.user = p;
          g_bus->push_back(r);
        })
        .AddTo(this);
  }
};

// The quiz's components with what the board reads of them, switched off so the tests answer for the quiz.
void BuildQuizComponents(engine::GameObject& holder, int categories, int questions) {
  auto* quiz = holder.AddComponent<QuizMngr>();
  quiz->SetEnabled(false);
  // Identity order: three categories give 0, 1, 2, so no test depends on a shuffle.
  for (int i = 0; i < categories; ++i) quiz->shuffledID.push_back(i);
  auto* loader = holder.AddComponent<QuizLoader>();
  loader->SetEnabled(false);
  loader->categoryTexturesList.resize(static_cast<std::size_t>(categories));
  loader->quiz = std::make_shared<Quiz>();
  // SetUp asks for 100 questions, and the finish test's expected score rests on that bank size.
  loader->quiz->questionList.resize(static_cast<std::size_t>(questions));
  engine::Resources::OverrideText("BoardTest/UIText",
                                  R"({"textContent":["Your turn","is answering","left the game"]})");
  auto* texts = holder.AddComponent<UITextHolder>();
  texts->jsonFilePathInResources = "BoardTest/UIText";
  for (const char* id : {"yourTurnText", "opponentAnsweringText", "gameRoomLeftTxt"})
    texts->allText.push_back(UITextField{id, {}, {}});
  // The text override, the resource path and the ids must be in place before this load; the ids
  // stand in the same order as the three strings.
  texts->StartLoad();
}

const std::vector<JumpSpec> kJumps = {{JumpType::Ladder, 4, 14}, {JumpType::SnakeHead, 28, 12}};
const char* kNames[4] = {"Ann_41ab", "Bob_77cd", "Cy_12ef", "Dee_90aa"};
}  // namespace

void BoardTest::SetUp() {
  engine::Log::SetEcho(false);
  dataDir_ = support::TestTempFolder("zorvik-board");
  std::filesystem::create_directories(dataDir_);
  engine::Paths::SetDataDir(dataDir_.string());
  engine::Reset();
  engine::Log::ClearCaptured();
  g_bus = &bus;
  server = std::make_unique<rttest::TestServer>();
  // The client is the process-wide default, so a connection left from an earlier test is dropped
  // and pumped through before the new server's port is set.
  auto& c = client();
  if (c.isConnected()) c.disconnect();
  c.pump();
  c.settings().port = server->port();
  c.settings().appId = "board-test";
  c.settings().clientTimeoutMs = 3000;
  c.gameVersion = "1";
  holder = engine::GameObject::Create("RoomHolder");
  holder->DontDestroyOnLoad();
  BuildQuizComponents(*holder, 3, 100);
  // The bots answer the service while frames run.
  hooks_.push_back(engine::AddFrameHook(engine::Phase::ServicePump, [this] {
    for (auto& b : bots) b->Pump();
  }));
  hooks_.push_back(engine::AddFrameHook(engine::Phase::LateUpdate, [this] {
    Game* g = Game::instance.get();
    if (!g) return;
    // Records the change from busy to free. dieWasFree_ starts as true, so a die that is free from
    // the outset adds no entry.
    if (g->canBounceDice && !dieWasFree_) dieFreed.push_back(Now());
    dieWasFree_ = g->canBounceDice;
    for (int i = 0; i < static_cast<int>(g->pinPlayerData.size()) && i < 4; ++i) {
      engine::GameObject* pin = g->pinPlayerData[i].pinToMove.get();
      if (!pin) continue;
      int at = 0;
      const auto pos = ui::RectTransform::Of(pin)->position();
      for (int p = 1; p <= g->BlockCount(); ++p)
        {
          const auto b = ui::RectTransform::Of(g->Block(p))->position();
          if (std::fabs(b.x - pos.x) < 1 && std::fabs(b.y - pos.y) < 1) at = p;
        }
      // last_ starts at -1, so a pin's first sample counts as a change; later samples add an entry
      // when the block differs from the one before.
      if (at != last_[i + 1]) {
        last_[i + 1] = at;
        placements[i + 1].push_back({Now(), at});
      }
    }
  }));
}

// The order matters: the hooks go first because they use the bots and the game, a paused server is
// resumed before the clients disconnect, and the server goes after the bots and this client.
void BoardTest::TearDown() {
  for (auto id : hooks_) engine::RemoveFrameHook(id);
  hooks_.clear();
  last_.assign(5, -1);
  dieWasFree_ = true;
  for (auto& p : placements) p.clear();
  bus.clear();
  dieFreed.clear();
  if (server) server->Resume();
  bots.clear();
  nicks.clear();
  auto& c = client();
  if (c.isConnected()) c.disconnect();
  c.pump();
  engine::Reset();
  server.reset();
  g_bus = nullptr;
  engine::Resources::ClearOverrides();
  engine::Paths::SetDataDir("");
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

zorvik::User& BoardTest::OwnUser() { return *QuizMngr::Instance->userInGameDetails; }

// done() is tested before the clock, so a condition that already holds succeeds without pumping.
// After five real seconds it gives up and returns false.
bool BoardTest::PumpUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    client().pump();
    for (auto& b : bots) b->Pump();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return true;
}

// Throws for the own number, which has no bot, and for a number outside the room, where nicks.at()
// throws.
rttest::Bot& BoardTest::BotOf(int number) {
  for (auto& b : bots)
    if (b->name == nicks.at(static_cast<std::size_t>(number - 1))) return *b;
  throw std::runtime_error("no bot plays player " + std::to_string(number));
}

void BoardTest::EnterRoom(int players, int ownNumber, std::vector<std::string> names) {
  const std::string room = "BoardRoom";
  if (names.empty()) names.assign(kNames, kNames + players);
  nicks = std::move(names);
  auto& c = client();
  c.localPlayer().setNickName(nicks[ownNumber - 1]);
  ASSERT_TRUE(c.connectUsingSettings());
  ASSERT_TRUE(PumpUntil([&] { return c.isConnectedAndReady(); })) << "this device connects";
  // Each player is seen in the room before the next one starts, which fixes the join order and
  // with it the player numbers.
  for (int k = 1; k <= players; ++k) {
    realtime::Client* who = &c;
    if (k != ownNumber) {
      bots.push_back(std::make_unique<rttest::Bot>(nicks[k - 1], server->port(), "board-test"));
      who = bots.back()->client.get();
      ASSERT_TRUE(who->connectUsingSettings());
      ASSERT_TRUE(PumpUntil([&] { return who->isConnectedAndReady(); })) << nicks[k - 1] << " connects";
    }
    realtime::RoomOptions options;
    options.maxPlayers = 4;
    ASSERT_TRUE(k == 1 ? who->createRoom(room, options) : who->joinRoom(room));
    ASSERT_TRUE(PumpUntil([&] { return who->inRoom(); })) << nicks[k - 1] << " enters";
  }
  ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(c.playerList().size()) == players; }));
  ASSERT_EQ(c.isMasterClient(), ownNumber == 1);
}

void BoardTest::StartGame(int players, int ownNumber) {
  // An ASSERT inside EnterRoom returns from EnterRoom alone; this wrapper stops StartGame as well.
  ASSERT_NO_FATAL_FAILURE(EnterRoom(players, ownNumber));
  OwnUser() = User(NameBeforeUnderscore(kNames[ownNumber - 1]), "a@b.c", 0);
  engine::SceneManager::RegisterScene("BoardFixture", [] {
    BuildBoardScreen(30, &kJumps);
    engine::GameObject::Create("BusProbe")->AddComponent<BusProbe>();
  });
  engine::SceneManager::BuildSceneNow("BoardFixture");
  for (const auto& p : client().playerList()) cm().InGamePlayersList.push_back(p.nickName);
  cm().SetupBoardGameData(std::any(players));
  Run(2.0);
  game().ShowHideRules(false);
  // Drops what the set-up itself produced, so a test's counts start from zero.
  for (auto& p : placements) p.clear();
  bus.clear();
  dieFreed.clear();
}

// With p = 0 just the index changes and the pin object stays where it is. The recordings are
// cleared after two frames, once the recorder has seen the new place.
void BoardTest::SetPosition(int number, int p) {
  PinPlayers* rec = game().Record(number - 1);
  ASSERT_NE(rec, nullptr);
  rec->pinIndex = p;
  if (p > 0) {
    game().PlacePin(rec->pinToMove.get(), p, number == own());
    game().firstTurnTime = false;
  }
  game().initial = true;
  Run(kDt * 2);
  for (auto& pl : placements) pl.clear();
}

void BoardTest::Roll(int face) {
  // A draw with upper bound 6 returns face - 1, so Roll(4) makes it 3; other draws return their
  // lower bound.
  game().randomRange = [face](int lo, int hi) { return hi == 6 ? face - 1 : lo; };
  game().DiceRollButtonClick();
  Run(1.1 + 2 * kDt);
}

// Plays the quiz's part after a right answer: the hand animation, the message that restarts the
// turn timer, then the pin highlighter, switched on just when the turn is this device's.
void BoardTest::AnswerCorrect() {
  game().EnableHandAnim(own());
  rx::MessageBroker::Default().Publish(RXMsg::Create(nullptr, MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER));
  if (manager().playerTurnID == own())
    game().EnableHighLighter(own());
  else
    game().DisablePinHighlighter(own());
}

void BoardTest::AnswerWrong() {
  game().DisablePinHighlighter(own());
  rx::MessageBroker::Default().Publish(
      RXMsg::Create(nullptr, MSG_ID::WRONG_ANSWER_DONT_MOVE, Payload("Wrong Answer")));
}

void BoardTest::TapOwnPin() {
  auto* button = game().Record(own() - 1)->pinToMove->GetComponent<ui::Button>();
  ASSERT_NE(button, nullptr);
  button->onClick.Invoke();
}

std::vector<BusRecord> BoardTest::Bus(MSG_ID id) const {
  std::vector<BusRecord> out;
  for (const auto& r : bus)
    if (r.id == id) out.push_back(r);
  return out;
}

std::vector<Placement> BoardTest::Placements(int number) const { return placements[number]; }

}  // namespace boardtest
