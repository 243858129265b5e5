// Voice service and client: login states, channels, text and transmission control on loopback.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cmath>

#include "net/chat/ChatClient.h"
#include "net/voice/Audio.h"
#include "net/voice/VoiceClient.h"
#include "services/chat/FakeLineServer.h"
#include "services/voice/VoiceServer.h"

using namespace std::chrono_literals;
using nlohmann::json;
using namespace voicenet;

namespace {

// Starts a fresh voice server for each test and checks clients against it from both ends: the
// events and state a client shows, and the JSON the server's admin hook dumps. Clients are wrapped
// in Device, which turns events into strings, and they make progress only while the test pumps
// them. The fixture's helpers therefore start an operation, then pump until its result shows or a
// deadline passes. One test swaps in a scripted server and another speaks the protocol over a bare
// socket. Client and server log lines land in one shared list, guarded by this mutex.
std::mutex gLogMutex;
std::vector<std::string> gLog;

// A client with a journal: each subscribed event becomes one string, such as "added:R:Ann(self)",
// so a test can compare whole sequences and their order. The handlers and the scope provider hold
// this object's address, so a Device has to stay where it was built.
struct Device {
  VoiceClient client;
  std::vector<std::string> events;
  std::string scope;
  Device(VoiceClientOptions o, std::string clientId) : client(With(std::move(o), clientId, this)) {
    client.OnUserLoggedIn.Subscribe([this] { events.push_back("loggedIn"); });
    client.OnUserLoggedOut.Subscribe([this] { events.push_back("loggedOut"); });
    client.OnParticipantAdded.Subscribe([this](std::string, ChannelId c, Participant p) {
      events.push_back("added:" + c.name() + ":" + p.displayName + (p.isSelf ? "(self)" : ""));
    });
    client.OnParticipantRemoved.Subscribe([this](std::string, ChannelId c, Participant p) {
      events.push_back("removed:" + c.name() + ":" + p.displayName);
    });
    client.OnTextMessageReceived.Subscribe([this](std::string sender, TextMessage m) {
      events.push_back("text:" + m.channelId.name() + ":" + sender + ":" + m.message + (m.fromSelf ? "(self)" : ""));
    });
  }
  // Runs while the client member is still being initialised, before scope is constructed, so the
  // lambda keeps only the pointer and reads scope when called. That also lets a test change the
  // scope after construction.
  static VoiceClientOptions With(VoiceClientOptions o, const std::string& id, Device* self) {
    o.clientId = id;
    o.scopeProvider = [self] { return self->scope; };
    return o;
  }
  // Matches whole strings, so "text:R:Ann:hi" does not count the sender's own
  // "text:R:Ann:hi(self)".
  size_t count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }
};

