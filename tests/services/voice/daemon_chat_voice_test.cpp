// zorvik-services hosts the chat and voice services: two clients chat and talk through it, and the
// hooks answer on the admin ports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "services/chat/ChatService.h"
#include "services/daemon/Daemon.h"
#include "services/daemon/Log.h"
#include "net/chat/ChatClient.h"
#include "net/voice/VoiceClient.h"
#include "services/voice/VoiceService.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Runs the chat and voice services inside one daemon on ephemeral ports and drives two clients of
// each kind against it from the test thread. Nothing reaches a client's handlers until it is
// serviced or pumped, so each wait loops over both clients until a condition holds or 3 seconds
// pass. Each step waits for the state the next one needs: connected before subscribing, subscribed
// before publishing, joined before sending. Received lines are collected as "sender: text", and
// the admin dumps show the server's view of the same rooms. The clients are shut down before the
// daemon is stopped.
struct Listener : chatnet::ChatListener {
  std::vector<std::string> lines;
  void onGetMessages(const std::string&, const std::vector<std::string>& s, const std::vector<std::string>& m) override {
    for (size_t i = 0; i < m.size(); ++i) lines.push_back(s[i] + ": " + m[i]);
  }
};

TEST(DaemonChatVoice, TwoClientsChatAndTalkThroughTheDaemon) {
  services::SetLogSink([](services::LogLevel, std::string_view) {});
  services::Daemon daemon;
  auto chat = std::make_unique<services::ChatService>();
  auto voice = std::make_unique<services::VoiceService>();
  // The raw pointers are taken before the moves below empty the unique_ptrs; they are the test's
  // way to the ports and admin hooks afterwards.
  auto* chatSvc = chat.get();
  auto* voiceSvc = voice.get();
  daemon.Add(std::move(chat));
  daemon.Add(std::move(voice));
  std::string out;
  // Port 0 lets the system pick a free port, so the real numbers can be read from the servers only
  // once this has succeeded.
  ASSERT_EQ(daemon.Prepare({"--chat-port", "0", "--voice-port", "0"}, out), 0) << out;
  // Both services run on their own loop threads; the daemon's loop is only needed to stop them.

  // Chat: two users on one room channel.
  chatnet::Settings().port = chatSvc->server()->port();
  Listener la, lb;
  auto a = std::make_shared<chatnet::ChatClient>(&la), b = std::make_shared<chatnet::ChatClient>(&lb);
  ASSERT_TRUE(a->connect("zorvik-chat", "1", "Ann_1"));
  ASSERT_TRUE(b->connect("zorvik-chat", "1", "Bob_2"));
  // The condition is tested before any servicing and once more after the loop, so a state reached
  // in the last round still counts.
  auto pump = [&](const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + 3s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      a->service();
      b->service();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(pump([&] { return a->canChat() && b->canChat(); }));
  a->subscribe({"Kesto_demo_Alpha"});
  b->subscribe({"Kesto_demo_Alpha"});
  // Waits for the server to list both subscribers, as a message published earlier could miss one.
  // Until the channel exists, the non-const json lookups yield null, whose size is 0, so the wait
  // simply goes on.
  ASSERT_TRUE(pump([&] { return json::parse(chatSvc->server()->admin("chat dump"))["channels"][0]["subscribers"].size() == 2; }));
  ASSERT_TRUE(a->publishMessage("Kesto_demo_Alpha", "hello"));
  ASSERT_TRUE(pump([&] { return la.lines.size() == 1 && lb.lines.size() == 1; }));
  EXPECT_EQ(lb.lines[0], "Ann_1: hello");

  // Voice: a text message and a live audio connection through the same daemon.
  voicenet::VoiceClientOptions o;
  o.server = {"127.0.0.1", voiceSvc->server()->port(), "zorvik-voice"};
  o.headless = true;
  o.clientId = "a000000000000001";
  voicenet::VoiceClient va(o);
  o.clientId = "b000000000000002";
  voicenet::VoiceClient vb(o);
  std::vector<std::string> heard;
  vb.OnTextMessageReceived.Subscribe([&](std::string s, voicenet::TextMessage m) { heard.push_back(s + ": " + m.message); });
  va.login("Ann");
  vb.login("Bob");
  auto vpump = [&](const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + 3s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      va.pump();
      vb.pump();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(vpump([&] { return va.loginState() == voicenet::LoginState::LoggedIn && vb.loginState() == voicenet::LoginState::LoggedIn; }));
  va.joinChannel("Kesto_demo_Alpha", voicenet::ChannelType::NonPositional, voicenet::ChatCapability::TextAndAudio, true);
  vb.joinChannel("Kesto_demo_Alpha", voicenet::ChannelType::NonPositional, voicenet::ChatCapability::TextAndAudio, true);
  // Bob has to see both participants first, so that he is in the channel when Ann's text is sent.
  ASSERT_TRUE(vpump([&] { return vb.activeChannels().first() && vb.activeChannels().first()->participants().size() == 2; }));
  va.sendTextMessage("hi Bob", voicenet::ChannelId("Kesto_demo_Alpha"));
  ASSERT_TRUE(vpump([&] { return heard.size() == 1; }));
  EXPECT_EQ(heard[0], "Ann: hi Bob");
  json d = json::parse(voiceSvc->server()->admin("voice dump"));
  ASSERT_EQ(d["channels"].size(), 1u);
  EXPECT_EQ(d["channels"][0]["participants"].size(), 2u);
  EXPECT_EQ(json::parse(voiceSvc->server()->admin("voice nonsense"))["ok"], false);

  vb.uninitialize();
  va.uninitialize();
  a.reset();
  b.reset();
  // The stop is requested before run(), which then carries it out on this thread; run() blocks
  // while the loop has work, so a request placed after it would come too late.
  daemon.RequestStop();
  daemon.io().run();
  services::SetLogSink(nullptr);
}

}  // namespace
