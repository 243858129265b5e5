// Wire-level behaviour of the room server: bad input closes only the offending connection, a
// reader that stops reading is dropped, admin hooks, and the daemon's flag handling.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "services/daemon/Daemon.h"
#include "services/realtime/RealtimeService.h"
#include "services/realtime/RawClient.h"
#include "services/realtime/TestServer.h"

using nlohmann::json;
using rttest::RawClient;
using rttest::TestServer;

namespace {

// A helloed client in room "keep", used to show that others carry on.
struct Bystander {
  // Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
  // constructor.
  explicit Bystander(uint16_t port) : raw(port) {
    EXPECT_TRUE(raw.Hello("bystander"));
    raw.Send({{"op", "createRoom"}, {"name", "keep"}, {"maxPlayers", 4}});
    EXPECT_TRUE(raw.Expect("joinedRoom"));
  }
  // Expect skips and drops whatever arrives before the pong, so a test must read the room events
  // it cares about before calling this.
  bool StillServed() {
    raw.Send({{"op", "ping"}});
    return raw.Expect("pong").has_value();
  }
  RawClient raw;
};

// One kind of bad input and the log text it must cause.
struct BadCase {
  const char* name;
  bool hello;                     // say hello and create a room first
  std::function<std::string()> line;  // what the bad client sends
  const char* reason;             // a fragment of the logged reason
};

}  // namespace

TEST(RealtimeServer, BadInputClosesOnlyThatConnection) {
  // The cases cover framing, JSON shape, protocol order, argument types and size. The last one
  // sends 1 MiB plus 70000 bytes with no newline, so the server has to give up on the line without
  // waiting for its end.
  const BadCase cases[] = {
      {"malformed", false, [] { return std::string("{\"op\":\"hello\",\n"); }, "malformed line"},
      {"not an object", false, [] { return std::string("[1,2,3]\n"); }, "not a JSON object"},
      {"unknown operation", true, [] { return std::string("{\"op\":\"teleport\"}\n"); }, "unknown operation"},
      {"operation before hello", false, [] { return std::string("{\"op\":\"joinLobby\"}\n"); }, "before hello"},
      {"wrong-typed hello", false,
       [] { return std::string("{\"op\":\"hello\",\"appId\":7,\"gameVersion\":\"1\",\"nick\":\"x\"}\n"); },
       "is not a text"},
      {"wrong-typed argument", true,
       [] {
         return std::string(
             "{\"op\":\"rpc\",\"view\":1,\"method\":\"M\",\"target\":\"All\",\"args\":[{\"i\":\"5\"}]}\n");
       },
       "wrongly typed"},
      {"int out of range", true,
       [] {
         // 4294967296 is 2^32, which would become 0 if it were cut down to 32 bits. It must be
         // refused, not wrapped.
         return std::string(
             "{\"op\":\"rpc\",\"view\":1,\"method\":\"M\",\"target\":\"All\",\"args\":[{\"i\":4294967296}]}\n");
       },
       "wrongly typed"},
      {"unknown target", true,
       [] { return std::string("{\"op\":\"rpc\",\"view\":1,\"method\":\"M\",\"target\":\"Everyone\",\"args\":[]}\n"); },
       "unknown target"},
      {"invalid UTF-8 name", true, [] { return std::string("{\"op\":\"setNick\",\"nick\":\"ab\xff\xfe\"}\n"); },
       "malformed line"},
      {"oversized line", false, [] { return "{\"op\":\"" + std::string((1 << 20) + 16, 'x') + "\"}\n"; },
       "line over"},
      {"oversized, no newline", false, [] { return std::string((1 << 20) + 70000, 'x'); }, "line over"},
  };
  TestServer ts;
  Bystander other(ts.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // A fresh capture for each case, so a reason logged for an earlier one cannot satisfy the
    // check below; two cases expect the same text.
    rttest::LogCapture log;
    RawClient bad(ts.port());
    if (c.hello) {
      ASSERT_TRUE(bad.Hello("bad"));
      // Being in the bystander's room lets the test see that the closed client is also taken out
      // of it.
      bad.Send({{"op", "joinRoom"}, {"name", "keep"}});
      ASSERT_TRUE(bad.Expect("joinedRoom"));
      ASSERT_TRUE(other.raw.Expect("playerEntered"));
    }
    // The result is ignored, since the server may close the connection before an oversized line is
    // fully written.
    bad.SendRaw(c.line());
    EXPECT_TRUE(bad.WaitClosed());
    if (c.hello) {
      // Must come before StillServed, which would discard the playerLeft message while looking for
      // its pong.
      EXPECT_TRUE(other.raw.Expect("playerLeft")) << "the room sees the closed client leave";
    }
    EXPECT_TRUE(other.StillServed());
    EXPECT_TRUE(log.Contains(c.reason)) << "expected a logged reason containing: " << c.reason;
  }
  // After all the cases only the bystander may remain: one partition, one room, one player. A bad
  // client left behind in the room would raise the player count.
  json dump = json::parse(ts.server().DumpJson());
  ASSERT_EQ(dump["partitions"].size(), 1u);
  ASSERT_EQ(dump["partitions"][0]["rooms"].size(), 1u);
  EXPECT_EQ(dump["partitions"][0]["rooms"][0]["players"].size(), 1u);
}

