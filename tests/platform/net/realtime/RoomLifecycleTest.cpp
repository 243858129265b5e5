// Three scripted clients on a live server walk a room through its life: create, duplicate
// create, join order, full, closed, hidden, master leave and the last leave.
#include <gtest/gtest.h>

#include <array>

#include "platform/net/realtime/Bots.h"
#include "services/realtime/TestServer.h"

using namespace rttest;
using realtime::ClientState;

namespace {

// One row of the table. The loop runs act once, waits until the clients have recorded as many
// events as expect lists, compares the lists exactly and runs check last. The rows share one live
// server, so each starts from the rooms and lobby membership the rows before it left behind, and
// moving or removing one changes what later rows must expect.
struct Step {
  const char* what;
  std::function<void()> act;
  // An empty inner list is a claim as well: that client must hear nothing during the row.
  std::array<std::vector<std::string>, 3> expect;  // new callbacks of A, B, C
  std::function<void()> check = nullptr;           // after the callbacks arrived
};

}  // namespace

TEST(RealtimeRoomLifecycle, ThreeClientsTable) {
  TestServer ts;
  // The bots take their port from ts, so the server has to be declared first; it is then also
  // destroyed after them.
  Bot a("A", ts.port()), b("B", ts.port()), c("C", ts.port());
  std::vector<Bot*> bots{&a, &b, &c};
  ASSERT_TRUE(ConnectAll(bots));
  for (Bot* bot : bots) {
    EXPECT_EQ(bot->rec.events, std::vector<std::string>{"connected"});
    EXPECT_EQ(bot->client->localPlayer().userId().size(), 10u);
    bot->rec.Clear();
  }
  // Looks the room up at the moment of use, because currentRoom() is null outside a room and a bot
  // moves between rooms from row to row. Only rows in which that bot is a member may dereference
  // the result.
  auto room = [](Bot& bot) { return bot.client->currentRoom(); };

  const std::vector<Step> steps = {
      {"C joins the lobby (twice: the second call is refused)",
       [&] {
         // The return value only says that the request was taken. The state moves to JoiningLobby
         // at once, and a repeat in that state is refused, while a later row repeats the call from
         // JoinedLobby and is accepted.
         EXPECT_TRUE(c.client->joinLobby());
         EXPECT_FALSE(c.client->joinLobby());
         EXPECT_FALSE(c.client->inLobby()) << "inLobby turns true only in the pump";
         EXPECT_EQ(c.client->clientState(), ClientState::JoiningLobby);
       },
       {{{}, {}, {"joinedLobby", "list:"}}}},
      {"A creates r1 for two",
       [&] {
         // As with the lobby, the state changes at once but inRoom() waits for the answer. The {2,
         // true, true} given here comes back to the lobby as "1/2 open visible": one player of
         // two, open and visible.
         EXPECT_TRUE(a.client->createRoom("r1", {2, true, true}));
         EXPECT_FALSE(a.client->inRoom());
         EXPECT_EQ(a.client->clientState(), ClientState::Joining);
       },
       {{{"created", "joined"}, {}, {"list:r1 1/2 open visible"}}},
       [&] {
         EXPECT_TRUE(a.client->isMasterClient());
         EXPECT_EQ(a.Order(), "1");
       }},
      {"C joins the lobby again while in it: a fresh full list, still in the lobby meanwhile",
       [&] {
         EXPECT_TRUE(c.client->joinLobby());
         EXPECT_TRUE(c.client->inLobby());
       },
       {{{}, {}, {"joinedLobby", "list:r1 1/2 open visible"}}},
       [&] { EXPECT_EQ(c.client->clientState(), ClientState::JoinedLobby); }},
      {"B creates r1 again",
       [&] { EXPECT_TRUE(b.client->createRoom("r1", {2, true, true})); },
       {{{}, {"createFailed:32766:A game with the specified id already exist."}, {}}}},
      {"B joins r1",
       [&] { EXPECT_TRUE(b.client->joinRoom("r1")); },
       {{{"entered:2:B"}, {"joined"}, {"list:r1 2/2 open visible"}}},
       [&] {
         // B received number 2 and is listed after A on both clients. On B's own client index 0 is
         // therefore A, the master, and index 1 is B itself.
         EXPECT_EQ(a.Order(), "1,2");
         EXPECT_EQ(b.Order(), "1,2");
         EXPECT_FALSE(b.client->isMasterClient());
         EXPECT_TRUE(b.client->playerList()[1].isLocal);
         EXPECT_TRUE(b.client->playerList()[0].isMasterClient);
         EXPECT_EQ(room(b)->playerCount(), 2);
       }},
      {"C joins the full r1",
       [&] { EXPECT_TRUE(c.client->joinRoom("r1")); },
       {{{}, {}, {"joinFailed:32765:Game full"}}}},
      {"A hides r1",
       [&] { EXPECT_TRUE(room(a)->setVisible(false)); },
       {{{}, {}, {"list:r1 removed"}}}},
      {"B (not the master) closes r1; the lobby hears nothing of a hidden room",
       [&] { EXPECT_TRUE(room(b)->setOpen(false)); },
       {{{}, {}, {}}},
       [&] {
         // This row expects no callbacks at all, so the wait for events is satisfied at its first
         // test. The loop's extra 15 ms of pumping is what gives the change time to reach both
         // members before these checks.
         EXPECT_FALSE(room(a)->isOpen());
         EXPECT_FALSE(room(b)->isOpen());
       }},
      {"A, the master, leaves",
       [&] { EXPECT_TRUE(a.client->leaveRoom(true)); },
       {{{"leftRoom", "connected"}, {"masterSwitched:2", "left:1"}, {}}},
       [&] {
         // B becomes master but keeps number 2; numbers are not handed out again when a player
         // leaves. A's client has dropped the room and its player list, so room(a) is null until A
         // enters another one.
         EXPECT_TRUE(b.client->isMasterClient());
         EXPECT_EQ(b.Order(), "2");
         EXPECT_FALSE(a.client->inRoom());
         EXPECT_EQ(a.client->currentRoom(), nullptr);
         EXPECT_TRUE(a.client->playerList().empty());
       }},
      {"C joins the closed r1",
       [&] { EXPECT_TRUE(c.client->joinRoom("r1")); },
       {{{}, {}, {"joinFailed:32764:Game closed"}}}},
      {"B, the last player, leaves: the lobby gets a removal entry",
       [&] { EXPECT_TRUE(b.client->leaveRoom()); },
       {{{}, {"leftRoom", "connected"}, {"list:r1 removed"}}}},
      {"A creates r2 for three",
       [&] { EXPECT_TRUE(a.client->createRoom("r2", {3, true, true})); },
       {{{"created", "joined"}, {}, {"list:r2 1/3 open visible"}}}},
      {"B joins r2",
       [&] { EXPECT_TRUE(b.client->joinRoom("r2")); },
       {{{"entered:2:B"}, {"joined"}, {"list:r2 2/3 open visible"}}}},
      {"C joins r2 from the lobby",
       [&] { EXPECT_TRUE(c.client->joinRoom("r2")); },
       {{{"entered:3:C"}, {"entered:3:C"}, {"joined"}}},
       [&] {
         // Numbering belongs to the room, not to the client: A is 1 again in r2 although it held 1
         // in r1 before leaving it.
         for (Bot* bot : {&a, &b, &c}) EXPECT_EQ(bot->Order(), "1,2,3") << bot->name;
         // Entering a room ends the lobby membership, which is why C's expected events hold no
         // list entry for its own join or for the later changes to r2.
         EXPECT_FALSE(c.client->inLobby());
       }},
      {"A, the master, leaves: both others see the switch to 2, then the leave",
       [&] { EXPECT_TRUE(a.client->leaveRoom()); },
       {{{"leftRoom", "connected"}, {"masterSwitched:2", "left:1"}, {"masterSwitched:2", "left:1"}}},
       [&] {
         // Mastership goes to the next in join order, so from 1,2,3 it passes to 2 here and to 3
         // once B leaves as well.
         EXPECT_TRUE(b.client->isMasterClient());
         EXPECT_FALSE(c.client->isMasterClient());
         EXPECT_EQ(c.Order(), "2,3");
       }},
      {"A joins the lobby and sees r2",
       [&] { EXPECT_TRUE(a.client->joinLobby()); },
       {{{"joinedLobby", "list:r2 2/3 open visible"}, {}, {}}}},
      {"B leaves: C becomes the master",
       [&] { EXPECT_TRUE(b.client->leaveRoom()); },
       {{{"list:r2 1/3 open visible"}, {"leftRoom", "connected"}, {"masterSwitched:3", "left:2"}}},
       [&] { EXPECT_TRUE(c.client->isMasterClient()); }},
      {"C leaves the emptied room: removal entry",
       [&] { EXPECT_TRUE(c.client->leaveRoom()); },
       {{{"list:r2 removed"}, {}, {"leftRoom", "connected"}}}},
  };

  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Events left from the row before would otherwise count towards this row's totals and end the
    // wait too early.
    for (Bot* bot : bots) bot->rec.Clear();
    step.act();
    // Only the number of events is awaited, not their content. For "A creates r1 for two" the wait
    // ends with two events at A and one at C; a wrong event also ends it, and the comparison below
    // then shows it instead of a bare timeout.
    bool arrived = PumpUntil(bots, [&] {
      for (size_t i = 0; i < 3; ++i)
        if (bots[i]->rec.events.size() < step.expect[i].size()) return false;
      return true;
    });
    PumpFor(bots, std::chrono::milliseconds(15));  // nothing more may come
    // Not an ASSERT, so after a timeout the comparison still prints which events did arrive.
    EXPECT_TRUE(arrived);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bots[i]->rec.events, step.expect[i]) << "client " << bots[i]->name;
    if (step.check) step.check();
  }
}

