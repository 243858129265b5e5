// Remote calls in a room of three: who runs each target, the sender's own copy running inside
// rpc(), one order for everyone, and re-entrant calls made from a handler.
#include <gtest/gtest.h>

#include <set>

#include "platform/net/realtime/Bots.h"
#include "services/realtime/TestServer.h"

using namespace rttest;
using realtime::Target;

namespace {

// The same id is used on all three clients, since a call names its view by number and each
// receiver looks that number up on its own side.
constexpr int kView = 5;

// Brings three clients into one room, one after the other, so that A is the master and indices 0,
// 1 and 2 mean A, B and C in bots and views alike. The checks are EXPECT because the ASSERT macros
// return from the function and cannot be used in a constructor.
struct RoomOfThree {
  RoomOfThree() : a("A", ts.port()), b("B", ts.port()), c("C", ts.port()) {
    bots = {&a, &b, &c};
    EXPECT_TRUE(ConnectAll(bots));
    EXPECT_TRUE(a.client->createRoom("calls", {3, true, true}));
    EXPECT_TRUE(PumpUntil(bots, [&] { return a.client->inRoom(); }));
    EXPECT_TRUE(b.client->joinRoom("calls"));
    EXPECT_TRUE(PumpUntil(bots, [&] { return b.client->inRoom(); }));
    EXPECT_TRUE(c.client->joinRoom("calls"));
    // C being in the room does not mean the others have heard of it, so the wait also covers the
    // player lists of A and B.
    EXPECT_TRUE(PumpUntil(bots, [&] { return c.client->inRoom() && a.client->playerList().size() == 3 &&
                                             b.client->playerList().size() == 3; }));
    for (size_t i = 0; i < 3; ++i) {
      views[i] = std::make_unique<realtime::ViewCore>(kView);
      views[i]->Attach(*bots[i]->client);
    }
  }
  // Declaration order matters: the bots read the port of ts when they are built, and the views,
  // declared last, are destroyed before the clients they are attached to.
  TestServer ts;
  Bot a, b, c;
  std::vector<Bot*> bots;
  std::unique_ptr<realtime::ViewCore> views[3];
};

}  // namespace

TEST(RealtimeRpc, RoutingMatrixAndLocalExecution) {
  RoomOfThree room;
  // Shared by the handlers of all three clients, so the order of entries is the order in which
  // they ran.
  std::vector<std::pair<int, int>> runs;  // (client index, value)
  for (int i = 0; i < 3; ++i)
    realtime::RegisterRpcFunction<int>(*room.views[i], &runs, "Hit", std::function<void(int)>([&runs, i](int v) {
                                         runs.emplace_back(i, v);
                                       }));
  struct Case {
    Target target;
    int sender;
    std::set<int> runners;
    // True exactly where the sender is among the targets: All from anyone, or MasterClient sent by
    // client 0, which is the master.
    bool runsInsideCall;
  };
  const Case cases[] = {
      {Target::All, 0, {0, 1, 2}, true},   {Target::Others, 0, {1, 2}, false},
      {Target::MasterClient, 0, {0}, true}, {Target::All, 1, {0, 1, 2}, true},
      {Target::Others, 1, {0, 2}, false},  {Target::MasterClient, 1, {0}, false},
  };
  // Each case sends its own number, starting at 101, so a late run from the case before shows up
  // as a wrong value.
  int value = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(realtime::ToString(c.target)) + " from " + room.bots[c.sender]->name);
    runs.clear();
    ++value;
    ASSERT_TRUE(room.bots[c.sender]->client->rpc(kView, "Hit", c.target, value));
    // Tested before any pumping, when only the sender's own copy can have run. For the first case
    // runs[0] must be client 0 with 101.
    bool ranInside = !runs.empty() && runs[0] == std::make_pair(c.sender, value);
    EXPECT_EQ(ranInside, c.runsInsideCall);
    PumpUntil(room.bots, [&] { return runs.size() >= c.runners.size(); });
    // When the master calls itself the count is reached before any pumping, so this extra time is
    // what would reveal an unwanted remote run.
    PumpFor(room.bots, std::chrono::milliseconds(15));
    std::set<int> got;
    for (auto& [who, v] : runs) {
      EXPECT_EQ(v, value);
      // A set alone would hide a second run by the same client; the result of insert exposes it.
      EXPECT_TRUE(got.insert(who).second) << "client " << who << " ran twice";
    }
    EXPECT_EQ(got, c.runners);
  }
}

