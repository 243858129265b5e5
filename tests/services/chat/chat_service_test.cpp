// Chat service and client against each other on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "services/chat/ChatServer.h"
#include "services/chat/FakeLineServer.h"
#include "net/chat/ChatClient.h"

using namespace std::chrono_literals;
using nlohmann::json;
using chatnet::ChatClient;
using chatnet::ChatState;

namespace {

// Turns the callbacks into text in one list, so a test can compare their order as well as their
// number. Messages are also kept by themselves, flattened across batches, while batchSizes
// remembers how they were grouped.
struct Recorder : chatnet::ChatListener {
  std::vector<std::string> events;
  std::vector<std::pair<std::string, std::string>> lines;  // (sender, msg) in delivery order
  std::vector<size_t> batchSizes;
  int connected = 0, disconnected = 0;
  void onChatStateChange(ChatState s) override { events.push_back(std::string("state:") + chatnet::ToString(s)); }
  void onConnected() override { ++connected; events.push_back("connected"); }
  void onDisconnected() override { ++disconnected; events.push_back("disconnected"); }
  void onGetMessages(const std::string& ch, const std::vector<std::string>& s, const std::vector<std::string>& m) override {
    events.push_back("msgs:" + ch);
    batchSizes.push_back(m.size());
    // The two lists run in parallel: s[i] is the sender of m[i].
    for (size_t i = 0; i < m.size(); ++i) lines.emplace_back(s[i], m[i]);
  }
  void onSubscribed(const std::vector<std::string>& c, const std::vector<bool>& r) override {
    std::string e = "subscribed:";
    // One answer makes one event, however many channels it covers: a granted and b refused gives
    // "subscribed:a=1;b=0;".
    for (size_t i = 0; i < c.size(); ++i) e += c[i] + (r[i] ? "=1;" : "=0;");
    events.push_back(e);
  }
  void onUserSubscribed(const std::string& ch, const std::string& u) override { events.push_back("joined:" + ch + ":" + u); }
  void onStatusUpdate(const std::string& u, int s, bool, const std::string&) override {
    events.push_back("status:" + u + ":" + std::to_string(s));
  }
  // Compares whole events, so a search for part of one finds nothing.
  size_t count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }
  // True only when the channel was answered by itself; an answer that covers two channels is a
  // different string.
  bool rec_subscribed(const std::string& ch) const { return count("subscribed:" + ch + "=1;") > 0; }
};

// rec is declared before client and so is destroyed after it, which keeps the listener alive as
// long as this owner holds the client that points to it.
struct Peer {
  Recorder rec;
  std::shared_ptr<ChatClient> client = std::make_shared<ChatClient>(&rec);
};

// Runs a real server for the test and drives the clients by hand: they are pumped from the test's
// own thread through pumpUntil. What the server holds is looked up through its admin commands, not
// through the clients.
class ChatFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    services::ChatServerOptions o;
    o.idleTimeout = 1500ms;
    // The hook may be called from another thread than the test's, so serverLog is touched under
    // logMutex, here and where a test reads it.
    o.log = [this](const std::string& s) {
      std::lock_guard l(logMutex);
      serverLog.push_back(s);
    };
    server = std::make_unique<services::ChatServer>(o);
    server->Start();
    // These settings are shared by the clients of the whole process, so they are pointed at this
    // test's server before a client connects. The ping interval of 200 ms lies well below both the
    // client's timeout of 1000 ms and the server's idle limit of 1500 ms.
    auto& cfg = chatnet::Settings();
    cfg.host = "127.0.0.1";
    cfg.port = server->port();
    cfg.timeout = 1000ms;
    cfg.pingInterval = 200ms;
  }
  // The log hook uses logMutex and serverLog, which are destroyed before server is, so the server
  // is stopped while both still exist.
  void TearDown() override { server->Stop(); }

  // Pumps the given clients until pred holds or the time runs out.
  template <class Pred>
  bool pumpUntil(std::vector<Peer*> peers, Pred pred, std::chrono::milliseconds limit = 3000ms) {
    // The predicate is tested after each round of service calls, so it sees what that round
    // delivered. With an empty peer list this is a plain poll, which suits conditions on the
    // server's side.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (auto* p : peers) p->client->service();
      if (pred()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // The predicate never holds, so the whole time is used. Tests call this to give an unwanted
  // extra event the chance to show up.
  void pumpFor(std::vector<Peer*> peers, std::chrono::milliseconds d) { pumpUntil(peers, [] { return false; }, d); }

  void connect(Peer& p, const std::string& user) {
    ASSERT_TRUE(p.client->connect("zorvik-chat", "1", user));
    // A true result from connect means just that the attempt has begun; canChat turns true later,
    // while the client is pumped.
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.client->canChat(); })) << user;
  }
  void subscribe(Peer& p, const std::string& ch) {
    ASSERT_TRUE(p.client->subscribe({ch}));
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.rec.count("subscribed:" + ch + "=1;") > 0; }));
  }
  json dump() { return json::parse(server->admin("chat dump")); }
  std::vector<std::string> subsOf(const std::string& user) {
    json d = dump();
    for (auto& s : d["sessions"])
      if (s["userId"] == user) return s["channels"].get<std::vector<std::string>>();
    // A marker instead of an empty list, so that a user without a session differs from one who has
    // joined no channel.
    return {"<no session>"};
  }
  size_t sessionCount(const std::string& user) {
    size_t n = 0;
    json d = dump();
    // The comparison adds 1 or 0, so two sessions under one user id would give 2.
    for (auto& s : d["sessions"]) n += s["userId"] == user;
    return n;
  }

  std::unique_ptr<services::ChatServer> server;
  std::mutex logMutex;
  std::vector<std::string> serverLog;
};

