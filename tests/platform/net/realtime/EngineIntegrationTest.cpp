// The process-wide client inside the engine: pumped in the service-pump phase, remote calls by
// method name to components on a view, callbacks only to active components, and a connection
// that survives a scene reload while the views re-register.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "net/realtime/Network.h"
#include "platform/net/realtime/Bots.h"
#include "services/realtime/TestServer.h"

using namespace rttest;
using realtime::Target;

namespace {

struct Seen {
  std::vector<std::string> calls;
  std::vector<int> phases;
  std::vector<std::string> callbacks;
};
Seen* g_seen = nullptr;

class TimerManager : public realtime::NetworkBehaviour {
 public:
  void Awake() override {
    RegisterRpc("StartTimerAtNewJoinedUser", &TimerManager::StartTimerAtNewJoinedUser);
    RegisterRpc("ReceiveRoomName", &TimerManager::ReceiveRoomName);
  }
  void StartTimerAtNewJoinedUser(int seconds) {
    g_seen->calls.push_back("timer " + std::to_string(seconds));
    g_seen->phases.push_back(engine::CurrentPhase());
  }
  void ReceiveRoomName(std::optional<std::string> room, std::optional<std::string> asker) {
    g_seen->calls.push_back("room " + room.value_or("null") + " for " + asker.value_or("null"));
  }
};

class LobbyStub : public realtime::CallbackBehaviour {
 public:
  void OnConnectedToMaster() override {
    g_seen->callbacks.push_back("connected");
    client().joinLobby();
  }
  void OnJoinedLobby() override { g_seen->callbacks.push_back("joinedLobby"); }
  void OnJoinedRoom() override { g_seen->callbacks.push_back("joinedRoom"); }
  void OnPlayerEnteredRoom(const realtime::Player& p) override { g_seen->callbacks.push_back("entered " + p.nickName); }
};

// Frames on the manual clock, but with real time passing for the sockets.
bool RunUntil(const std::function<bool()>& done, double wallSeconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    engine::RunFrame(0.002);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return true;
}

void BuildScene() {
  auto* go = engine::GameObject::Create("ClientManager");
  go->AddComponent<realtime::NetworkView>(1);
  go->AddComponent<TimerManager>();
  engine::GameObject::Create("Lobby")->AddComponent<LobbyStub>();
}

}  // namespace

TEST(RealtimeEngine, PumpedInServicePhaseWithViewsAndCallbacks) {
  engine::Reset();
  Seen seen;
  g_seen = &seen;
  TestServer ts;
  // The settings the app hands over (here read from a stored settings file) are what the process-wide client
  // is first made with.
  std::string settingsPath = std::string(ZORVIK_BINARY_DIR) + "/realtime-engine-test-settings.json";
  {
    std::ofstream f(settingsPath);
    f << "{\"host\":\"127.0.0.1\",\"port\":" << ts.port() << ",\"appId\":\"from-file\",\"enableLobbyStatistics\":true}";
  }
  std::string settingsError;
  const auto stored = realtime::ServerSettings::LoadFile(settingsPath, settingsError);
  ASSERT_TRUE(stored) << settingsError;
  realtime::SetDefaultSettings(*stored);
  auto& client = realtime::Client::Default();
  std::remove(settingsPath.c_str());
  static bool firstInProcess = true;  // repeated runs in one process reuse the first client
  if (firstInProcess) {
    EXPECT_EQ(client.settings().appId, "from-file");
    EXPECT_EQ(client.settings().port, ts.port());
    EXPECT_TRUE(client.settings().enableLobbyStatistics);
  }
  firstInProcess = false;
  EXPECT_EQ(&client, &realtime::Client::Default());
  client.settings().port = ts.port();
  client.settings().appId = "test-app";
  client.settings().clientTimeoutMs = 2000;
  client.gameVersion = "1";
  client.localPlayer().setNickName("Me");
  engine::SceneManager::RegisterScene("Main", BuildScene);
  BuildScene();

  Bot bot("Bot", ts.port());
  auto hook = engine::AddFrameHook(engine::Phase::Update, [&] { bot.Pump(); });
  ASSERT_TRUE(client.connectUsingSettings());
  ASSERT_TRUE(bot.client->connectUsingSettings());
  ASSERT_TRUE(RunUntil([&] { return client.inLobby() && bot.client->isConnectedAndReady(); }, 2.0));
  EXPECT_EQ(seen.callbacks, (std::vector<std::string>{"connected", "joinedLobby"}));

  ASSERT_TRUE(bot.client->createRoom("g", {4, true, true}));
  ASSERT_TRUE(RunUntil([&] { return bot.client->inRoom(); }, 2.0));
  ASSERT_TRUE(client.joinRoom("g"));
  ASSERT_TRUE(RunUntil([&] { return client.inRoom(); }, 2.0));
  bot.client->rpc(1, "StartTimerAtNewJoinedUser", Target::Others, 90);
  bot.client->rpc(1, "ReceiveRoomName", Target::Others, "g", nullptr);
  ASSERT_TRUE(RunUntil([&] { return seen.calls.size() == 2; }, 2.0));
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"timer 90", "room g for null"}));
  EXPECT_EQ(seen.phases, std::vector<int>{static_cast<int>(engine::Phase::ServicePump)});

  // A disabled callback component hears nothing; enabled again, it does.
  auto* lobby = engine::FindObjectOfType<LobbyStub>();
  lobby->SetEnabled(false);
  Bot late("Late", ts.port());
  auto lateHook = engine::AddFrameHook(engine::Phase::Update, [&] { late.Pump(); });
  ASSERT_TRUE(late.client->connectUsingSettings());
  ASSERT_TRUE(RunUntil([&] { return late.client->isConnectedAndReady(); }, 2.0));
  ASSERT_TRUE(late.client->joinRoom("g"));
  ASSERT_TRUE(RunUntil([&] { return client.playerList().size() == 3; }, 2.0));
  EXPECT_EQ(std::count(seen.callbacks.begin(), seen.callbacks.end(), "entered Late"), 0);
  lobby->SetEnabled(true);

  // Scene reload: the connection and the room stay; calls during the gap find no view and are
  // dropped with a log; the new scene's view receives again.
  engine::Log::ClearCaptured();
  seen.calls.clear();
  engine::SceneManager::LoadScene("Main");
  bot.client->rpc(1, "StartTimerAtNewJoinedUser", Target::Others, 5);
  RunUntil([] { return false; }, 0.01);
  EXPECT_TRUE(client.inRoom());
  ASSERT_TRUE(RunUntil([&] { return late.client->playerList().size() == 3; }, 1.0));
  bot.client->rpc(1, "StartTimerAtNewJoinedUser", Target::Others, 7);
  ASSERT_TRUE(RunUntil([&] { return !seen.calls.empty() && seen.calls.back() == "timer 7"; }, 2.0));
  EXPECT_TRUE(client.inRoom());
  EXPECT_TRUE(client.isConnected());

  ASSERT_TRUE(client.leaveRoom());
  ASSERT_TRUE(RunUntil([&] { return client.inLobby(); }, 2.0));
  client.disconnect();
  RunUntil([] { return false; }, 0.01);
  engine::RemoveFrameHook(hook);
  engine::RemoveFrameHook(lateHook);
  engine::Reset();
  g_seen = nullptr;
}