// The recorder keeps the pump number of each event beside the event itself, and the test compares
// the two numbers. Code that looks at the client once per pump thus gets a moment between leaving
// the room and being back on the master.
TEST(RealtimeRoomLifecycle, BackOnMasterComesOnTheNextPumpAfterLeftRoom) {
  TestServer ts;
  Bot a("A", ts.port());
  ASSERT_TRUE(ConnectAll({&a}));
  ASSERT_TRUE(a.client->createRoom("solo", {4, true, true}));
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client->inRoom(); }));
  a.rec.Clear();
  // Pump numbers are matched to events by index, so both lists have to start empty for pumps[0] to
  // belong to leftRoom.
  a.rec.pumps.clear();
  ASSERT_TRUE(a.client->leaveRoom());
  EXPECT_FALSE(a.client->leaveRoom()) << "a second leave while one is pending is refused";
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.rec.events.size() >= 2; }));
  ASSERT_EQ(a.rec.events, (std::vector<std::string>{"leftRoom", "connected"}));
  // If leftRoom came in pump 40, connected must come in pump 41, neither in the same pump nor
  // later.
  EXPECT_EQ(a.rec.pumps[1], a.rec.pumps[0] + 1);
  EXPECT_EQ(a.client->clientState(), ClientState::ConnectedToMaster);
  EXPECT_TRUE(a.client->isConnected());
}

