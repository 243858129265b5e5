// The daemon's admin port is its one admin interface: realtime's own commands, and every
// "chat ..." / "voice ..." line answered exactly as the service's own admin port answers it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

#include "services/chat/ChatService.h"
#include "services/daemon/AdminCommands.h"
#include "services/daemon/Daemon.h"
#include "services/daemon/Log.h"
#include "services/realtime/RealtimeService.h"
#include "services/voice/VoiceService.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A blocking line socket; reads give up after a time limit.
class LineSocket {
 public:
  // The address has to be numeric, as inet_pton resolves no names. A failed connect is only
  // recorded, since some tests expect it.
  LineSocket(const char* address, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~LineSocket() { ::close(fd_); }
  LineSocket(const LineSocket&) = delete;
  LineSocket& operator=(const LineSocket&) = delete;

  bool connected() const { return connected_; }
  // One send may take only part of a long line, so the loop goes on from where it stopped. An
  // error just ends it, and the caller notices by the missing answer. MSG_NOSIGNAL keeps a closed
  // peer from ending the test process with SIGPIPE.
  void Send(const std::string& line) {
    std::string bytes = line + "\n";
    for (size_t off = 0; off < bytes.size();) {
      ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += size_t(n);
    }
  }
  // The limit covers the whole line, not each receive. Bytes after the line break stay in in_ for
  // the next call: if "a\nb\n" arrives at once, this call returns "a" and the next returns "b"
  // without touching the socket. A timeout and a closed connection both give nullopt.
  std::optional<std::string> Read(std::chrono::milliseconds limit = 3000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (in_.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0) continue;
      char buf[65536];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return std::nullopt;
      in_.append(buf, size_t(n));
    }
    std::string line = in_.substr(0, in_.find('\n'));
    in_.erase(0, line.size() + 1);
    return line;
  }
  // The next JSON line whose type field is `type` (others skipped).
  std::optional<json> Expect(const char* field, const std::string& type) {
    // At most 20 lines are looked at, each with Read's own time limit, and text that is not JSON
    // is skipped as well. Skipped lines are gone for good, so callers must ask for messages in the
    // order they arrive.
    for (int i = 0; i < 20; ++i) {
      auto line = Read();
      if (!line) return std::nullopt;
      json j = json::parse(*line, nullptr, false);
      if (j.is_object() && j.value(field, "") == type) return j;
    }
    return std::nullopt;
  }
  // Suits commands answered by a single line. The text used when no answer comes is not JSON, so
  // Parse turns it into null and the row's check fails.
  std::string Ask(const std::string& line) {
    Send(line);
    return Read().value_or("<no answer>");
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string in_;
};

// An answer as JSON; null when it is not JSON, so a wrong answer fails the check, not the test.
json Parse(const std::string& reply) {
  // The last argument turns exceptions off, so bad text gives a discarded value. Looking up a key
  // in that would throw, while in null it yields null, which simply compares unequal.
  json j = json::parse(reply, nullptr, false);
  return j.is_discarded() ? json() : j;
}

TEST(AdminCommands, DispatchesOnTheFirstWordOnly) {
  services::AdminCommands admin;
  admin.Register("chat", [](const std::string& line) { return "chat<" + line + ">"; });
  admin.Register("voice", [](const std::string& line) { return "voice<" + line + ">"; });
  // The handlers echo what they receive, so a result shows both which one ran and the exact line
  // it got. Leading blanks are removed but the first word stays in the line. "chatter" and "Chat"
  // find no handler: the whole word must match, case included.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"chat dump", "chat<chat dump>"},
      {"voice kill a.1", "voice<voice kill a.1>"},
      {"chat", "chat<chat>"},
      {"  \tchat dump", "chat<chat dump>"},
      {"chatter dump", std::nullopt},
      {"Chat dump", std::nullopt},
      {"dump", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(admin.Dispatch(line), want) << "'" << line << "'";

  // An empty name or one with a blank or tab could never equal a first word, and "chat" is already
  // registered above.
  for (const char* bad : {"", "two words", "tab\tword", "chat"})
    EXPECT_THROW(admin.Register(bad, [](const std::string&) { return std::string(); }), std::logic_error) << bad;
}

constexpr const char* kServiceAddress = "127.0.0.2";  // loopback, but not where the admin ports belong
const std::string kRoom = "Kesto_demo_Alpha";
const std::string kRealtimeError =
    "error: commands are kick <userId> [cause], drop <userId>, latency <ms>, dump, shutdown";

// realtime, chat and voice in one daemon on ephemeral ports, its loop on a thread.
class LiveDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    services::SetLogSink([](services::LogLevel, std::string_view) {});
    auto realtime = std::make_unique<services::RealtimeService>();
    auto chat = std::make_unique<services::ChatService>();
    auto voice = std::make_unique<services::VoiceService>();
    realtime_ = realtime.get();
    chat_ = chat.get();
    voice_ = voice.get();
    daemon_.Add(std::move(realtime));
    daemon_.Add(std::move(chat));
    daemon_.Add(std::move(voice));
    std::string out;
    ASSERT_EQ(daemon_.Prepare({"--address", kServiceAddress, "--realtime-port", "0", "--admin", "--chat-port",
                               "0", "--voice-port", "0"},
                              out),
              0)
        << out;
    loop_ = std::async(std::launch::async, [this] { daemon_.io().run(); });
  }
  void TearDown() override {
    daemon_.RequestStop();
    if (loop_.valid()) loop_.wait();
    services::SetLogSink(nullptr);
  }
  uint16_t adminPort() { return daemon_.ports().at("admin"); }