const std::string kRoom = "Kesto_demo_Alpha";
using Lines = std::vector<std::pair<std::string, std::string>>;

TEST_F(ChatFixture, FanOutEchoesToPublisherInOneOrderAndResubscribeIsIdempotent) {
  Peer a, b, c, d;
  connect(a, "Ann_1");
  connect(b, "Bob_2");
  connect(c, "Cy_3");
  connect(d, "Dee_4");
  subscribe(a, kRoom);
  subscribe(b, kRoom);
  subscribe(c, kRoom);
  subscribe(d, "Kesto_DEMOSpring");
  // Both must have seen the first join before the repeats below, so that a count still at 1 in the
  // end shows the repeats were not announced.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.rec.count("joined:" + kRoom + ":Cy_3") == 1 && b.rec.count("joined:" + kRoom + ":Cy_3") == 1; }));

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.client->subscribe({kRoom}));
  ASSERT_TRUE(a.client->publishMessage(kRoom, "m1"));
  // The publisher waits for its own echo before the next message goes out. Ann and Bob use
  // separate connections, so without these waits the server could receive m1, n1 and m2 in another
  // order.
  ASSERT_TRUE(pumpUntil({&a}, [&] { return a.rec.lines.size() == 1; }));
  ASSERT_TRUE(b.client->publishMessage(kRoom, "n1"));
  // Two lines, since Bob also receives Ann's m1.
  ASSERT_TRUE(pumpUntil({&b}, [&] { return b.rec.lines.size() == 2; }));
  ASSERT_TRUE(a.client->publishMessage(kRoom, "m2"));
  ASSERT_TRUE(pumpUntil({&a, &b, &c, &d}, [&] { return a.rec.lines.size() == 3 && b.rec.lines.size() == 3 && c.rec.lines.size() == 3; }));
  // Leaves time for a duplicate or a stray message to arrive before the exact comparisons.
  pumpFor({&a, &b, &c, &d}, 100ms);

  const Lines expected{{"Ann_1", "m1"}, {"Bob_2", "n1"}, {"Ann_1", "m2"}};
  EXPECT_EQ(a.rec.lines, expected);
  EXPECT_EQ(b.rec.lines, expected);
  EXPECT_EQ(c.rec.lines, expected);
  EXPECT_TRUE(d.rec.lines.empty());
  EXPECT_EQ(a.rec.count("joined:" + kRoom + ":Cy_3"), 1u);
  EXPECT_EQ(b.rec.count("joined:" + kRoom + ":Cy_3"), 1u);
  // The server's list and the client's own list are both checked: four subscribes must leave one
  // entry in each.
  EXPECT_EQ(subsOf("Cy_3"), std::vector<std::string>{kRoom});
  EXPECT_EQ(c.client->subscribedChannels(), std::vector<std::string>{kRoom});
  // Not subscribed: refused on the client, nothing sent.
  EXPECT_FALSE(d.client->publishMessage(kRoom, "sneak"));
}

