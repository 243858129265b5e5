// Lost connections: every way a connection ends gives the right cause, left-room first when in a
// room, flags already cleared, nothing twice, and no reconnect attempt afterwards.
#include <gtest/gtest.h>

#include "platform/net/realtime/Bots.h"
#include "services/realtime/TestServer.h"

using namespace rttest;
using realtime::ClientState;

namespace {

// A (master) and B in one room on a fresh server.
struct Pair {
  // A creates the room and so becomes player 1 and master; B joins only once A is inside, because
  // the room must exist by then. The checks are EXPECT because gtest's fatal assertions cannot be
  // used in a constructor.
  explicit Pair(services::RealtimeConfig config = FastConfig())
      : ts(std::make_unique<TestServer>(config)), a("A", ts->port()), b("B", ts->port()) {
    EXPECT_TRUE(ConnectAll({&a, &b}));
    EXPECT_TRUE(a.client->createRoom("game", {4, true, true}));
    EXPECT_TRUE(PumpUntil({&a, &b}, [&] { return a.client->inRoom(); }));
    EXPECT_TRUE(b.client->joinRoom("game"));
    // Waits for both views. If only B were checked, A's event for B entering could arrive after
    // the Clear below and spoil the exact comparisons in the tests.
    EXPECT_TRUE(PumpUntil({&a, &b}, [&] { return b.client->inRoom() && a.client->playerList().size() == 2; }));
    a.rec.Clear();
    b.rec.Clear();
  }
  // Declared before the bots because their constructors need its port, and so destroyed after
  // them. The pointer lets a test end the server while the bots live on.
  std::unique_ptr<TestServer> ts;
  Bot a, b;
};

void ExpectLostInRoom(Bot& bot, const std::string& cause) {
  // The exact list also rules out repeated events. A failure leaves this helper at once, so
  // pumps[0] and pumps[1] are read only when both exist.
  ASSERT_EQ(bot.rec.events, (std::vector<std::string>{"leftRoom", "disconnected:" + cause})) << bot.name;
  EXPECT_EQ(bot.rec.pumps[0], bot.rec.pumps[1]) << "left-room and disconnected come in one pump";
  EXPECT_EQ(bot.rec.flagsAtLeft, "inRoom=0 inLobby=0 connected=0");
  EXPECT_EQ(bot.rec.flagsAtDisconnect, "inRoom=0 inLobby=0 connected=0");
  EXPECT_EQ(bot.client->clientState(), ClientState::Disconnected);
  EXPECT_EQ(bot.client->currentRoom(), nullptr);
  EXPECT_TRUE(bot.client->playerList().empty());
}

}  // namespace

TEST(RealtimeDisconnect, ServerKilledMidGameNoReconnect) {
  Pair p;
  // Saved now because the server object is gone after the reset.
  uint16_t port = p.ts->port();
  p.ts.reset();  // every socket closes at once, without a word
  ASSERT_TRUE(PumpUntil({&p.a, &p.b}, [&] { return p.a.rec.events.size() >= 2 && p.b.rec.events.size() >= 2; }));
  ExpectLostInRoom(p.a, "Exception");
  ExpectLostInRoom(p.b, "Exception");

  // A server back on the same port sees nobody: the clients do not reconnect by themselves.
  auto config = FastConfig();
  config.port = port;
  TestServer again(config);
  // Gives the clients 400 ms of pumping in which a reconnect would show up as a connection or a
  // further event.
  PumpFor({&p.a, &p.b}, std::chrono::milliseconds(400));
  EXPECT_EQ(again.server().ConnectionCount(), 0u);
  EXPECT_EQ(p.a.rec.events.size(), 2u);
  EXPECT_EQ(p.b.rec.events.size(), 2u);
  EXPECT_EQ(p.a.client->clientState(), ClientState::Disconnected);
}