TEST(RealtimeRpc, EveryReceiverSeesOneInterleaving) {
  RoomOfThree room;
  std::vector<std::string> seen[3];
  for (int i = 0; i < 3; ++i)
    realtime::RegisterRpcFunction<std::string>(
        *room.views[i], &seen, "Say", std::function<void(std::string)>([&seen, i](std::string s) {
          seen[i].push_back(s);
        }));
  auto& A = *room.a.client;
  auto& B = *room.b.client;
  ASSERT_TRUE(A.rpc(kView, "Say", Target::All, "m1"));
  // Each sender waits until it has seen the previous call before sending the next, which fixes the
  // order as m1, n1, m2. Without the waits A would run its own m2 at once, possibly ahead of n1.
  ASSERT_TRUE(PumpUntil(room.bots, [&] { return seen[1].size() == 1; }));
  ASSERT_TRUE(B.rpc(kView, "Say", Target::All, "n1"));
  ASSERT_TRUE(PumpUntil(room.bots, [&] { return seen[0].size() == 2; }));
  ASSERT_TRUE(A.rpc(kView, "Say", Target::All, "m2"));
  ASSERT_TRUE(PumpUntil(room.bots, [&] { return seen[1].size() == 3 && seen[2].size() == 3; }));
  const std::vector<std::string> order{"m1", "n1", "m2"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], order) << room.bots[i]->name;

  // A burst from two senders: each sender's calls arrive in send order, and the two receivers
  // that get everything through the server (C, and A for B's calls) agree.
  for (auto& s : seen) s.clear();
  // Others leaves out the local copies, so A and B end with 50 calls each and C with 100.
  for (int k = 0; k < 50; ++k) {
    A.rpc(kView, "Say", Target::Others, "a" + std::to_string(k));
    B.rpc(kView, "Say", Target::Others, "b" + std::to_string(k));
    // The two senders are pumped at k = 0, 10, 20, 30 and 40, so receiving is mixed with sending.
    // C is not pumped until the burst is over.
    if (k % 10 == 0) room.a.Pump(), room.b.Pump();
  }
  ASSERT_TRUE(PumpUntil(room.bots,
                        [&] { return seen[2].size() == 100 && seen[0].size() == 50 && seen[1].size() == 50; }));
  // How the two senders interleave at C is not fixed, so each sender's calls are picked out by
  // first letter and compared on their own.
  auto only = [](const std::vector<std::string>& v, char who) {
    std::vector<std::string> out;
    for (const auto& s : v)
      if (s[0] == who) out.push_back(s);
    return out;
  };
  std::vector<std::string> expectA, expectB;
  for (int k = 0; k < 50; ++k) expectA.push_back("a" + std::to_string(k)), expectB.push_back("b" + std::to_string(k));
  EXPECT_EQ(only(seen[2], 'a'), expectA);
  EXPECT_EQ(only(seen[2], 'b'), expectB);
  EXPECT_EQ(seen[0], expectB);
  EXPECT_EQ(seen[1], expectA);
}

// The master's finish handling: B reports to the master; the master's handler sends the list to
// All and, for the last player, a request to All whose own copy makes the master report itself,
// which runs its own handler again, nested. Remote copies leave before the local ones run.
TEST(RealtimeRpc, NestedCallsFollowTheOuterCallOnTheWire) {
  RoomOfThree room;
  std::vector<std::string> finishList;
  std::vector<std::string> seen[3];
  auto& A = *room.a.client;
  realtime::RegisterRpcFunction<std::optional<std::string>>(
      *room.views[0], &finishList, "ReceiveFinish", std::function<void(std::optional<std::string>)>([&](auto name) {
        // An absent name is ignored: it neither enters the list nor triggers a broadcast.
        if (!name) return;
        finishList.push_back(*name);
        std::string joined;
        for (auto& n : finishList) joined += (joined.empty() ? "" : ",") + n;
        A.rpc(kView, "List", Target::All, joined);
        // Ends the recursion. With "B" the size is 1, so the request goes out and A's own copy
        // reports "A" before this call returns; that nested run finds size 2, sends "B,A" and asks
        // no further.
        if (finishList.size() == 1) A.rpc(kView, "LastRequest", Target::All);
      }));
  for (int i = 0; i < 3; ++i) {
    realtime::RegisterRpcFunction<std::string>(*room.views[i], &seen, "List",
                                               std::function<void(std::string)>([&seen, i](std::string s) {
                                                 seen[i].push_back("list[" + s + "]");
                                               }));
    realtime::RegisterRpcFunction<>(*room.views[i], &seen, "LastRequest", std::function<void()>([&, i] {
                                      seen[i].push_back("last");
                                      // Only the master reports itself, and it does so after
                                      // recording "last". The nested report runs inside this call,
                                      // so the other order would put list[B,A] before last on A.
                                      if (i == 0) A.rpc(kView, "ReceiveFinish", Target::MasterClient, "A");
                                    }));
  }
  ASSERT_TRUE(room.b.client->rpc(kView, "ReceiveFinish", Target::MasterClient, "B"));
  ASSERT_TRUE(PumpUntil(room.bots, [&] { return seen[1].size() == 3 && seen[2].size() == 3; }));
  // A records this order through nested local runs, B and C from the wire. They agree only because
  // each call's remote copies are sent before its local copy runs.
  const std::vector<std::string> expected{"list[B]", "last", "list[B,A]"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], expected) << room.bots[i]->name;
  EXPECT_EQ(finishList, (std::vector<std::string>{"B", "A"}));
}