TEST_F(ChatFixture, HeldMessagesArriveAsOneBatch) {
  Peer ann, bob;
  connect(ann, "Ann_8f3c");
  connect(bob, "Bob_77aa");
  subscribe(ann, kRoom);
  subscribe(bob, kRoom);
  ASSERT_EQ(json::parse(server->admin("chat hold " + kRoom))["ok"], true);
  ASSERT_TRUE(ann.client->publishMessage(kRoom, "hi"));
  // Waiting for a held count of 1 before Bob publishes fixes the order inside the batch. Index 0
  // is enough because this test uses a single channel.
  ASSERT_TRUE(pumpUntil({&ann, &bob}, [&] { return dump()["channels"][0]["held"] == 1; }));
  ASSERT_TRUE(bob.client->publishMessage(kRoom, "yo"));
  ASSERT_TRUE(pumpUntil({&ann, &bob}, [&] { return dump()["channels"][0]["held"] == 2; }));
  pumpFor({&ann, &bob}, 50ms);
  EXPECT_TRUE(ann.rec.lines.empty()) << "held messages go to nobody, the publisher included";
  server->admin("chat release " + kRoom);
  ASSERT_TRUE(pumpUntil({&ann, &bob}, [&] { return ann.rec.lines.size() == 2 && bob.rec.lines.size() == 2; }));
  const Lines expected{{"Ann_8f3c", "hi"}, {"Bob_77aa", "yo"}};
  for (Peer* p : {&ann, &bob}) {
    // One batch of two, not two batches of one: the release has to deliver the held messages
    // together.
    EXPECT_EQ(p->rec.batchSizes, std::vector<size_t>{2});
    EXPECT_EQ(p->rec.lines, expected);
  }
  // The status hook reaches only the addressed session.
  server->admin("chat status Ann_8f3c Bob_77aa 2 Connected");
  ASSERT_TRUE(pumpUntil({&ann, &bob}, [&] { return ann.rec.count("status:Bob_77aa:2") == 1; }));
  EXPECT_EQ(bob.rec.count("status:Bob_77aa:2"), 0u);
}