TEST(RealtimeServer, ReaderThatStopsReadingIsDropped) {
  auto config = rttest::FastConfig();
  // Each call carries 64 KiB of text plus its JSON wrapping, so four queued calls already exceed
  // this 256 KiB.
  config.maxPendingWriteBytes = 256 * 1024;
  // The slow client sends nothing after createRoom. A short timeout could drop it for silence
  // instead of for its backlog; the log check below tells the two apart.
  config.clientTimeout = std::chrono::milliseconds(5000);
  TestServer ts(config);
  rttest::LogCapture log;
  // A 4096-byte receive buffer keeps the kernel from absorbing much on the client's side, so the
  // backlog builds up in the server sooner.
  RawClient slow(ts.port(), 4096);
  ASSERT_TRUE(slow.Hello("slow"));
  slow.Send({{"op", "createRoom"}, {"name", "r"}, {"maxPlayers", 4}});
  ASSERT_TRUE(slow.Expect("joinedRoom"));
  RawClient fast(ts.port());
  ASSERT_TRUE(fast.Hello("fast"));
  fast.Send({{"op", "joinRoom"}, {"name", "r"}});
  ASSERT_TRUE(fast.Expect("joinedRoom"));

  // 32 MiB of calls to the slow reader: far more than the kernel buffers and the server's cap.
  std::string payload(64 * 1024, 'p');
  // The extra brace level around the "s" pair makes args an array holding one object. The target
  // "Others" keeps the calls from coming back to the fast client.
  json call{{"op", "rpc"}, {"view", 1}, {"method", "Fill"}, {"target", "Others"}, {"args", {{{"s", payload}}}}};
  std::string line = call.dump() + "\n";
  std::optional<json> left;
  for (int i = 0; i < 512 && !left; ++i) {
    ASSERT_TRUE(fast.SendRaw(line));
    if (i % 32 == 31) left = fast.Read(std::chrono::milliseconds(1));
  }
  if (!left) left = fast.Expect("playerLeft", std::chrono::milliseconds(3000));
  ASSERT_TRUE(left.has_value()) << "the slow reader was not dropped";
  // The slow client created the room and so has seq 1. The fast one joined second, and the master
  // role must pass to it as seq 2.
  EXPECT_EQ((*left)["seq"], 1);
  EXPECT_EQ((*left)["masterSeq"], 2);
  EXPECT_TRUE(log.Contains("slow reader"));
  fast.Send({{"op", "ping"}});
  EXPECT_TRUE(fast.Expect("pong"));
}

TEST(RealtimeServer, AdminAnswersDumpKickAndLatency) {
  TestServer ts(rttest::FastConfig());
  RawClient player(ts.port());
  ASSERT_TRUE(player.Hello("p"));
  player.Send({{"op", "createRoom"}, {"name", "room one"}, {"maxPlayers", 2}});
  ASSERT_TRUE(player.Expect("joinedRoom"));

  auto ask = [&](const std::string& cmd) { return ts.server().Admin(cmd); };
  json dump = json::parse(ask("dump"));
  EXPECT_EQ(dump["partitions"][0]["rooms"][0]["name"], "room one");
  EXPECT_EQ(dump["partitions"][0]["rooms"][0]["masterSeq"], 1);
  // The delay is set through the same command text an administrator would send, and is put back to
  // 0 before the kick.
  EXPECT_EQ(ask("latency 30"), "ok");
  auto t0 = std::chrono::steady_clock::now();
  player.Send({{"op", "ping"}});
  ASSERT_TRUE(player.Expect("pong"));
  // Only a lower bound, 5 ms under the 30 asked for, so a busy machine that answers late does not
  // fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(25));
  EXPECT_EQ(ask("latency 0"), "ok");
  EXPECT_EQ(ask("kick nobody"), "error: no such user");
  // Kick takes the user id from the welcome message, not the nick.
  EXPECT_EQ(ask("kick " + player.userId), "ok");
  // The client must be told the cause before the connection closes, so the message is read first.
  auto kicked = player.Expect("kicked");
  ASSERT_TRUE(kicked);
  EXPECT_EQ((*kicked)["cause"], "DisconnectByServerLogic");
  EXPECT_TRUE(player.WaitClosed());
  // The kicked player was the only one in the room, so the room must be gone as well.
  EXPECT_EQ(json::parse(ask("dump"))["partitions"][0]["rooms"].size(), 0u);
}