TEST(RealtimeRoomLifecycle, NicknameChangesReachTheRoomAndUserIdSurvivesReconnect) {
  TestServer ts;
  Bot a("A", ts.port()), b("B", ts.port());
  ASSERT_TRUE(ConnectAll({&a, &b}));
  // Kept as a copy, since it is compared again after the client has disconnected and reconnected.
  std::string idBefore = a.client->localPlayer().userId();
  ASSERT_TRUE(a.client->createRoom("nick", {}));
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.client->inRoom(); }));
  ASSERT_TRUE(b.client->joinRoom("nick"));
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.client->inRoom(); }));
  EXPECT_EQ(b.client->playerList()[0].nickName, "A");
  std::string alice = "Alice_";
  alice += idBefore;
  // The local name changes immediately, as the next check shows without pumping. B still holds "A"
  // from its join until the change has travelled through the server.
  a.client->localPlayer().setNickName(alice);
  EXPECT_EQ(a.client->localPlayer().nickName(), alice);
  EXPECT_TRUE(PumpUntil({&a, &b}, [&] { return b.client->playerList()[0].nickName == alice; }));

  ASSERT_TRUE(a.client->disconnect());
  // Disconnecting is finished by pumping too, and the test reconnects only after the state has
  // reached Disconnected.
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.client->clientState() == ClientState::Disconnected; }));
  EXPECT_FALSE(a.client->isConnected());
  ASSERT_TRUE(a.client->connectUsingSettings());
  EXPECT_FALSE(a.client->connectUsingSettings()) << "a second connect leaves the first alone";
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.client->clientState() == ClientState::ConnectedToMaster; }));
  EXPECT_EQ(a.client->localPlayer().userId(), idBefore);
}