// Walks through the ways a session can fail to start or come to an end. Each block has its own
// peers, whose clients are dropped at the closing brace, so a later block can use the same user id
// again.
TEST_F(ChatFixture, SessionTable) {
  // Refused at once: no app id, bad user id.
  {
    Peer p;
    EXPECT_FALSE(p.client->connect("", "1", "Ann_1"));
    EXPECT_FALSE(p.client->connect("zorvik-chat", "1", ""));
    EXPECT_FALSE(p.client->connect("zorvik-chat", "1", std::string("A\nB")));
    EXPECT_FALSE(p.client->connect("zorvik-chat", "1", std::string(129, 'x')));
    // A connect refused on the spot must leave the state as it was and start nothing.
    EXPECT_EQ(p.client->state(), ChatState::Uninitialized);
  }
  // Wrong app id: one disconnect, no connected.
  {
    Peer p;
    // The client cannot know that the app id is wrong, so connect succeeds and the refusal arrives
    // from the server during pumping.
    ASSERT_TRUE(p.client->connect("other-app", "1", "Ann_1"));
    // Until the session is established, subscribe and setOnlineStatus are refused rather than
    // queued.
    EXPECT_FALSE(p.client->subscribe({kRoom}));
    EXPECT_FALSE(p.client->setOnlineStatus(2, "Connected"));
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.rec.disconnected > 0; }));
    pumpFor({&p}, 100ms);
    // The exact list shows both that "connected" was never reported and that the disconnect came
    // once.
    EXPECT_EQ(p.rec.events, (std::vector<std::string>{"state:Connecting", "state:Authenticating", "state:Disconnected", "disconnected"}));
    EXPECT_EQ(p.client->disconnectCause(), chatnet::ChatDisconnectCause::InvalidAuthentication);
  }
  // Nobody listening: ExceptionOnConnect.
  {
    auto saved = chatnet::Settings().port;
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The address was bound with port 0, so the system chose a free port; getsockname tells which.
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    chatnet::Settings().port = ntohs(a.sin_port);  // bound but not listening: refused
    Peer p;
    ASSERT_TRUE(p.client->connect("zorvik-chat", "1", "Ann_1"));
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.rec.disconnected > 0; }));
    EXPECT_EQ(p.client->disconnectCause(), chatnet::ChatDisconnectCause::ExceptionOnConnect);
    EXPECT_EQ(p.rec.connected, 0);
    ::close(s);
    // The blocks below need the real server's port again.
    chatnet::Settings().port = saved;
  }
  // Two connects with one user id in one frame: one session survives; the older is told.
  {
    Peer first, second;
    ASSERT_TRUE(first.client->connect("zorvik-chat", "1", "Ann_1"));
    first.client->service();
    ASSERT_TRUE(second.client->connect("zorvik-chat", "1", "Ann_1"));
    // Both halves are awaited, since the new session becoming usable and the old client learning
    // of its loss may come in either order.
    ASSERT_TRUE(pumpUntil({&first, &second}, [&] { return second.client->canChat() && first.rec.disconnected == 1; }));
    EXPECT_EQ(first.client->disconnectCause(), chatnet::ChatDisconnectCause::SessionReplaced);
    EXPECT_EQ(sessionCount("Ann_1"), 1u);
    // Dropping a client closes silently; its session goes away.
    second.client.reset();
    // No peer is pumped here: the server has to notice the closed connection by itself.
    ASSERT_TRUE(pumpUntil({}, [&] { return sessionCount("Ann_1") == 0; }));
    // The recorder outlives its client, so it can still show that dropping a client calls no
    // onDisconnected.
    EXPECT_EQ(second.rec.disconnected, 0);
  }
  // Graceful disconnect: exactly one onDisconnected, after Disconnecting.
  {
    Peer p;
    connect(p, "Bob_2");
    EXPECT_FALSE(p.client->connect("zorvik-chat", "1", "Bob_2")) << "live connection untouched";
    subscribe(p, kRoom);
    EXPECT_FALSE(p.client->publishMessage("elsewhere", "x"));
    // A message of 4097 characters is refused by the client itself, as is the one to a channel
    // that was not joined.
    EXPECT_FALSE(p.client->publishMessage(kRoom, std::string(4097, 'x')));
    p.client->unsubscribe({kRoom});
    p.client->disconnect();
    // disconnect only begins the closing; the last state and the callback follow when the client
    // is pumped.
    EXPECT_EQ(p.client->state(), ChatState::Disconnecting);
    pumpFor({&p}, 500ms);
    EXPECT_EQ(p.rec.disconnected, 1);
    EXPECT_EQ(p.client->disconnectCause(), chatnet::ChatDisconnectCause::DisconnectByClientLogic);
    auto n = p.rec.events.size();
    // Just the last three events are compared, because connecting and subscribing have already
    // recorded others before them.
    EXPECT_EQ(std::vector<std::string>(p.rec.events.end() - 3, p.rec.events.end()),
              (std::vector<std::string>{"state:Disconnecting", "state:Disconnected", "disconnected"}))
        << n;
    EXPECT_EQ(sessionCount("Bob_2"), 0u);
  }
}

TEST_F(ChatFixture, LossAndReconnect) {
  Peer watcher;
  connect(watcher, "Wat_9");
  subscribe(watcher, kRoom);
  // Kill: Exception, then a new client with the same id works again, three times over.
  for (int round = 0; round < 3; ++round) {
    // The lost client lives until the end of the round, so the check there can show that it gets
    // no second disconnect while its successor is at work.
    Peer p;
    connect(p, "Ann_1");
    subscribe(p, kRoom);
    ASSERT_EQ(json::parse(server->admin("chat kill Ann_1"))["ok"], true);
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.rec.disconnected == 1; }));
    EXPECT_EQ(p.client->disconnectCause(), chatnet::ChatDisconnectCause::Exception);
    Peer again;
    connect(again, "Ann_1");
    subscribe(again, kRoom);
    std::string text = "back " + std::to_string(round);
    // The watcher speaks from a session of its own, so the text reaching the new client proves
    // that the server put that client back in the room.
    ASSERT_TRUE(watcher.client->publishMessage(kRoom, text));
    ASSERT_TRUE(pumpUntil({&again, &watcher}, [&] { return !again.rec.lines.empty(); }));
    EXPECT_EQ(again.rec.lines.back().second, text);
    EXPECT_EQ(p.rec.disconnected, 1);
  }
  // Silence: the client reports ServerTimeout after its timeout (1 s here).
  {
    Peer p;
    connect(p, "Bob_2");
    server->admin("chat drop Bob_2");
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.rec.disconnected == 1; }, 3000ms));
    // The bound lies 100 ms under the timeout of 1000 ms, since the last line from the server may
    // have come shortly before t0.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 900ms);
    EXPECT_EQ(p.client->disconnectCause(), chatnet::ChatDisconnectCause::ServerTimeout);
  }
  // Refusal: each attempt fails once; after it ends a connect succeeds.
  server->admin("chat refuse 0.6");
  {
    Peer p;
    ASSERT_TRUE(p.client->connect("zorvik-chat", "1", "Cy_3"));
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.rec.disconnected == 1; }));
    EXPECT_EQ(p.client->disconnectCause(), chatnet::ChatDisconnectCause::ExceptionOnConnect);
    EXPECT_EQ(p.rec.connected, 0);
    EXPECT_TRUE(watcher.client->canChat()) << "live sessions untouched";
    // 700 ms outlasts the 0.6 s of refusal. The same client object then connects again, so a
    // failed attempt must not use it up.
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(p.client->connect("zorvik-chat", "1", "Cy_3"));
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.client->canChat(); }));
  }
}