TEST(RealtimeServer, UserIdsAreUniqueAndOfferedOnesKept) {
  TestServer ts;
  RawClient a(ts.port());
  ASSERT_TRUE(a.Hello("a"));
  EXPECT_EQ(a.userId.size(), 10u);
  EXPECT_EQ(a.userId.find('_'), std::string::npos);
  // Offering an id held by a live connection gets a fresh one; a free one is kept.
  RawClient b(ts.port());
  // The first client is still connected here, which is what makes its id taken.
  b.Send({{"op", "hello"}, {"appId", "test-app"}, {"gameVersion", "1"}, {"nick", "b"}, {"userId", a.userId}});
  auto wb = b.Expect("welcome");
  ASSERT_TRUE(wb);
  EXPECT_NE((*wb)["userId"], a.userId);
  RawClient c(ts.port());
  c.Send({{"op", "hello"}, {"appId", "test-app"}, {"gameVersion", "1"}, {"nick", "c"}, {"userId", "0123abcd99"}});
  auto wc = c.Expect("welcome");
  ASSERT_TRUE(wc);
  EXPECT_EQ((*wc)["userId"], "0123abcd99");
}

TEST(RealtimeDaemon, RefusesBadFlagsAndStartsOnGoodOnes) {
  struct FlagCase {
    std::vector<std::string> args;
    int rc;
    const char* message;
  };
  // Flags appear both as "--flag value" and "--flag=value". 70000 is above 65535, the highest port
  // number.
  const FlagCase cases[] = {
      {{"--bogus"}, 2, "unknown flag --bogus"},
      {{"--realtime-port", "70000"}, 2, "not a port number"},
      {{"--realtime-port"}, 2, "needs a value"},
      {{"--address", "not-an-ip"}, 2, "is not an IP address"},
      {{"--realtime-timeout-ms", "5"}, 2, "not a whole number"},
      {{"stray"}, 2, "unexpected argument"},
      {{"--realtime-port=0", "--admin"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    services::Daemon daemon;
    auto service = std::make_unique<services::RealtimeService>();
    auto* realtime = service.get();
    daemon.Add(std::move(service));
    std::string output;
    rttest::LogCapture quiet;
    // Every refusal must give 2 and a message, while good flags give 0 with the listeners already
    // bound.
    EXPECT_EQ(daemon.Prepare(c.args, output), c.rc);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    if (c.rc == 0) {
      ASSERT_NE(realtime->server(), nullptr);
      EXPECT_NE(realtime->server()->port(), 0);
      EXPECT_NE(daemon.ports().at("admin"), 0);
      // Only a daemon that started needs its loop run, so that the requested stop is carried out
      // before the daemon is destroyed.
      daemon.RequestStop();
      daemon.io().run();
    }
  }
}

// A service that cannot start must not leave the daemon waiting on a loop that never ran.
TEST(RealtimeDaemon, LaterServiceFailingToStartStopsTheRealtimeServer) {
  // Added after the realtime service, so that one has already started when this Start returns
  // false.
  struct Failing : services::Service {
    std::string Name() const override { return "failing"; }
    void AddFlags(services::FlagSet&) override {}
    bool Start(services::DaemonContext&, std::string& error) override {
      error = "port in use";
      return false;
    }
    void Stop() override {}
  };
  // The daemon is local to the lambda, so the future becomes ready only after its destructor has
  // returned. The ten-second limit therefore covers the clean-up as well as Prepare.
  auto result = std::async(std::launch::async, [] {
    services::Daemon daemon;
    daemon.Add(std::make_unique<services::RealtimeService>());
    daemon.Add(std::make_unique<Failing>());
    std::string output;
    rttest::LogCapture quiet;
    int rc = daemon.Prepare({"--realtime-port=0"}, output);
    return std::make_pair(rc, output);
  });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "daemon start hung";
  auto [rc, output] = result.get();
  EXPECT_EQ(rc, 2);
  // The message joins the service's Name() with the error text that Start filled in.
  EXPECT_NE(output.find("failing failed to start: port in use"), std::string::npos) << output;
}

TEST(RealtimeServer, LogsEveryConnection) {
  TestServer ts;
  // The capture has to exist before the client connects, or the line could be missed.
  rttest::LogCapture log;
  RawClient a(ts.port());
  ASSERT_TRUE(a.Hello("a"));
  // The check stops at the colon because the client's own port is picked by the system and differs
  // from run to run.
  EXPECT_TRUE(log.Contains("from 127.0.0.1:"));
}