  services::Daemon daemon_;
  services::RealtimeService* realtime_ = nullptr;
  services::ChatService* chat_ = nullptr;
  services::VoiceService* voice_ = nullptr;
  std::future<void> loop_;
};

TEST_F(LiveDaemon, OneAdminPortAnswersRealtimeChatAndVoiceCommands) {
  LineSocket player(kServiceAddress, realtime_->server()->port());
  player.Send(json{{"op", "hello"}, {"appId", "test-app"}, {"gameVersion", "1"}, {"nick", "p"}}.dump());
  auto welcome = player.Expect("op", "welcome");
  ASSERT_TRUE(welcome);
  const std::string rtUser = (*welcome)["userId"];

  LineSocket ann(kServiceAddress, chat_->server()->port());
  ann.Send(R"({"t":"hello","appId":"zorvik-chat","appVersion":"1","userId":"Ann_1"})");
  ASSERT_TRUE(ann.Expect("t", "welcome"));
  ann.Send(json{{"t", "sub"}, {"channels", {kRoom}}}.dump());
  ASSERT_TRUE(ann.Expect("t", "subbed"));

  LineSocket vee(kServiceAddress, voice_->server()->port());
  vee.Send(R"({"t":"hello","appId":"zorvik-voice","clientId":"c000000000000001","displayName":"Vee","version":"1"})");
  auto vwelcome = vee.Expect("t", "welcome");
  ASSERT_TRUE(vwelcome);
  const std::string account = (*vwelcome)["account"];

  // Longer than one 4 KiB read: the line must reach chat whole.
  const std::string longText(6000, 'z');
  struct Row {
    std::string command;
    std::function<void(const std::string& reply)> check;
  };
  const auto ok = [](const std::string& r) { EXPECT_EQ(Parse(r)["ok"], true); };
  const auto refused = [](const std::string& r) { EXPECT_EQ(Parse(r)["ok"], false); };
  const auto realtimeError = [&](const std::string& r) { EXPECT_EQ(r, kRealtimeError); };
  const auto chatDump = [](const std::string& r) {
    json d = Parse(r);
    ASSERT_EQ(d["sessions"].size(), 1u);
    EXPECT_EQ(d["sessions"][0]["userId"], "Ann_1");
    EXPECT_EQ(d["channels"][0]["name"], kRoom);
  };
  const Row rows[] = {
      {"dump", [](const std::string& r) { EXPECT_EQ(Parse(r)["partitions"][0]["clients"], 1); }},
      {"latency 0", [](const std::string& r) { EXPECT_EQ(r, "ok"); }},
      {"kick nobody", [](const std::string& r) { EXPECT_EQ(r, "error: no such user"); }},
      {"chat dump", chatDump},
      {"  chat dump", chatDump},
      {"chat kick nobody", refused},
      {"chat", refused},
      {"chat hold " + kRoom, ok},
      {"chat inject " + kRoom + " Bot_0 " + longText, ok},
      {"chat release " + kRoom, [](const std::string& r) { EXPECT_EQ(Parse(r)["released"], 1); }},
      {"voice dump",
       [](const std::string& r) { EXPECT_EQ(Parse(r)["sessions"][0]["displayName"], "Vee"); }},
      {"voice refuse 0", ok},
      {"voice nonsense", refused},
      {"chatter dump", realtimeError},
      {"CHAT dump", realtimeError},
      {"content dump", realtimeError},
      {"", realtimeError},
      {"kick " + rtUser, [](const std::string& r) { EXPECT_EQ(r, "ok"); }},
      {"chat kick Ann_1", ok},
      {"voice kick " + account, ok},
  };
  LineSocket admin("127.0.0.1", adminPort());
  ASSERT_TRUE(admin.connected());
  for (const auto& row : rows) {
    SCOPED_TRACE("'" + row.command.substr(0, 60) + "'");
    std::string reply = admin.Ask(row.command);
    row.check(reply);
  }

  // The commands took effect in their services.
  auto msgs = ann.Expect("t", "msgs");
  ASSERT_TRUE(msgs);
  EXPECT_EQ((*msgs)["msgs"], json::array({longText}));
  EXPECT_EQ((*msgs)["senders"], json::array({"Bot_0"}));
  auto kicked = ann.Expect("t", "kicked");
  ASSERT_TRUE(kicked);
  EXPECT_EQ((*kicked)["reason"], "Kick");
  EXPECT_TRUE(vee.Expect("t", "kicked"));
  auto rtKicked = player.Expect("op", "kicked");
  ASSERT_TRUE(rtKicked);
  EXPECT_EQ((*rtKicked)["cause"], "DisconnectByServerLogic");

  // "shutdown" on the one port stops the whole daemon, the other services included.
  EXPECT_EQ(admin.Ask("shutdown"), "ok");
  ASSERT_EQ(loop_.wait_for(5s), std::future_status::ready) << "the daemon kept running";
  EXPECT_EQ(Parse(chat_->server()->admin("chat dump"))["error"], "chat service not running");
  EXPECT_EQ(Parse(voice_->server()->admin("voice dump"))["error"], "voice service not running");
}