class VoiceFixture : public ::testing::Test {
 public:
  void SetUp() override {
    chatnet::SetLogSink([](int, std::string_view s) {
      std::lock_guard l(gLogMutex);
      gLog.emplace_back(s);
    });
    services::VoiceServerOptions o;
    o.log = [](const std::string& s) {
      std::lock_guard l(gLogMutex);
      gLog.push_back(s);
    };
    server = std::make_unique<services::VoiceServer>(o);
    server->Start();
  }
  // The devices are locals of the test bodies and are gone by now. The server stops before the
  // client log sink is removed.
  void TearDown() override {
    server->Stop();
    chatnet::SetLogSink(nullptr);
  }
  // Reads the port of the running server, so it is usable only after SetUp(). The 1.5 s timeout is
  // shorter than the default wait of pumpUntil().
  VoiceClientOptions options() {
    VoiceClientOptions o;
    o.server = {"127.0.0.1", server->port(), "zorvik-voice"};
    o.headless = true;
    o.timeout = 1500ms;
    return o;
  }
  // Pumps before testing the condition, so success means at least one pump round has run. Only the
  // listed devices are pumped; the others see no events meanwhile, which is why tests that watch
  // both sides pass both.
  bool pumpUntil(std::vector<Device*> ds, const std::function<bool()>& pred, std::chrono::milliseconds limit = 3000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (auto* d : ds) d->client.pump();
      if (pred()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // The condition is never true, so this uses up the whole time. Tests call it before checking
  // that something did not happen.
  void pumpFor(std::vector<Device*> ds, std::chrono::milliseconds d) { pumpUntil(ds, [] { return false; }, d); }
  json dump() { return json::parse(server->admin("voice dump")); }
  // Returns a null json when the server has no such account, which the tests use as proof that a
  // session is gone. Each call takes a new dump, so the result is a snapshot.
  json session(const std::string& account) {
    json d = dump();
    for (auto& s : d["sessions"])
      if (s["account"] == account) return s;
    return json();
  }
  size_t sessionCount() { return dump()["sessions"].size(); }
  // Logging in is asynchronous: the call itself only reaches LoggingIn, and LoggedIn comes from
  // pumping.
  void login(Device& d, const std::string& name) {
    d.client.login(name);
    EXPECT_EQ(d.client.loginState(), LoginState::LoggingIn);
    ASSERT_TRUE(pumpUntil({&d}, [&] { return d.client.loginState() == LoginState::LoggedIn; })) << name;
  }
  // Joins with the transmit flag set, making the channel the one the client sends audio to. The
  // wait ends once neither text nor audio is still Connecting; it does not require both to be
  // connected, so it also suits a TextOnly join, where audio stays unused.
  void join(Device& d, const std::string& channel, ChatCapability cap = ChatCapability::TextAndAudio) {
    ASSERT_TRUE(d.client.joinChannel(channel, ChannelType::NonPositional, cap, true));
    ASSERT_TRUE(pumpUntil({&d}, [&] {
      auto* s = d.client.activeChannels().find(ChannelId(channel));
      return s && s->textState != ConnectionState::Connecting && s->audioState != ConnectionState::Connecting;
    }));
  }
  // Looks for a substring under the same lock as the sinks, since log lines can be added from
  // another thread.
  static bool Logged(const std::string& needle) {
    std::lock_guard l(gLogMutex);
    return std::any_of(gLog.begin(), gLog.end(), [&](const std::string& s) { return s.find(needle) != std::string::npos; });
  }

  std::unique_ptr<services::VoiceServer> server;
};

TEST_F(VoiceFixture, SessionAndChannelTable) {
  Device a(options(), "aaaaaaaaaaaaaaa1"), b(options(), "bbbbbbbbbbbbbbb2");
  login(a, "Ann");
  EXPECT_EQ(a.events, std::vector<std::string>{"loggedIn"});
  // rfind with position 0 is a starts-with test: the account is the display name, a dot and a
  // further part, as in "Ann.00000001".
  EXPECT_EQ(a.client.loginAccountName().rfind("Ann.", 0), 0u);
  join(a, "R");
  EXPECT_EQ(a.events.back(), "added:R:Ann(self)");
  login(b, "Bob");
  join(b, "R");
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count("added:R:Bob") == 1; }));
  // The first event, "loggedIn", is skipped. The rest shows the order a newcomer gets: those
  // already in the channel first, then itself.
  EXPECT_EQ(std::vector<std::string>(b.events.begin() + 1, b.events.end()),
            (std::vector<std::string>{"added:R:Ann", "added:R:Bob(self)"}));

  ASSERT_TRUE(a.client.sendTextMessage("hi", ChannelId("R")));
  // The sender gets its own text back, marked as its own, so both sides are checked for the one
  // message.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count("text:R:Ann:hi(self)") == 1 && b.count("text:R:Ann:hi") == 1; }));
  // Dropped with a log line, no throw: unknown channel, empty, too long.
  EXPECT_FALSE(a.client.sendTextMessage("hi", ChannelId("Nope")));
  EXPECT_FALSE(a.client.sendTextMessage("", ChannelId("R")));
  EXPECT_FALSE(a.client.sendTextMessage(std::string(4097, 'x'), ChannelId("R")));

  // Mute flags belong to the client: they survive logout and login.
  a.client.audioInputDevices().muted = true;
  // Saved while logged in, so that the server can be asked about this session after the logout.
  std::string accountA = a.client.loginAccountName();
  a.client.disconnectAllChannels();
  a.client.disconnectAllChannels();  // harmless twice
  EXPECT_EQ(a.client.activeChannels().size(), 1u) << "entries leave only inside the pump";
  a.client.logout();
  EXPECT_EQ(a.client.loginState(), LoginState::LoggingOut);
  // Bob is pumped too, because the "removed" event that shows the channel was left is his.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count("loggedOut") == 1 && b.count("removed:R:Ann") == 1; }));
  // Keeps pumping after the event has come, so that a second "loggedOut" would have time to show
  // up.
  pumpFor({&a, &b}, 100ms);
  EXPECT_EQ(a.count("loggedOut"), 1u);
  EXPECT_TRUE(a.client.activeChannels().empty());
  EXPECT_TRUE(session(accountA).is_null());
  EXPECT_TRUE(a.client.audioInputDevices().muted);
  a.client.logout();  // from LoggedOut: nothing
  pumpFor({&a}, 50ms);
  EXPECT_EQ(a.count("loggedOut"), 1u);

  // Each of these ends without any event and leaves nothing behind.
  struct Row {
    const char* name;
    std::function<void(Device&)> act;
  };
  // Each action gets a device that is logged in and has joined R. The name serves only to tell the
  // rows apart in failure messages.
  const std::vector<Row> rows = {
      {"forced LoggedOut write", [&](Device& d) { d.client.setLoginState(LoginState::LoggedOut); }},
      {"uninitialize", [&](Device& d) { d.client.uninitialize(); }},
      {"re-login", [&](Device& d) { d.client.login("Cy"); }},
  };
  for (const auto& row : rows) {
    Device c(options(), "ccccccccccccccc3");
    login(c, "Cy");
    join(c, "R");
    // Bob stays in R through all rows as the witness on the other side; his seeing Cy arrive makes
    // the later "removed" meaningful.
    ASSERT_TRUE(pumpUntil({&b}, [&] { return b.count("added:R:Cy") == 1; })) << row.name;
    std::string account = c.client.loginAccountName();
    // Emptied after the join, so whatever is in the list later was caused by the action.
    c.events.clear();
    row.act(c);
    // Only the re-login row is in LoggingIn here; it is later expected to reach LoggedIn with a
    // single event, while the other rows stay silent.
    bool relogin = c.client.loginState() == LoginState::LoggingIn;
    // Checked before any pumping: these actions clear the channels at once, unlike
    // disconnectAllChannels(), whose entries wait for the pump.
    EXPECT_TRUE(c.client.activeChannels().empty()) << row.name;
    pumpFor({&b, &c}, 150ms);
    // Holds for the re-login row as well, so the new session does not go by the old account name.
    EXPECT_TRUE(session(account).is_null()) << row.name;
    EXPECT_EQ(b.count("removed:R:Cy"), 1u) << row.name;
    if (relogin) {
      ASSERT_TRUE(pumpUntil({&c}, [&] { return c.client.loginState() == LoginState::LoggedIn; }));
      EXPECT_EQ(c.events, std::vector<std::string>{"loggedIn"}) << row.name;
    } else {
      EXPECT_TRUE(c.events.empty()) << row.name;
      EXPECT_EQ(c.client.loginState(), LoginState::LoggedOut);
    }
    // Bob's counts are expected to be exactly 1 in each row, so the next row must start from an
    // empty list.
    b.events.clear();
  }
  pumpFor({&b}, 150ms);
  // Only LoggedOut may be written.
  b.client.setLoginState(LoginState::LoggedIn);
  EXPECT_EQ(b.client.loginState(), LoginState::LoggedIn);

  // Refusals end in LoggedOut without an event.
  {
    // The device presents another application id than the server's clients normally do, and the
    // refusal shows only in the state and the log.
    auto o = options();
    o.server.appId = "other";
    Device w(o, "ddddddddddddddd4");
    w.client.login("Dee");
    ASSERT_TRUE(pumpUntil({&w}, [&] { return w.client.loginState() == LoginState::LoggedOut; }));
    EXPECT_TRUE(w.events.empty());
    EXPECT_TRUE(Logged("Voice login failed: InvalidAuthentication"));
  }
  {
    server->admin("voice refuse 5");
    Device w(options(), "ddddddddddddddd5");
    w.client.login("Dee");
    ASSERT_TRUE(pumpUntil({&w}, [&] { return w.client.loginState() == LoginState::LoggedOut; }));
    EXPECT_TRUE(w.events.empty());
    server->admin("voice refuse 0");
  }
  {
    auto o = options();
    o.server.host = "";
    Device w(o, "ddddddddddddddd6");
    EXPECT_THROW(w.client.login("Dee"), VoiceError);
    Device v(options(), "ddddddddddddddd7");
    v.client.login("");  // empty display name: logged, no login
    EXPECT_EQ(v.client.loginState(), LoginState::LoggedOut);
  }
  // A lost connection while logged in reads as a logout.
  server->admin("voice kill " + b.client.loginAccountName());
  // Unlike a refused login, losing an established session raises the "loggedOut" event, and the
  // channel list is empty by then.
  ASSERT_TRUE(pumpUntil({&b}, [&] { return b.count("loggedOut") == 1; }));
  EXPECT_TRUE(b.client.activeChannels().empty());
  EXPECT_TRUE(Logged("Voice connection lost: "));
}