TEST(RealtimeRoomLifecycle, PartitionsSeparateAppIdsAndVersions) {
  TestServer ts;
  Bot a("A", ts.port()), b("B", ts.port(), "other-app"), c("C", ts.port());
  // Set before connecting, so that C differs from A only in the version, while B differs only in
  // the app id.
  c.client->gameVersion = "2";
  ASSERT_TRUE(ConnectAll({&a, &b, &c}));
  ASSERT_TRUE(a.client->createRoom("same", {}));
  // A's room has to exist before B asks for it; otherwise B's failure would say nothing about the
  // separation.
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client->inRoom(); }));
  ASSERT_TRUE(b.client->joinRoom("same"));
  // Taking a name already in use gives createFailed within one partition, as in the table above.
  // Here it must succeed.
  ASSERT_TRUE(c.client->createRoom("same", {}));
  // No pump runs between the two requests and these clears, so only the connecting events are
  // dropped and not the answers.
  b.rec.Clear();
  c.rec.Clear();
  ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return !b.rec.events.empty() && c.client->inRoom(); }));
  EXPECT_EQ(b.rec.events[0], "joinFailed:32758:Game does not exist");
}

namespace {
// Collects the entries of all list updates in one flat list, in arrival order, and each statistics
// update as its own element. Nothing is removed, so front entries are the earliest news and back()
// is the latest.
struct LobbyWatcher : realtime::CallbackTarget {
  std::vector<realtime::RoomInfo> updates;
  std::vector<std::vector<realtime::LobbyStats>> stats;
  void OnRoomListUpdate(const std::vector<realtime::RoomInfo>& rooms) override {
    updates.insert(updates.end(), rooms.begin(), rooms.end());
  }
  void OnLobbyStatisticsUpdate(const std::vector<realtime::LobbyStats>& s) override { stats.push_back(s); }
};
}  // namespace