TEST_F(LiveDaemon, AdminPortsListenOnLoopbackOnly) {
  // The services follow --address; the admin ports stay on 127.0.0.1, so another address of this
  // host (here 127.0.0.2) does not reach them, as a wildcard bind would.
  EXPECT_TRUE(LineSocket(kServiceAddress, realtime_->server()->port()).connected());
  EXPECT_TRUE(LineSocket(kServiceAddress, chat_->server()->port()).connected());
  ASSERT_NE(adminPort(), 0);
  EXPECT_TRUE(LineSocket("127.0.0.1", adminPort()).connected());
  EXPECT_FALSE(LineSocket(kServiceAddress, adminPort()).connected());
  // The daemon's port is the only one: the services' own admin flags are gone.
  for (const char* flag : {"--chat-admin", "--voice-admin"}) {
    services::Daemon other;
    other.Add(std::make_unique<services::ChatService>());
    other.Add(std::make_unique<services::VoiceService>());
    std::string out;
    EXPECT_EQ(other.Prepare({flag}, out), 2);
    EXPECT_NE(out.find(std::string("unknown flag ") + flag), std::string::npos) << out;
  }
}

}  // namespace

namespace {

// A port the kernel just handed out, free again: a base for the port arithmetic below.
uint16_t RecentlyFreePort() {
  // Binding to port 0 makes the kernel choose, and getsockname reads the choice back. Closing the
  // socket gives the port up again, so nothing reserves it for the caller.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = 0;
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace

// Chat and voice follow --realtime-port at +1 and +2 unless their own port is given.
TEST(DaemonPorts, ChatAndVoiceFollowTheRealtimePort) {
  services::SetLogSink([](services::LogLevel, std::string_view) {});
  struct Result {
    // Minus one means not run yet, which keeps the search for a base going when an attempt was
    // skipped before any start.
    int rc = -1;
    std::string out;
    uint16_t realtime = 0, chat = 0, voice = 0;
  };
  auto run = [](std::vector<std::string> args) {
    services::Daemon daemon;
    auto realtime = std::make_unique<services::RealtimeService>();
    auto chat = std::make_unique<services::ChatService>();
    auto voice = std::make_unique<services::VoiceService>();
    auto* r = realtime.get();
    auto* c = chat.get();
    auto* v = voice.get();
    // Chat first, so the out-of-range case below is refused before anything binds.
    daemon.Add(std::move(chat));
    daemon.Add(std::move(voice));
    daemon.Add(std::move(realtime));
    Result res;
    res.rc = daemon.Prepare(args, res.out);
    if (res.rc == 0) {
      res.realtime = r->server()->port();
      res.chat = c->server()->port();
      res.voice = v->server()->port();
      // The stop is requested before the loop runs, so run() on this thread works through the
      // shutdown and returns instead of serving on.
      daemon.RequestStop();
      daemon.io().run();
    }
    return res;
  };

  // Another program may take base+1 or base+2 between the probe and the start: try a few bases.
  Result follow;
  uint16_t base = 0;
  // Parallel tests open many connections, whose local ports can be any of these: probe the two above first.
  auto freeNow = [](uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  };
  for (int attempt = 0; attempt < 50 && follow.rc != 0; ++attempt) {
    base = RecentlyFreePort();
    // The bound keeps base + 1 and base + 2 within 16 bits. From 65535 the next port would wrap to
    // 0, and the probe would succeed because binding to 0 takes any free port.
    if (base > 65000 || !freeNow(base + 1) || !freeNow(base + 2)) continue;
    follow = run({"--realtime-port", std::to_string(base)});
  }
  ASSERT_EQ(follow.rc, 0) << follow.out;
  EXPECT_EQ(follow.realtime, base);
  EXPECT_EQ(follow.chat, base + 1);
  EXPECT_EQ(follow.voice, base + 2);

  // Zero is no base to count from: chat and voice must each get a free port of their own, not
  // ports 1 and 2.
  const Result anyFree = run({"--realtime-port", "0"});
  ASSERT_EQ(anyFree.rc, 0) << anyFree.out;
  EXPECT_NE(anyFree.chat, 0);
  EXPECT_NE(anyFree.voice, 0);
  EXPECT_NE(anyFree.chat, anyFree.voice);

  // Explicit ports are accepted in both spellings, with an equals sign and as a separate argument.
  const Result own = run({"--realtime-port", "0", "--chat-port=0", "--voice-port", "0"});
  EXPECT_EQ(own.rc, 0) << own.out;

  // 65535 + 1 is 65536, which does not fit in a port number, so the start must be refused with a
  // message rather than wrap to 0.
  const Result noRoom = run({"--realtime-port", "65535"});
  EXPECT_EQ(noRoom.rc, 2);
  EXPECT_NE(noRoom.out.find("leaves no room for the chat port"), std::string::npos) << noRoom.out;
  services::SetLogSink(nullptr);
}
