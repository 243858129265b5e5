// The room chat in the real main scene: a live realtime server and a live chat server in-process; raw chat
// clients play the other devices' chat.
#include <chrono>
#include <utility>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chat/ChatManager.h"
#include "engine/Log.h"
#include "json/Json.h"
#include "net/chat/ChatClient.h"
#include "online/LobbyManager2.h"
#include "services/chat/ChatServer.h"
#include "tests/online/OnlineHarness.h"

namespace zorvik::onlinetest {
namespace {

using namespace std::chrono_literals;
using support::SceneDriver;

// Scene paths the tests read through SceneDriver. The first is the label that gathers the room's
// lines, the second the field a line is typed into. Both hang below MsgPanel.
constexpr const char* kArea = "ChatCanvas/MsgPanel/PanelBody/MsgArea/AllMsgTxt";
constexpr const char* kInput = "ChatCanvas/MsgPanel/PanelBody/MsgInput";

// Another device's chat: a plain client recording what it receives.
struct ChatPeer : chatnet::ChatListener {
  // The client is handed this peer as its listener, so a ChatPeer must stay at one address for as
  // long as its client lives. Join keeps it behind a unique_ptr for that reason.
  std::shared_ptr<chatnet::ChatClient> client = std::make_shared<chatnet::ChatClient>(this);
  std::vector<std::string> got;  // "sender: text"
  bool subscribed = false;
  void onSubscribed(const std::vector<std::string>&, const std::vector<bool>& r) override {
    // Join asks for one channel, so the first result decides. An empty result list counts as not
    // subscribed.
    subscribed = !r.empty() && r[0];
  }
  void onGetMessages(const std::string&, const std::vector<std::string>& s,
                     const std::vector<std::string>& m) override {
    // Senders and messages are parallel lists: s[i] wrote m[i]. Sender "Bob_b1" with message "one"
    // is stored as "Bob_b1: one".
    for (size_t i = 0; i < m.size(); ++i) got.push_back(s[i] + ": " + m[i]);
  }
};

// Fixture that puts a live chat server beside the online harness. SetUp points the shared chat
// settings at that server before the scene starts, the tests drive the scene through SceneDriver
// and raw peers through Join, and Until keeps both sides moving. What the server itself holds is
// read back through its admin dump, so a test can compare the scene's belief with the server's.
class ChatRoom : public OnlineTest {
 protected:
  void SetUp() override {
    services::ChatServerOptions o;
    o.log = [](const std::string&) {};
    chat = std::make_unique<services::ChatServer>(o);
    // The server has to be running before its port is copied into the settings below.
    chat->Start();
    // Held by reference, because the edits must land in the settings shared with the scene's chat.
    // The copy in saved lets TearDown put them back for the next test.
    auto& cfg = chatnet::Settings();
    saved = cfg;
    cfg.host = "127.0.0.1";
    cfg.port = chat->port();
    cfg.timeout = 1000ms;
    cfg.pingInterval = 200ms;
    // Comes last, so whatever the scene connects while starting already finds the local host and
    // port.
    OnlineTest::SetUp();
  }
  void TearDown() override {
    // Takes SetUp apart backwards: the peers go first, then the scene, then the server they were
    // connected to, and the shared settings are restored once nothing here uses them.
    peersChat.clear();
    OnlineTest::TearDown();
    chat->Stop();
    chatnet::Settings() = saved;
  }