// The game's own call orders: subscribe and status inside onConnected, status inside onDisconnected,
// and the owner dropping its client from inside a callback.
TEST_F(ChatFixture, CallbacksMayCallTheirClient) {
  // Acts as the owner of the client it listens to, so its callbacks call back into the client that
  // is delivering them. Each override records the event first and then makes its call.
  struct Manager : Recorder {
    std::shared_ptr<ChatClient> client;
    // statusAfterLoss starts as true and the other two as false, so each expected result can come
    // only from a callback that really ran.
    bool subscribedInside = false, statusInside = false, statusAfterLoss = true;
    void onConnected() override {
      Recorder::onConnected();
      subscribedInside = client->subscribe({kRoom});
      statusInside = client->setOnlineStatus(2, "Connected");
    }
    void onDisconnected() override {
      Recorder::onDisconnected();
      statusAfterLoss = client->setOnlineStatus(0, "Disconnected");
    }
    void onGetMessages(const std::string& ch, const std::vector<std::string>& s, const std::vector<std::string>& m) override {
      Recorder::onGetMessages(ch, s, m);
      // This releases the manager's reference in the middle of a service call, so the client has
      // to keep itself alive until that call returns and must deliver nothing more.
      client.reset();  // the owner replaces its client while the pump is delivering
    }
  } mgr;
  mgr.client = std::make_shared<ChatClient>(&mgr);
  ASSERT_TRUE(mgr.client->connect("zorvik-chat", "1", "Ann_1"));
  // A plain pointer, because a second shared_ptr would keep the client alive past the reset in
  // onGetMessages.
  auto* raw = mgr.client.get();
  ASSERT_TRUE(pumpUntil({}, [&] {
    raw->service();
    return mgr.rec_subscribed(kRoom);
  }));
  EXPECT_TRUE(mgr.subscribedInside);
  EXPECT_TRUE(mgr.statusInside);
  EXPECT_EQ(dump()["sessions"][0]["status"]["code"], 2);
  EXPECT_EQ(subsOf("Ann_1"), std::vector<std::string>{kRoom});

  Peer bob;
  connect(bob, "Bob_2");
  subscribe(bob, kRoom);
  server->admin("chat hold " + kRoom);
  ASSERT_TRUE(bob.client->publishMessage(kRoom, "one"));
  ASSERT_TRUE(bob.client->publishMessage(kRoom, "two"));
  // Both messages must be held before the release, or they could arrive as two batches and the
  // client would be gone after the first.
  ASSERT_TRUE(pumpUntil({&bob}, [&] { return dump()["channels"][0]["held"] == 2; }));
  server->admin("chat release " + kRoom);
  // The manager's client is not pumped between the release and the single service call below, so
  // the batch and the later join notice both wait for that call.
  Peer cy;
  connect(cy, "Cy_3");
  subscribe(cy, kRoom);  // a join notice queued behind the batch
  // Gives the server time to send both, so that the missing notice is due to the reset and not to
  // a late arrival.
  std::this_thread::sleep_for(100ms);
  mgr.client->service();
  EXPECT_FALSE(mgr.client);
  EXPECT_EQ(mgr.batchSizes, std::vector<size_t>{2});
  EXPECT_EQ(mgr.count("joined:" + kRoom + ":Cy_3"), 0u) << "nothing is delivered after the client was released";
  ASSERT_TRUE(pumpUntil({}, [&] { return sessionCount("Ann_1") == 0; }));

  // setOnlineStatus inside onDisconnected is refused.
  Manager again;
  again.client = std::make_shared<ChatClient>(&again);
  ASSERT_TRUE(again.client->connect("zorvik-chat", "1", "Ann_1"));
  auto keep = again.client;
  ASSERT_TRUE(pumpUntil({}, [&] {
    keep->service();
    return keep->canChat();
  }));
  server->admin("chat kick Ann_1");
  ASSERT_TRUE(pumpUntil({}, [&] {
    keep->service();
    return again.disconnected == 1;
  }));
  EXPECT_FALSE(again.statusAfterLoss);
  // A kick is reported as the server's decision, while the kill in LossAndReconnect shows up as
  // Exception.
  EXPECT_EQ(keep->disconnectCause(), chatnet::ChatDisconnectCause::DisconnectByServerLogic);
}