TEST_F(VoiceFixture, ChannelNamesAndScopes) {
  Device a(options(), "aaaaaaaaaaaaaaa1"), b(options(), "bbbbbbbbbbbbbbb2");
  login(a, "Ann");
  login(b, "Bob");
  // A refused name fails in the call itself: false is returned, no entry is added and the log
  // quotes the name. No pumping is needed to see it.
  for (const std::string& bad : {std::string(""), std::string("Kesto_demo_My Room!"), std::string(201, 'x')}) {
    EXPECT_FALSE(a.client.joinChannel(bad, ChannelType::NonPositional, ChatCapability::TextAndAudio, true));
    EXPECT_TRUE(a.client.activeChannels().empty());
    EXPECT_TRUE(Logged("Voice channel name refused: '" + bad + "'"));
  }
  join(a, "Kesto_demo_MyRoom");
  // Dots are accepted in a name. The channel carries text only, so its audio state must not linger
  // in Connecting or join() would run into its deadline.
  join(a, "Positional127.0.0.1", ChatCapability::TextOnly);
  EXPECT_EQ(a.client.activeChannels().size(), 2u);
  EXPECT_FALSE(a.client.joinChannel("Kesto_demo_MyRoom", ChannelType::NonPositional, ChatCapability::TextOnly, false))
      << "a name already active keeps its session";
  EXPECT_EQ(a.client.activeChannels().size(), 2u);

  // Two rooms whose names filter to the same channel name stay apart.
  a.scope = "Kesto_demo_Quiz 1";
  // The scope provider hands these to the client, so they are set before the joins. The two scopes
  // differ only by a space, and both devices then join the very same channel name.
  b.scope = "Kesto_demo_Quiz1";
  join(a, "Kesto_demo_Quiz1");
  join(b, "Kesto_demo_Quiz1");
  size_t quiz = 0;
  json d = dump();
  // Adds 1 for each channel with that name. Two are expected, since the scope keeps the rooms
  // apart although the dump shows equal names.
  for (auto& c : d["channels"]) quiz += c["name"] == "Kesto_demo_Quiz1";
  EXPECT_EQ(quiz, 2u);
  ASSERT_TRUE(a.client.sendTextMessage("only here", ChannelId("Kesto_demo_Quiz1")));
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count("text:Kesto_demo_Quiz1:Ann:only here(self)") == 1; }));
  // Ann's own copy has come back, so the server has handled the text; the extra time would let a
  // stray copy reach Bob before its absence is checked.
  pumpFor({&a, &b}, 100ms);
  EXPECT_EQ(b.count("text:Kesto_demo_Quiz1:Ann:only here"), 0u);
  EXPECT_EQ(b.events.back(), "added:Kesto_demo_Quiz1:Bob(self)");

  // Held text arrives back to back; injected text comes from a fake participant.
  b.scope = a.scope = "";
  join(a, "Held");
  join(b, "Held");
  server->admin("voice hold Held");
  // Gives the number of texts the server is holding for the channel, or -1 when there is no such
  // channel, which cannot be mistaken for an empty hold.
  auto held = [&] {
    json d = dump();
    for (auto& c : d["channels"])
      if (c["name"] == "Held") return c["held"].get<int>();
    return -1;
  };
  a.client.sendTextMessage("one", ChannelId("Held"));
  // The two texts travel over different connections, so their order is fixed only by seeing the
  // first one held before the second is sent.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return held() == 1; }));
  b.client.sendTextMessage("two", ChannelId("Held"));
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return held() == 2; }));
  pumpFor({&a, &b}, 100ms);
  // While held, a text does not even come back to its sender.
  EXPECT_EQ(a.count("text:Held:Ann:one(self)"), 0u);
  server->admin("voice release Held");
  // Injected after the release, so Zed's line comes last, and waiting for it is enough to know the
  // two held ones have arrived.
  server->admin("voice inject Held Zed \"hello there\"");
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.count("text:Held:Zed:hello there") == 1; }));
  // Picks Bob's texts for this channel in the order received, leaving out his joins and the other
  // rooms. His own text carries the "(self)" mark.
  std::vector<std::string> got;
  for (auto& e : b.events)
    if (e.rfind("text:Held:", 0) == 0) got.push_back(e);
  EXPECT_EQ(got, (std::vector<std::string>{"text:Held:Ann:one", "text:Held:Bob:two(self)", "text:Held:Zed:hello there"}));
}