  ChatManager& manager() { return *ChatManager::Instance; }
  std::string area() { return SceneDriver::TextOf(kArea); }
  // Frames, with the other devices' chat pumped, until done().
  bool Until(const std::function<bool()>& done, double wall = 5.0) {
    return RunUntil(
        [&] {
          for (auto& p : peersChat) p->client->service();
          return done();
        },
        wall);
  }
  // Connects a peer and waits until it may chat before subscribing. The checks are EXPECT rather
  // than ASSERT because the function returns a value, so a failure here is recorded and the test
  // goes on.
  ChatPeer& Join(const std::string& user, const std::string& channel) {
    // The peer enters the list before the first wait, since Until services just the clients in
    // that list. The unique_ptr also keeps the returned reference valid when a later Join grows
    // the vector.
    auto& p = *peersChat.emplace_back(std::make_unique<ChatPeer>());
    EXPECT_TRUE(p.client->connect("zorvik-chat", "1", user));
    EXPECT_TRUE(Until([&] { return p.client->canChat(); })) << user;
    EXPECT_TRUE(p.client->subscribe({channel}));
    EXPECT_TRUE(Until([&] { return p.subscribed; })) << user;
    return p;
  }
  // The channels the server holds for the scene's chat session; empty without one.
  std::vector<std::string> ServerChannels(int* sessions = nullptr) {
    auto d = nlohmann::json::parse(chat->admin("chat dump"));
    std::vector<std::string> out;
    int n = 0;
    for (auto& s : d["sessions"])
      if (s["userId"] == client().localPlayer().nickName()) {
        ++n;
        out = s["channels"].get<std::vector<std::string>>();
      }
    if (sessions) *sessions = n;
    return out;
  }
  bool InRoomChat() {
    // Instance is tested first because manager() dereferences it, and this runs as a wait
    // condition that may be asked before the chat exists.
    return ChatManager::Instance && manager().isConnectd && manager().channelName == "Zorvik_Live_Den" &&
           ServerChannels().size() >= 1 &&
           std::find(ServerChannels().begin(), ServerChannels().end(), std::string("Zorvik_Live_Den")) !=
               ServerChannels().end();
  }
  void SendTyped(const std::string& text) {
    // Opens the panel if it is closed. With the panel already open the button is left alone, which
    // lets a test type while the open button is hidden.
    if (!SceneDriver::IsActive("ChatCanvas/MsgPanel")) {
      ASSERT_TRUE(driver.Tap("ChatCanvas/OpenChatBtn"));
    }
    Step(0.3);  // the body grows back in
    ASSERT_TRUE(SceneDriver::IsActive("ChatCanvas/MsgPanel"));
    ASSERT_TRUE(driver.Tap(kInput));
    driver.Type(text);
    ASSERT_TRUE(driver.Tap("ChatCanvas/MsgPanel/PanelBody/SendBtn"));
  }