// A raw socket speaking the wire protocol directly.
struct Raw {
  int fd = -1;
  explicit Raw(uint16_t port, int rcvbuf = 0) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because the receive buffer's size affects the window that TCP negotiates
    // there. With 0 the system's default stays.
    if (rcvbuf) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "raw connect";
  }
  ~Raw() { ::close(fd); }
  void send(const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      // send may take just part of the data, so the loop goes on from the offset. MSG_NOSIGNAL
      // turns a write to a closed connection into an error instead of a SIGPIPE, and the loop then
      // ends quietly, since bad input is meant to get the connection closed.
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }
  // Reads until EOF (true) or the time runs out (false); keeps what was read.
  bool closedWithin(std::chrono::milliseconds limit, std::string* got = nullptr) {
    auto end = std::chrono::steady_clock::now() + limit;
    char buf[65536];
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      // Polling in slices of 20 ms lets the loop look at its deadline even when nothing arrives.
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // An error counts as closed too: a server that closes with unread input may cause a reset
      // instead of a clean end.
      if (n <= 0) return true;
      if (got) got->append(buf, static_cast<size_t>(n));
    }
    return false;
  }
};

TEST_F(ChatFixture, BadInputClosesOnlyThatConnection) {
  Peer a, b;
  connect(a, "Ann_1");
  connect(b, "Bob_2");
  subscribe(a, kRoom);
  subscribe(b, kRoom);
  // Sent before the bad input, so the final comparison shows that the room's members and order
  // came through it.
  ASSERT_TRUE(a.client->publishMessage(kRoom, "before"));

  // Rows that begin with this line test an established session; the others fail on the very first
  // line.
  const std::string hello = R"({"t":"hello","appId":"zorvik-chat","appVersion":"1","userId":"Raw_0"})"
                            "\n";
  struct Row {
    const char* name;
    std::string lines;
    bool closes;
  };
  const std::vector<Row> rows = {
      {"malformed json", "{\"t\":\"hello\",\n", true},
      {"line over 1 MiB", std::string("{\"t\":\"ping\",\"x\":\"") + std::string(1 << 20, 'a') + "\"}\n", true},
      {"unknown type", hello + R"({"t":"explode"})" "\n", true},
      {"pub before hello", std::string(R"({"t":"pub","channel":"Kesto_demo_Alpha","msg":"x"})") + "\n", true},
      {"wrong-typed field", hello + R"({"t":"sub","channels":"Kesto_demo_Alpha"})" "\n", true},
      {"invalid utf-8", hello + "{\"t\":\"pub\",\"channel\":\"Kesto_demo_Alpha\",\"msg\":\"\xff\xfe\"}\n", true},
      {"not an object", "[1,2]\n", true},
  };
  for (const auto& row : rows) {
    // A fresh connection for each row, closed at the end of the round, so one row's bad input
    // cannot affect the next.
    Raw r(server->port());
    r.send(row.lines);
    EXPECT_EQ(r.closedWithin(2000ms), row.closes) << row.name;
  }
  // Bad channel names are refused by name; the session stays.
  {
    Raw r(server->port());
    // An empty name, one of 257 characters and a good one: the answer lists a result for each by
    // position, hence false, false, true. Here closedWithin has to return false, meaning that the
    // connection is still open after 300 ms.
    r.send(hello + R"({"t":"sub","channels":["", ")" + std::string(257, 'c') + R"(", "Kesto_demo_Alpha"]})" "\n");
    std::string got;
    EXPECT_FALSE(r.closedWithin(300ms, &got));
    EXPECT_NE(got.find(R"("results":[false,false,true])"), std::string::npos) << got;
  }
  EXPECT_TRUE(b.client->canChat());
  ASSERT_TRUE(b.client->publishMessage(kRoom, "after"));
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.rec.lines.size() == 2 && b.rec.lines.size() == 2; }));
  EXPECT_EQ(a.rec.lines, (Lines{{"Ann_1", "before"}, {"Bob_2", "after"}}));
  EXPECT_EQ(b.rec.lines, a.rec.lines);
  EXPECT_TRUE(a.client->canChat());
  // The server is still running and may log at this moment.
  std::lock_guard l(logMutex);
  // Looks for the entry left by the row with the overlong line; rfind at position 0 is a test for
  // the start of the string.
  bool logged = std::any_of(serverLog.begin(), serverLog.end(),
                            [](const std::string& s) { return s.rfind("chat: closing ", 0) == 0 && s.find("line too long") != std::string::npos; });
  EXPECT_TRUE(logged);
}