TEST_F(VoiceFixture, TransmissionFollowsTargetMuteAndLogout) {
  // The process id keeps runs going on at the same time from sharing a folder.
  auto dir = std::filesystem::temp_directory_path() / ("zorvik-voice-tx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // 48000 * 5 makes 240000 samples, 5 s of a 440 Hz tone at 48 kHz with a peak of 8000, well
  // inside the int16_t range.
  std::vector<int16_t> tone(48000 * 5);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(2 * 3.14159265 * 440 * double(i) / 48000));
  ASSERT_TRUE(SaveWav((dir / "mic.wav").string(), tone));
  auto o = options();
  o.micWavPath = (dir / "mic.wav").string();
  // Only Ann is given the WAV microphone; Bob has none and serves as the listener.
  Device a(o, "aaaaaaaaaaaaaaa1"), b(options(), "bbbbbbbbbbbbbbb2");
  login(a, "Ann");
  login(b, "Bob");
  join(a, "R");
  join(b, "R");
  // Called directly because join() passes true for transmit. With false the channel is joined but
  // R stays the target, which the check of "tx" below confirms.
  ASSERT_TRUE(a.client.joinChannel("S", ChannelType::NonPositional, ChatCapability::TextAndAudio, false));
  join(b, "S");
  // Reads one of the server's counters for Ann's session. With no session the value is null and
  // get() throws, so this works only while she is logged in.
  auto frames = [&](const char* key) { return session(a.client.loginAccountName())[key].get<int64_t>(); };
  // Audio has to be flowing before the switch, or the later checks on dropped frames would pass
  // without testing anything.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return frames("framesRelayed") > 10; }));
  EXPECT_EQ(session(a.client.loginAccountName())["tx"], "R");

  // Switch the target to S: frames stop reaching R (B hears them through S only).
  a.client.activeChannels().find(ChannelId("S"))->beginSetAudioConnected(true, true, [&] { a.events.push_back("cb"); });
  // Waits for both ends: the callback on the client and the new target in the server's dump.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count("cb") == 1 && session(a.client.loginAccountName())["tx"] == "S"; }));
  // Taken as a baseline after the switch, so frames dropped earlier do not count.
  int64_t dropped = frames("framesDropped");
  pumpFor({&a, &b}, 200ms);
  EXPECT_LE(frames("framesDropped") - dropped, 1) << "at most the frame in flight is dropped";
  EXPECT_EQ(a.client.transmissionTarget(), std::optional<std::string>("S"));

  // Muting stops frames within 40 ms; unmuting resumes.
  a.client.audioInputDevices().muted = true;
  // Time passes before the counter is read, so frames already on their way are not held against
  // the mute.
  std::this_thread::sleep_for(40ms);
  pumpFor({&a, &b}, 20ms);
  int64_t in = frames("framesIn");
  pumpFor({&a, &b}, 300ms);
  // Equality over 300 ms means that muting sends no frames at all, not frames of silence.
  EXPECT_EQ(frames("framesIn"), in);
  EXPECT_EQ(session(a.client.loginAccountName())["inputMuted"], true);
  a.client.audioInputDevices().muted = false;
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return frames("framesIn") > in + 5; }));

  // Logout closes the capture: the WAV microphone stops advancing.
  a.client.logout();
  ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.loginState() == LoginState::LoggedOut; }));
  // The position is compared across a stretch of real time; a capture still open would have read
  // on through the file.
  uint64_t pos = a.client.micPosition();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(a.client.micPosition(), pos);
  // The other counters are the server's; this one shows that the audio got all the way to Bob's
  // decoder.
  EXPECT_GT(b.client.framesDecoded(), 10u);
  std::filesystem::remove_all(dir);
}