TEST(RealtimeRpc, TypedArgumentsAndBadCallsAreDroppedNotFatal) {
  RoomOfThree room;
  std::vector<std::string> got;
  // The methods are registered on B's view alone. Others reaches C as well, but C has no handler
  // that could add to got.
  auto& view = *room.views[1];
  realtime::RegisterRpcFunction<int, float, bool, std::optional<std::string>, std::string, realtime::Vec3, realtime::Quat>(
      view, &got, "All7",
      std::function<void(int, float, bool, std::optional<std::string>, std::string, realtime::Vec3, realtime::Quat)>(
          [&](int i, float f, bool b, std::optional<std::string> n, std::string s, realtime::Vec3 v, realtime::Quat q) {
            // to_string prints six decimals, so 1.5 becomes 1.500000. Strings that may be null are
            // quoted when present, which keeps an empty string apart from null.
            got.push_back(std::to_string(i) + " " + std::to_string(f) + " " + (b ? "true" : "false") + " " +
                          (n ? "\"" + *n + "\"" : "null") + " " + s + " " + std::to_string(v.y) + " " +
                          std::to_string(q.w));
          }));
  realtime::RegisterRpcFunction<std::optional<std::string>, std::optional<std::string>>(
      view, &got, "Two", std::function<void(std::optional<std::string>, std::optional<std::string>)>([&](auto x, auto y) {
        got.push_back(std::string(x ? "\"" + *x + "\"" : "null") + "," + (y ? "\"" + *y + "\"" : "null"));
      }));
  auto& A = *room.a.client;
  std::optional<std::string> none;
  A.rpc(kView, "All7", Target::Others, 7, 1.5f, true, none, "txt", realtime::Vec3{1, 2, 3}, realtime::Quat{0, 0, 0, 1});
  A.rpc(kView, "Two", Target::Others, std::string(""), nullptr);
  A.rpc(kView, "Two", Target::Others, 5, "wrong type");  // logged and dropped
  A.rpc(kView, "Missing", Target::Others);               // logged and dropped
  A.rpc(99, "Two", Target::Others, "a", "b");            // no such view: logged and dropped
  // Calls from one sender arrive in order, so once this one has run, the three bad ones before it
  // have been dealt with and have not stopped delivery.
  A.rpc(kView, "Two", Target::Others, "after", "bad ones");
  ASSERT_TRUE(PumpUntil(room.bots, [&] { return got.size() >= 3; }));
  PumpFor(room.bots, std::chrono::milliseconds(15));
  EXPECT_EQ(got, (std::vector<std::string>{"7 1.500000 true null txt 2.000000 1.000000", "\"\",null",
                                           "\"after\",\"bad ones\""}));
  EXPECT_TRUE(room.b.client->inRoom());
}

TEST(RealtimeRpc, OutsideARoomIsRefusedWithoutLocalExecution) {
  TestServer ts;
  Bot a("A", ts.port());
  ASSERT_TRUE(ConnectAll({&a}));
  // The view is attached and the method registered, so being outside a room is the only reason
  // left for the refusal.
  realtime::ViewCore view(kView);
  view.Attach(*a.client);
  int runs = 0;
  realtime::RegisterRpcFunction<>(view, &runs, "Hit", std::function<void()>([&] { ++runs; }));
  EXPECT_FALSE(a.client->rpc(kView, "Hit", Target::All));
  // No pumping is needed before this check, because a local copy would have run inside rpc().
  EXPECT_EQ(runs, 0);
}

TEST(RealtimeRpc, StateStreamGoesFromTheMasterToTheOthers) {
  RoomOfThree room;
  int written = 0;
  std::vector<std::string> read[3];
  for (int i = 0; i < 3; ++i)
    room.views[i]->AddObserver(&read, [&, i](realtime::Stream& s, const realtime::MessageInfo&) {
      if (s.isWriting()) {
        // The counter is shared by all three callbacks but travels as x, so B reading 1 and then 2
        // shows a single writer and no lost or reordered update.
        ++written;
        s.sendNext(realtime::Vec3{float(written), 0, 0});
        s.sendNext(realtime::Quat{0, 0, 0, 1});
      } else {
        auto v = std::get<realtime::Vec3>(s.receiveNext());
        auto q = std::get<realtime::Quat>(s.receiveNext());
        read[i].push_back(std::to_string(int(v.x)) + "/" + std::to_string(int(q.w)));
      }
    });
  ASSERT_TRUE(PumpUntil(room.bots, [&] { return read[1].size() >= 2 && read[2].size() >= 2; }));
  EXPECT_TRUE(read[0].empty()) << "the owner (master) does not read its own stream";
  EXPECT_EQ(read[1][0], "1/1");
  EXPECT_EQ(read[1][1], "2/1");
}