  std::unique_ptr<services::ChatServer> chat;
  chatnet::ChatSettings saved;
  std::vector<std::unique_ptr<ChatPeer>> peersChat;
};

TEST_F(ChatRoom, EachRoomSeesOnlyItsOwnLinesInOrderWithTheSendersEcho) {
  Register("Ann");
  ASSERT_TRUE(Host("Den", "3"));
  ASSERT_TRUE(Until([&] { return InRoomChat(); }, 8.0)) << manager().channelName;
  EXPECT_TRUE(SceneDriver::IsActive("ChatCanvas/OpenChatBtn"));

  ChatPeer& bob = Join("Bob_b1", "Zorvik_Live_Den");
  ChatPeer& cy = Join("Cy_c1", "Zorvik_Live_Attic");  // another room
  ASSERT_TRUE(Until([&] { return area().find("Bob_b1 Joined\n") != std::string::npos; }));

  for (const char* m : {"one", "two", "three"}) ASSERT_TRUE(bob.client->publishMessage("Zorvik_Live_Den", m));
  ASSERT_TRUE(cy.client->publishMessage("Zorvik_Live_Attic", "elsewhere"));
  // Waits for Cy's line as well, so the check that "elsewhere" is absent from Ann's panel runs
  // after the server has delivered it to its own room.
  ASSERT_TRUE(Until([&] { return area().find("three") != std::string::npos && !cy.got.empty(); }));
  const std::string shown = area();
  // The panel shows the sender as "Bob", without the "_b1" of the user name. A missing "two" would
  // give npos, the largest size_t, and fail the second order check.
  const size_t a = shown.find("Bob: one, "), b = shown.find("Bob: two, "), c = shown.find("Bob: three, ");
  ASSERT_NE(a, std::string::npos) << shown;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(shown.find("elsewhere"), std::string::npos) << "another room's line";

  // A typed line reaches the room and comes back to the sender only through the echo.
  SendTyped("hi <b>there</b>");
  ASSERT_TRUE(Until([&] { return area().find("Ann: hi <b>there</b>, \n") != std::string::npos; })) << area();
  EXPECT_EQ(SceneDriver::TextOf(kInput), "");
  ASSERT_TRUE(Until([&] { return !bob.got.empty() && bob.got.back().find("hi <b>there</b>") != std::string::npos; }));
  // Raw clients see the full nickname as the sender, whereas the panel above shows the short
  // "Ann".
  EXPECT_EQ(bob.got.back(), client().localPlayer().nickName() + ": hi <b>there</b>");
  for (const auto& line : cy.got) EXPECT_EQ(line.find("there"), std::string::npos) << line;

  // Closing the panel shrinks its body and leaves the open button.
  ASSERT_TRUE(driver.Tap("ChatCanvas/MsgPanel/PanelBody/CloseChatBtn"));
  EXPECT_FALSE(SceneDriver::IsActive("ChatCanvas/MsgPanel"));
  EXPECT_TRUE(SceneDriver::IsActive("ChatCanvas/OpenChatBtn"));
}

// The open-chat button's colour as drawn: its picture's middle pixel under its tint.
ui::Color ShownColour(engine::GameObject& button) {
  auto* img = button.GetComponent<ui::Image>();
  if (!img || !img->sprite) return {};
  const auto& t = img->sprite->texture();
  const auto r = img->sprite->rect();
  // The sprite's rectangle may start anywhere in its texture, so the middle is counted from r.x
  // and r.y. A rectangle at x 10 that is 40 wide is sampled at x 30.
  const auto px = t->GetPixel(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
  // Pixel channels run from 0 to 255 and the tint from 0 to 1. A tint of 0.5 over a pixel value of
  // 255 gives 0.5.
  return {img->color.r * px.r / 255.0f, img->color.g * px.g / 255.0f, img->color.b * px.b / 255.0f,
          img->color.a * px.a / 255.0f};
}

// A new line pulses the open-chat button and leaves it as it looked before, its label readable.
TEST_F(ChatRoom, TheNewLinePulseLeavesTheOpenButtonAsItWas) {
  Register("Ann");
  ASSERT_TRUE(Host("Den", "3"));
  ASSERT_TRUE(Until([&] { return InRoomChat(); }, 8.0)) << manager().channelName;
  engine::GameObject* open = SceneDriver::Find("ChatCanvas/OpenChatBtn");
  ASSERT_NE(open, nullptr);
  // Taken before Bob joins, since his joining also adds a line to the panel.
  const ui::Color before = ShownColour(*open);
  ChatPeer& bob = Join("Bob_b1", "Zorvik_Live_Den");
  ASSERT_TRUE(bob.client->publishMessage("Zorvik_Live_Den", "hello"));
  ASSERT_TRUE(Until([&] { return area().find("Bob: hello") != std::string::npos; })) << area();
  Step(1.5);  // five loops of 0.2 s
  const ui::Color after = ShownColour(*open);
  // Naming std::pair once fixes the list's element type, so the other brace pairs convert to it.
  for (auto [a, b] : {std::pair{before.r, after.r}, {before.g, after.g}, {before.b, after.b}, {before.a, after.a}})
    EXPECT_NEAR(a, b, 0.02f);
  const ui::Color label = SceneDriver::Find("ChatCanvas/OpenChatBtn/Text")->GetComponent<ui::Text>()->color;
  // The three channel differences are added up. A white label on a button of 0.8 grey scores 0.6
  // and passes; on 0.9 grey it scores 0.3 and fails.
  EXPECT_GT(std::abs(label.r - after.r) + std::abs(label.g - after.g) + std::abs(label.b - after.b), 0.5f)
      << "the label stands out from the button";
  EXPECT_EQ(open->GetComponent<ui::RectTransform>()->localScale.x, manager().chatBtnMinimizedScaled.x);
}

TEST_F(ChatRoom, ALostChatReconnectsInTheRoomAndStaysDownOnceTheRoomIsLeft) {
  Register("Ann");
  ASSERT_TRUE(Host("Den", "3"));
  ASSERT_TRUE(Until([&] { return InRoomChat(); }, 8.0));
  ChatPeer& bob = Join("Bob_b1", "Zorvik_Live_Den");
  const std::string nick = client().localPlayer().nickName();
  // Opened while the chat is still up: SendTyped would otherwise have to tap the open button,
  // which is gone once the connection is lost.
  ASSERT_TRUE(driver.Tap("ChatCanvas/OpenChatBtn"));

  chat->admin("chat kill " + nick);
  ASSERT_TRUE(Until([&] { return !manager().isConnectd; }));
  EXPECT_FALSE(SceneDriver::IsActive("ChatCanvas/OpenChatBtn"));
  // A line typed while the chat is down stays in the field.
  SendTyped("later");
  EXPECT_EQ(SceneDriver::TextOf(kInput), "later");
  EXPECT_TRUE(engine::Log::Contains("Chat message not sent: not connected"));

  ASSERT_TRUE(Until([&] { return InRoomChat(); }, 8.0)) << "reconnected 2 s later, on the room channel";
  EXPECT_TRUE(engine::Log::Contains("!@!! In Room -> So reconnect chat !@!!"));
  // Nothing is typed again. The tap sends the text that stayed in the field, and Bob receiving
  // "later" proves that it survived the reconnect.
  ASSERT_TRUE(driver.Tap("ChatCanvas/MsgPanel/PanelBody/SendBtn"));
  ASSERT_TRUE(Until([&] { return !bob.got.empty() && bob.got.back() == nick + ": later"; }));

  // Lost again, and the room left during the wait: no connect comes back.
  chat->admin("chat kill " + nick);
  ASSERT_TRUE(Until([&] { return !manager().isConnectd; }));
  LobbyManager2::Instance->StartRoutine(LobbyManager2::Instance->LeaveRoomAndLobby_RedirectToRegistration());
  ASSERT_TRUE(Until([&] { return !client().inRoom(); }));
  // Drops the log lines of the earlier connects, so the check for "trying to connect" covers just
  // the time after the room was left.
  engine::Log::ClearCaptured();
  // Four seconds outlast the 2 s reconnect delay. The further second in Until gives a late
  // connection real time to show up on the server.
  Step(4.0);
  Until([] { return false; }, 1.0);
  // Starts at -1, so a 0 can come from nothing but the count made in ServerChannels.
  int sessions = -1;
  ServerChannels(&sessions);
  EXPECT_EQ(sessions, 0);
  EXPECT_FALSE(engine::Log::Contains("trying to connect"));
  EXPECT_FALSE(SceneDriver::IsActive("ChatCanvas/OpenChatBtn"));
}

TEST_F(ChatRoom, TheChatKeepsItsRoomChannelWhenTheMasterLeaves) {
  Register("Ann");
  Peer& host = AddPeer("Hal_h1");
  // Records the scene's question in host.calls; the wait below needs it before the host can
  // answer.
  host.Listen(host.serverView, "SendClientRoomName");
  host.client->createRoom("Zorvik_Live_Den", {3, true, true});
  ASSERT_TRUE(RunUntil([&] { return host.client->inRoom(); }));
  LobbyManager2::Instance->ReceiveCallForJoiningSpecificRoom("Zorvik_Live_Den");  // as a room row does
  // The master answers the room-name question as the game's master does.
  ASSERT_TRUE(RunUntil([&] { return !host.calls.empty(); })) << "the entering device asks for the room name";
  // The answer goes to everyone else in the room and carries the asking player's nickname beside
  // the room name.
  host.client->rpc(1, "ReceiveRoomName", realtime::Target::Others, std::string("Zorvik_Live_Den"),
                   client().localPlayer().nickName());
  ASSERT_TRUE(Until([&] { return InRoomChat(); }, 8.0)) << manager().channelName;
  ChatPeer& bob = Join("Bob_b1", "Zorvik_Live_Den");

  host.client->leaveRoom();
  ASSERT_TRUE(Until([&] { return client().isMasterClient(); }));
  // Gives the change of master a second to disturb the chat before its state is checked.
  Step(1.0);
  EXPECT_TRUE(manager().isConnectd);
  EXPECT_EQ(manager().channelName, "Zorvik_Live_Den");
  ASSERT_TRUE(bob.client->publishMessage("Zorvik_Live_Den", "still here"));
  ASSERT_TRUE(Until([&] { return area().find("Bob: still here, \n") != std::string::npos; })) << area();
  SendTyped("me too");
  ASSERT_TRUE(Until([&] { return !bob.got.empty() && bob.got.back() == client().localPlayer().nickName() + ": me too"; }));
}

TEST_F(ChatRoom, AReplacedClientLeavesOneSessionOnTheServer) {
  Register("Ann");
  ASSERT_TRUE(Host("Den", "3"));
  ASSERT_TRUE(Until([&] { return InRoomChat(); }, 8.0));
  // Two calls in a row, with no frame between them, replace the client twice.
  manager().GetConnected();
  manager().GetConnected();
  ASSERT_TRUE(Until([&] { return manager().chatClient->canChat() && InRoomChat(); }, 8.0));
  // Lets sessions of the replaced clients close before the server is counted.
  Until([] { return false; }, 0.5);
  int sessions = -1;
  ServerChannels(&sessions);
  EXPECT_EQ(sessions, 1);
}

}  // namespace
}  // namespace zorvik::onlinetest