TEST_F(VoiceFixture, BadServerLineReadsAsALostConnection) {
  // The scripted reply is a valid welcome followed by a line whose channel is a number instead of
  // a name. The first is enough to log in, so the second meets an established session.
  linetest::FakeServer fake(R"({"t":"welcome","account":"Ann.00000001"})" "\n" R"({"t":"joined","channel":7})" "\n");
  auto o = options();
  o.server.port = fake.port;
  Device a(o, "aaaaaaaaaaaaaaa1");
  a.client.login("Ann");
  ASSERT_TRUE(pumpUntil({&a}, [&] { return a.count("loggedOut") == 1; }));
  // The full list is compared, so the bad line must give exactly one logout and no "added" event.
  EXPECT_EQ(a.events, (std::vector<std::string>{"loggedIn", "loggedOut"}));
  EXPECT_EQ(a.client.loginState(), LoginState::LoggedOut);
  EXPECT_TRUE(Logged("Voice connection lost: bad line from the server"));
}

TEST_F(VoiceFixture, RawBadChannelNameIsRefusedAndSessionStays) {
  // The client refuses bad names itself, so speak the protocol directly for the server's side.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server->port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Three messages, one JSON object per line, go out in a single send: a hello, a join with a bad
  // name and a join with a good one. The good join is last, so an answer to it shows that the
  // session outlived the refusal.
  std::string lines =
      R"({"t":"hello","appId":"zorvik-voice","clientId":"eeeeeeeeeeeeeee9","displayName":"Eve","version":"1"})" "\n"
      R"({"t":"join","channel":"My Room!","scope":"","type":"NonPositional","text":true,"audio":true,"tx":true})" "\n"
      R"({"t":"join","channel":"Ok.Room","scope":"","type":"NonPositional","text":true,"audio":false,"tx":false})" "\n";
  // MSG_NOSIGNAL makes a closed connection show up as a failed send instead of a SIGPIPE that
  // would end the test process.
  ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL), ssize_t(lines.size()));
  std::string got;
  auto end = std::chrono::steady_clock::now() + 2s;
  // TCP may split or merge the replies, so they are gathered in one string and the whole of it is
  // searched each time.
  while (got.find("\"joined\"") == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // The short poll keeps recv() from blocking, so the 2 s deadline is looked at again even when
    // the server stays silent.
    if (::poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero means the server closed the connection, a negative value an error; either way the
    // checks below report what had arrived.
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  EXPECT_NE(got.find(R"("reason":"BadChannelName")"), std::string::npos) << got;
  EXPECT_NE(got.find(R"("t":"joined")"), std::string::npos) << "the session stays: " << got;
  // Looked up while the socket is still open. The one session lists "Ok.Room" first, so the
  // refused name left no entry before it.
  ASSERT_EQ(dump()["sessions"].size(), 1u);
  EXPECT_EQ(dump()["sessions"][0]["channels"][0]["name"], "Ok.Room");
  ::close(fd);
}

}  // namespace
