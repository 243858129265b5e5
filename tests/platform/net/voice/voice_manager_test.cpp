// The voice service manager in a running frame loop, and the LAN match base.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Engine.h"
#include "net/voice/LanMatchManagerBase.h"
#include "net/voice/VoiceServiceManager.h"
#include "services/voice/VoiceServer.h"

using namespace std::chrono_literals;
using namespace voicenet;

namespace {

// Runs voice managers and a LAN match object inside the engine, against a voice server started in
// the same process for each test. Login, join and text results arrive over the network, so a test
// makes a request, then pumps frames through runUntil until the state or the event list shows the
// answer. SetUp starts the server before a manager is made, because makeManager reads the server's
// port.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Reset();
    engine::Log::ClearCaptured();
    services::VoiceServerOptions o;
    o.log = [](const std::string&) {};
    server = std::make_unique<services::VoiceServer>(o);
    server->Start();
  }
  void TearDown() override {
    // The engine is reset first, while the server that its managers talk to is still running.
    engine::Reset();
    server->Stop();
  }
  VoiceServiceManager* makeManager(const std::string& name) {
    auto* go = engine::GameObject::Create(name);
    auto* m = go->AddComponent<VoiceServiceManager>();
    m->server = {"127.0.0.1", server->port(), "zorvik-voice"};
    m->clientOptions.headless = true;
    return m;
  }
  // Frames on the manual clock, with real time passing for the network.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
    // Each pass advances the engine clock by 1/60 s but sleeps only 2 ms, so the default 3000 ms
    // allows at most about 1500 frames, or 25 s of engine time. The condition is evaluated before
    // the first frame and once more after the loop, so it must be repeatable, and success on the
    // last frame still counts.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      engine::RunFrame(1.0 / 60.0);
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }
  std::unique_ptr<services::VoiceServer> server;
};

TEST_F(ManagerTest, OneManagerPumpedByTheFrameLoop) {
  EXPECT_THROW(VoiceServiceManager::Require(), VoiceError);
  auto* m = makeManager("VoiceManager");
  engine::RunFrame(1.0 / 60.0);
  ASSERT_EQ(VoiceServiceManager::Instance(), m);
  auto* copy = makeManager("VoiceManagerCopy");
  // After this frame the copy is expected to be gone, so its pointer must not be dereferenced.
  engine::RunFrame(1.0 / 60.0);
  EXPECT_EQ(VoiceServiceManager::Instance(), m) << "a later copy destroys itself";
  EXPECT_EQ(engine::GameObject::Find("VoiceManagerCopy"), nullptr);
  (void)copy;

  std::vector<std::string> events;
  m->OnUserLoggedIn.Subscribe([&] { events.push_back("in"); });
  m->OnUserLoggedOut.Subscribe([&] { events.push_back("out"); });
  m->OnTextMessageReceived.Subscribe([&](std::string s, TextMessage t) { events.push_back(s + ":" + t.message); });
  VoiceServiceManager::Require().login("Ann");
  // login returns before the server has answered; LoggedIn is reached only by pumping frames.
  EXPECT_EQ(m->loginState(), LoginState::LoggingIn);
  ASSERT_TRUE(runUntil([&] { return m->loginState() == LoginState::LoggedIn; }));
  EXPECT_EQ(events, std::vector<std::string>{"in"});
  ASSERT_TRUE(m->joinChannel("Kesto_demo_MyRoom", ChannelType::NonPositional, ChatCapability::TextAndAudio, true));
  // first() is dereferenced before any frame runs, so joinChannel must have listed the channel by
  // the time it returns.
  ASSERT_TRUE(runUntil([&] { return m->activeChannels().first()->textState == ConnectionState::Connected; }));
  EXPECT_EQ(m->buildMatchStatusMessage("Open", "127.0.0.1"), "<Open>Ann:127.0.0.1");
  ASSERT_TRUE(m->sendTextMessage("hello", ChannelId("Kesto_demo_MyRoom")));
  // The sender gets its own message back, which makes it the second event after "in".
  ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), "Ann:hello");

  // Tear-down: no event follows; the next client is fresh and unmuted; handlers stay subscribed.
  m->client().audioInputDevices().muted = true;
  m->client().audioOutputDevices().muted = true;
  m->UninitializeVoiceClient();
  // The repeated call checks that tearing down without a client is harmless.
  m->UninitializeVoiceClient();
  EXPECT_FALSE(m->hasClient());
  // A few frames give a late event the chance to show up as a third entry.
  engine::RunFrames(5);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_FALSE(m->client().audioInputDevices().muted);
  EXPECT_FALSE(m->client().audioOutputDevices().muted);
  m->login("Ann");
  // The third event comes through the handler subscribed before the tear-down.
  ASSERT_TRUE(runUntil([&] { return events.size() == 3; }));
  m->logout();
  ASSERT_TRUE(runUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(events.back(), "out");

  // Empty settings throw, so the lobby's retry can run.
  m->server.host.clear();
  m->UninitializeVoiceClient();
  EXPECT_THROW(m->login("Ann"), VoiceError);
}

// Records the callbacks in order in a vector owned by the test, which must outlive their use.
struct Lan : LanMatchManagerBase {
  std::vector<std::string>* log;
  explicit Lan(std::vector<std::string>* l) : log(l) {}
  void OnStartClient() override { log->push_back("start:" + clientServerAddress()); }
  void OnStopClient() override { log->push_back("stop"); }
  void OnServerAddPlayer() override { log->push_back("add"); }
};

TEST_F(ManagerTest, LanBaseAddressesAndInstance) {
  EXPECT_EQ(LanMatchManagerBase::LocalAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(LanMatchManagerBase::PublicAddress(), "");
  std::vector<std::string> log;
  auto* lan = engine::GameObject::Create("Lan")->AddComponent<Lan>(&log);
  engine::RunFrame(1.0 / 60.0);
  EXPECT_EQ(LanMatchManagerBase::Instance(), lan);
  lan->StartHost("127.0.0.1");
  EXPECT_TRUE(lan->isLanServer());
  lan->StopClient();
  // "start" carries the address, so it must be set before OnStartClient runs; the host's player is
  // added after that.
  EXPECT_EQ(log, (std::vector<std::string>{"start:127.0.0.1", "add", "stop"}));
  LanMatchManagerBase::DestroyVoiceInstance();
  LanMatchManagerBase::DestroyVoiceInstance();
  EXPECT_EQ(LanMatchManagerBase::Instance(), nullptr);
}

}  // namespace