TEST(RealtimeDisconnect, CausesInARoom) {
  struct Case {
    const char* name;
    std::function<void(Pair&)> act;
    const char* causeA;
    // When false, B loses its connection as well and must report the same cause as A.
    bool bSeesALeave;  // B stays and sees the master leave
  };
  const Case cases[] = {
      {"kick", [](Pair& p) { EXPECT_TRUE(p.ts->server().Kick(p.a.client->localPlayer().userId())); },
       "DisconnectByServerLogic", true},
      {"silent drop: both sides time out",
       [](Pair& p) { EXPECT_TRUE(p.ts->server().Drop(p.a.client->localPlayer().userId())); }, "ServerTimeout", true},
      {"own disconnect", [](Pair& p) { EXPECT_TRUE(p.a.client->disconnect()); }, "DisconnectByClientLogic", true},
      {"server shutdown", [](Pair& p) { p.ts->server().Shutdown(); }, "DisconnectByServerReasons", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server and two new bots for each row, so one kind of loss cannot affect the next.
    Pair p;
    c.act(p);
    // Both outcomes give two events per bot: left room and disconnected, or master switched and
    // player left. The limit is longer than usual because a silent drop is noticed only by
    // timeout.
    ASSERT_TRUE(PumpUntil({&p.a, &p.b}, [&] { return p.a.rec.events.size() >= 2 && p.b.rec.events.size() >= 2; },
                          std::chrono::milliseconds(5000)));
    // A little more pumping lets a surplus event arrive, which the exact lists below would then
    // reject.
    PumpFor({&p.a, &p.b}, std::chrono::milliseconds(20));
    ExpectLostInRoom(p.a, c.causeA);
    if (c.bSeesALeave) {
      // B becomes master before it hears that A left, so its handler for the leaving player
      // already sees the new master.
      EXPECT_EQ(p.b.rec.events, (std::vector<std::string>{"masterSwitched:2", "left:1"}));
      EXPECT_TRUE(p.b.client->isMasterClient());
    } else {
      ExpectLostInRoom(p.b, c.causeA);
    }
  }
}

TEST(RealtimeDisconnect, CausesOutsideARoom) {
  struct Case {
    const char* name;
    std::vector<std::string> serverAppIds;
    std::function<void(TestServer&, Bot&)> act;
    const char* expected;
  };
  const Case cases[] = {
      {"kicked while on the master server", {}, [](TestServer& s, Bot& bot) {
         // A failed ASSERT returns from this lambda only, and the test itself goes on.
         ASSERT_TRUE(PumpUntil({&bot}, [&] { return bot.client->isConnectedAndReady(); }));
         s.server().Kick(bot.client->localPlayer().userId());
       },
       "disconnected:DisconnectByServerLogic"},
      {"wrong app id", {"the-game"}, [](TestServer&, Bot&) {}, "disconnected:InvalidAuthentication"},
      {"server full", {}, [](TestServer&, Bot&) {}, "disconnected:MaxCcuReached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = FastConfig();
    // Bots use the id "test-app" by default, so a list holding just "the-game" turns them away.
    config.appIds = c.serverAppIds;
    // The setup is chosen by the row's name, so renaming that row means changing this string too.
    bool full = std::string(c.name) == "server full";
    if (full) config.maxClients = 1;
    TestServer ts(config);
    // Built for each row but connected only in the full-server one, where it takes the single
    // place.
    Bot first("First", ts.port());
    if (full) {
      ASSERT_TRUE(ConnectAll({&first}));
    }
    Bot bot("A", ts.port());
    ASSERT_TRUE(bot.client->connectUsingSettings());
    c.act(ts, bot);
    // Looks at the last event because a client kicked from the master server has recorded
    // "connected" first. rfind with position 0 tests for a prefix.
    ASSERT_TRUE(PumpUntil({&bot}, [&] {
      return !bot.rec.events.empty() && bot.rec.events.back().rfind("disconnected", 0) == 0;
    }));
    EXPECT_EQ(bot.rec.events.back(), c.expected);
    EXPECT_EQ(std::count_if(bot.rec.events.begin(), bot.rec.events.end(),
                            [](auto& e) { return e.rfind("disconnected", 0) == 0; }),
              1);
    EXPECT_FALSE(bot.client->isConnected());
  }
}

TEST(RealtimeDisconnect, UnreachableServerIsExceptionOnConnect) {
  // The server lives only inside the braces below, so nothing of it listens on this port when the
  // bot connects.
  uint16_t port;
  { TestServer gone; port = gone.port(); }
  Bot bot("A", port);
  ASSERT_TRUE(bot.client->connectUsingSettings());
  EXPECT_TRUE(bot.client->isConnected()) << "connecting counts as connected until the callback";
  ASSERT_TRUE(PumpUntil({&bot}, [&] { return !bot.rec.events.empty(); }));
  EXPECT_EQ(bot.rec.events, std::vector<std::string>{"disconnected:ExceptionOnConnect"});
  EXPECT_FALSE(bot.client->isConnected());
}

// A client that sends all the time (a fast game alone in its room) still hears the server: it pings when
// nothing came back, not only when it was quiet itself, so its own traffic never makes it time out.
TEST(RealtimeDisconnect, ABusySenderAloneInItsRoomStaysConnected) {
  TestServer ts;
  Bot a("A", ts.port());
  ASSERT_TRUE(ConnectAll({&a}));
  ASSERT_TRUE(a.client->createRoom("solo", {1, true, true}));
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client->inRoom(); }));
  a.rec.Clear();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);  // 3 client timeouts
  // Also stops once the room is lost, so a failure does not take the full three seconds.
  while (std::chrono::steady_clock::now() < end && a.client->inRoom()) {
    // The room has one place, so there is no other player to receive the call or answer it.
    a.client->rpc(7, "Tick", realtime::Target::Others, 1);
    // One call about every 20 ms makes roughly 150 in three seconds, far closer together than the
    // 1000 ms client timeout.
    PumpFor({&a}, std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(a.client->inRoom());
  // The message is built only when the check fails, and then the list has a first event to show.
  EXPECT_TRUE(a.rec.events.empty()) << a.rec.events.front();
}
