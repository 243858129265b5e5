/*
 * Builds the real main scene against a realtime server in the same process and lets tests drive
 * it. SetUp starts the server, points the shared default client at it and then builds the scene;
 * TearDown drops the peers first and the server only after the scene. The device under test uses
 * the default client, while a Peer owns a client of its own. Time passes through RunUntil and
 * Step, which both pump the peers and run frames: RunUntil up to a real-time limit, Step for a
 * fixed number of frames.
 */
#include "tests/online/OnlineHarness.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "content/AutoUpdateFromApiCtrl.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "online/HostJoinRoomManager.h"
#include "online/LobbyManager2.h"
#include "scene/MainScene.h"
#include "ui/EventSystem.h"
#include "support/FreshData.h"

namespace zorvik::onlinetest {

Peer::Peer(const std::string& nick, int port) {
  realtime::ServerSettings s;
  s.port = port;
  s.appId = "online-test";
  s.clientTimeoutMs = 3000;
  client = std::make_unique<realtime::Client>(s);
  client->gameVersion = std::string("1");  // a bare literal here trips a false -Wrestrict in GCC 12
  client->localPlayer().setNickName(nick);
  recorder.client = client.get();
  client->AddCallbackTarget(&recorder);
  clientView.Attach(*client);
  serverView.Attach(*client);
}

// The client is the first member and so destroyed last; without these calls it would still point
// at a recorder and views that are already gone.
Peer::~Peer() {
  clientView.Detach();
  serverView.Detach();
  client->RemoveCallbackTarget(&recorder);
}

void Peer::Listen(realtime::ViewCore& view, const std::string& method) {
  view.AddRpc(this, method, [this, method](const realtime::Args& args, const realtime::MessageInfo&) {
    std::string line = method + "(";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + realtime::Describe(args[i]);
    calls.push_back(line + ")");
    // Only the first argument is looked at, and an entry is pushed even when it is not text, so
    // texts[i] belongs to calls[i].
    const std::string* text = args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
    texts.push_back(text ? *text : "");
  });
}

void OnlineTest::SetUp() {
  engine::Log::SetEcho(std::getenv("ZORVIK_ONLINE_ECHO") != nullptr);
  dataDir = support::FreshDataFolder("zorvik-online").string();
  server = std::make_unique<rttest::TestServer>();
  auto& c = client();
  // The default client outlives a test, so a connection left open is closed before the new
  // server's port is set.
  if (c.isConnected()) c.disconnect();
  c.pump();
  c.settings().port = server->port();
  c.settings().appId = "online-test";
  c.settings().clientTimeoutMs = 3000;
  c.localPlayer().setNickName("");
  engine::Reset();
  engine::Log::ClearCaptured();
  BeforeScene();
  RegisterScenes();
  ASSERT_TRUE(engine::SceneManager::BuildSceneNow(kMainSceneName));
  // No content service here: the start-up check would only put its failure popup over the screens.
  engine::Destroy(engine::FindObjectOfType<AutoUpdateFromApiCtrl>());
  if (!ui::EventSystem::current()) engine::GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
}

void OnlineTest::TearDown() {
  peers.clear();
  auto& c = client();
  if (c.isConnected()) c.disconnect();
  c.pump();
  engine::Reset();
  server.reset();
  engine::Paths::SetDataDir("");
  std::filesystem::remove_all(dataDir);
}

bool OnlineTest::RunUntil(const std::function<bool()>& done, double wallSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
  // The condition is tested before the clock, so one that already holds runs no frame, and one met
  // in the last frame still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    for (auto& p : peers) p->client->pump();
    driver.Frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

void OnlineTest::Step(double gameSeconds) {
  // Rounded to whole frames: 4.6 s gives 276. The short sleep on every eighth frame leaves the
  // sockets some real time without slowing the test to game speed.
  const int frames = static_cast<int>(gameSeconds * 60.0 + 0.5);
  for (int i = 0; i < frames; ++i) {
    for (auto& p : peers) p->client->pump();
    driver.Frames(1);
    if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

Peer& OnlineTest::AddPeer(const std::string& nick) {
  // Peers live on the heap, so the returned reference stays valid when the vector grows.
  peers.push_back(std::make_unique<Peer>(nick, server->port()));
  Peer& p = *peers.back();
  p.client->connectUsingSettings();
  EXPECT_TRUE(RunUntil([&p] { return p.client->isConnectedAndReady(); }));
  return p;
}

void OnlineTest::Register(const std::string& name, const std::string& email, const std::string& division) {
  Step(4.6);  // the splash, then the form
  ASSERT_TRUE(support::SceneDriver::IsActive("RegistrationCanvas"));
  ASSERT_TRUE(driver.Tap("RegistrationCanvas/RegInputFieldHolder/NameInput"));
  driver.Type(name);
  driver.PressKey(ui::Key::Tab);
  driver.Frames(1);
  driver.Type(email);
  driver.PressKey(ui::Key::Tab);
  driver.Frames(1);
  driver.Type(division);
  ASSERT_TRUE(driver.Tap("RegistrationCanvas/GdprHolder/ConsentToggle"));
  Step(0.1);
  // The start-up check would connect now.
  LobbyManager2::Instance->ConnectToMasterServer();
  ASSERT_TRUE(RunUntil([this] { return client().inLobby(); }));
  ASSERT_TRUE(driver.Tap("RegistrationCanvas/RegInputFieldHolder/DivisionInput"));
  driver.Frames(1);
  driver.PressKey(ui::Key::Return);
  Step(0.1);
}

bool OnlineTest::Host(const std::string& room, const std::string& limit) {
  if (!driver.Tap("HostOrJoinRoomCanvas/MainHostJoinScreen/HostRoomBtn")) return false;
  // The room name is typed without a tap, so its field must have the focus after these two frames.
  driver.Frames(2);
  driver.Type(room);
  driver.PressKey(ui::Key::Tab);
  driver.Frames(1);
  driver.Type(limit);
  if (!driver.Tap("HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn")) return false;
  return RunUntil([this] { return client().inRoom(); }, 8.0);
}

}  // namespace zorvik::onlinetest