TEST_F(ChatFixture, BadServerLinesCloseTheClient) {
  // A valid welcome comes first, so the client is connected when the bad line reaches it.
  const std::string welcome = R"({"t":"welcome","userId":"Ann_1"})" "\n";
  // The last row has no newline: the client must give up on a line that grows past the limit, not
  // wait for its end.
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"malformed", welcome + "{oops\n"},
      {"unknown type", welcome + R"({"t":"surprise"})" "\n"},
      {"wrong-typed field", welcome + R"({"t":"msgs","channel":"c","senders":"Ann_1","msgs":["x"]})" "\n"},
      {"mismatched lists", welcome + R"({"t":"msgs","channel":"c","senders":["Ann_1"],"msgs":[]})" "\n"},
      {"line over 1 MiB", welcome + std::string((1 << 20) + 10, 'x')},
  };
  for (const auto& [name, reply] : rows) {
    // Declared before the peer, so the client is destroyed first. Its closed connection ends the
    // fake server's poll, and the join in the destructor need not wait out the 2 seconds.
    linetest::FakeServer fake(reply);
    chatnet::Settings().port = fake.port;
    Peer p;
    ASSERT_TRUE(p.client->connect("zorvik-chat", "1", "Ann_1"));
    ASSERT_TRUE(pumpUntil({&p}, [&] { return p.rec.disconnected == 1; })) << name;
    EXPECT_EQ(p.client->disconnectCause(), chatnet::ChatDisconnectCause::Exception) << name;
    // One connect shows that the welcome was accepted and the line after it caused the loss.
    EXPECT_EQ(p.rec.connected, 1) << name;
  }
}

TEST_F(ChatFixture, SlowReaderIsDroppedAndOthersKeepGoing) {
  Peer a;
  connect(a, "Ann_1");
  subscribe(a, kRoom);
  // A small receive buffer fills quickly, so unread data backs up on the server's side sooner.
  Raw slow(server->port(), 4096);
  slow.send(R"({"t":"hello","appId":"zorvik-chat","appVersion":"1","userId":"Slow_1"})" "\n"
            R"({"t":"sub","channels":["Kesto_demo_Alpha"]})" "\n");
  // Injecting waits until the slow session has joined, as before that the messages would not be
  // sent to it.
  ASSERT_TRUE(pumpUntil({&a}, [&] { return a.rec.count("joined:" + kRoom + ":Slow_1") == 1; }));
  const std::string big(4000, 'z');
  bool gone = false;
  // At most 8000 messages of 4000 characters, about 32 MB, which the server must not keep queueing
  // for one reader.
  for (int i = 0; i < 8000 && !gone; ++i) {
    server->admin("chat inject " + kRoom + " Bot_0 " + big);
    // Every 50th round, after about 200 kB, Ann is pumped so that she does not become a slow
    // reader herself, and the slow session is looked up.
    if (i % 50 == 0) {
      a.client->service();
      gone = subsOf("Slow_1") == std::vector<std::string>{"<no session>"};
    }
  }
  EXPECT_TRUE(gone) << "a reader that never reads must be dropped";
  EXPECT_TRUE(a.client->canChat());
}

}  // namespace