// Hosting: the room is listed first without properties, then with only the lobby-listed keys;
// members see every property. Lobby statistics come after connecting and then periodically.
TEST(RealtimeRoomLifecycle, ListedPropertiesAndLobbyStatistics) {
  auto config = FastConfig();
  // The test waits for a second statistics update, so the interval has to fit inside that wait.
  config.lobbyStatsInterval = std::chrono::milliseconds(150);
  TestServer ts(config);
  Bot host("H", ts.port()), watcher("W", ts.port());
  watcher.client->settings().enableLobbyStatistics = true;
  LobbyWatcher seen;
  watcher.client->AddCallbackTarget(&seen);
  ASSERT_TRUE(ConnectAll({&host, &watcher}));
  ASSERT_TRUE(watcher.client->joinLobby());
  ASSERT_TRUE(PumpUntil({&host, &watcher}, [&] { return watcher.client->inLobby(); }));
  ASSERT_TRUE(host.client->createRoom("Game_Group_Quiz", {4, true, true}));
  ASSERT_TRUE(PumpUntil({&host, &watcher}, [&] { return host.client->inRoom() && !seen.updates.empty(); }));
  EXPECT_TRUE(seen.updates[0].customProperties.empty());
  EXPECT_EQ(watcher.client->countOfRooms(), 1);

  auto* room = host.client->currentRoom();
  ASSERT_NE(room, nullptr);
  // Five properties are set while none is listed yet; the next call then names four of them for
  // the lobby. "secret" is the one left out.
  ASSERT_TRUE(room->setCustomProperties({{"GN", std::string("Game")},
                                         {"RN", std::string("Quiz")},
                                         {"RID", std::string("1")},
                                         {"campaign", int32_t(3)},
                                         {"secret", std::string("members only")}}));
  ASSERT_TRUE(room->setPropertiesListedInLobby({"GN", "RN", "RID", "campaign"}));
  // Waits for the entry carrying all four listed keys, so an earlier update with fewer does not
  // end the wait.
  ASSERT_TRUE(PumpUntil({&host, &watcher}, [&] {
    return !seen.updates.empty() && seen.updates.back().customProperties.size() == 4;
  }));
  // Refers into the last element of updates, which another list update could reallocate. It must
  // not be used after the next pump.
  const auto& listed = seen.updates.back().customProperties;
  EXPECT_EQ(std::get<std::string>(listed.at("GN")), "Game");
  EXPECT_EQ(std::get<int32_t>(listed.at("campaign")), 3);
  EXPECT_EQ(listed.count("secret"), 0u);
  // The member's own copy holds all five properties, against four in the lobby entry.
  EXPECT_EQ(room->customProperties().size(), 5u);
  EXPECT_EQ(std::get<std::string>(room->customProperties().at("secret")), "members only");

  ASSERT_TRUE(PumpUntil({&host, &watcher}, [&] { return seen.stats.size() >= 2; }));
  ASSERT_EQ(seen.stats[0].size(), 1u);
  EXPECT_EQ(seen.stats[0][0].name, "");
  EXPECT_EQ(seen.stats[0][0].type, "Default");
  EXPECT_EQ(seen.stats.back()[0].roomCount, 1);
  // Players in the lobby count as well as those in rooms: the host in its room and the watcher
  // make two.
  EXPECT_EQ(seen.stats.back()[0].playerCount, 2);
}

// An entrant's calls reach the members after its entry, and join-or-create makes then joins.
TEST(RealtimeRoomLifecycle, EntryComesBeforeTheEntrantsCallsAndJoinOrCreate) {
  TestServer ts;
  Bot a("A", ts.port()), b("B", ts.port());
  ASSERT_TRUE(ConnectAll({&a, &b}));
  realtime::ViewCore viewA(1);
  viewA.Attach(*a.client);
  // The call is written to the same recorder as A's room callbacks, so one list shows which of the
  // two came first.
  realtime::RegisterRpcFunction<>(viewA, &a, "Hello", std::function<void()>([&] { a.rec.Add("rpc:Hello"); }));
  // Calls from inside OnJoinedRoom, the earliest callback in which B is a member, to make the race
  // with A's entry notice as tight as possible.
  struct SayHello : realtime::CallbackTarget {
    realtime::Client* c;
    void OnJoinedRoom() override { c->rpc(1, "Hello", realtime::Target::Others); }
  } hello;
  hello.c = b.client.get();
  b.client->AddCallbackTarget(&hello);
  // No room of this name exists yet, so the call creates it and A is master. The same call from B
  // below finds the room and enters it as number 2.
  ASSERT_TRUE(a.client->joinOrCreateRoom("either", {2, true, true}));
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.client->inRoom(); }));
  EXPECT_TRUE(a.client->isMasterClient());
  a.rec.Clear();
  ASSERT_TRUE(b.client->joinOrCreateRoom("either", {2, true, true}));
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.rec.events.size() >= 2; }));
  EXPECT_EQ(a.rec.events, (std::vector<std::string>{"entered:2:B", "rpc:Hello"}));
  EXPECT_EQ(b.Order(), "1,2");
}
