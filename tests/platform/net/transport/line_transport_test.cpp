// The clients' line transport: connects that cannot succeed are reported, lines come whole and in order,
// and a peer that never answers a connect is reported by each client within its own timeout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "net/chat/ChatClient.h"
#include "net/transport/LineTransport.h"
#include "platform/net/realtime/Bots.h"

using namespace std::chrono_literals;
using lineio::LineTransport;

namespace {

// A loopback socket bound to a free port; `backlog` >= 0 also listens (never accepting).
struct Port {
  // The zero port in the address lets the system pick a free one, and getsockname reads back
  // which. With the default backlog the socket stays bound without listening: the port is taken,
  // yet connects to it are refused.
  explicit Port(int backlog = -1) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    if (backlog >= 0) ::listen(fd, backlog);
  }
  ~Port() { ::close(fd); }
  int fd = -1;
  uint16_t port = 0;
};

// Polls before asking done, so the condition sees the newest state. False means the limit passed
// first.
bool PollUntil(LineTransport& t, const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    t.Poll();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(LineTransport, ConnectsThatCannotSucceedAreReported) {
  Port bound;  // bound, not listening: refused
  const struct {
    const char* name;
    std::string host;
    uint16_t port;
  } rows[] = {
      {"nothing listens", "127.0.0.1", bound.port},
      {"name does not resolve", "no-such-host.invalid", 80},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LineTransport t;
    t.Connect(row.host, row.port);
    // Connect returns no result to check; the failure shows through polling.
    ASSERT_TRUE(PollUntil(t, [&] { return !t.live(); }));
    EXPECT_EQ(t.status(), LineTransport::Status::Closed);
    EXPECT_TRUE(t.failedToConnect());
    EXPECT_FALSE(t.error().empty());
    std::string line;
    EXPECT_FALSE(t.NextLine(line));
  }
}

TEST(LineTransport, LinesArriveWholeInOrderAndTheCloseComesAfterThem) {
  Port server(8);
  LineTransport t(LineTransport::Limits{64, 1 << 20});
  t.Connect("127.0.0.1", server.port);
  // accept blocks while t is not being polled, so the connection has to come about without Poll.
  const int peer = ::accept(server.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PollUntil(t, [&] { return t.open(); }));
  t.Send("hello");
  char buf[16] = {};
  // Five letters and the newline that Send adds.
  ASSERT_EQ(::recv(peer, buf, sizeof buf, 0), 6);
  EXPECT_EQ(std::string(buf, 6), "hello\n");

  // Split across writes, with a CRLF ending, then the peer closes.
  const std::string parts[] = {"one\ntw", "o\r\nthr", "ee\n"};
  // The cuts fall inside "two" and "three", and the \r belongs to the line ending, so the result
  // is one, two, three.
  for (const auto& p : parts) ::send(peer, p.data(), p.size(), 0);
  ::close(peer);
  std::vector<std::string> got;
  // Lines are drained before live is asked, since the last ones may come in with the close in one
  // Poll.
  ASSERT_TRUE(PollUntil(t, [&] {
    std::string line;
    while (t.NextLine(line)) got.push_back(line);
    return !t.live();
  }));
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
  // Connected and then closed is told apart from never connected.
  EXPECT_FALSE(t.failedToConnect());
  EXPECT_EQ(t.error(), "closed by the peer");
}

TEST(LineTransport, ALineOverTheLimitClosesIt) {
  Port server(8);
  // A line may hold 16 bytes here; the 40 sent below pass that before any newline comes.
  LineTransport t(LineTransport::Limits{16, 1 << 20});
  t.Connect("127.0.0.1", server.port);
  const int peer = ::accept(server.fd, nullptr, nullptr);
  ASSERT_TRUE(PollUntil(t, [&] { return t.open(); }));
  const std::string longLine(40, 'x');
  ::send(peer, longLine.data(), longLine.size(), 0);  // no newline yet: too long already
  std::string line;
  ASSERT_TRUE(PollUntil(t, [&] { return !t.NextLine(line) && !t.live(); }));
  EXPECT_TRUE(t.lineTooLong());
  ::close(peer);
}

// A listen queue that is already full drops further connects without an answer: the connect never
// completes, and only the client's own timeout can report it.
struct SilentPort {
  // The filler connection takes up the queue, as nothing accepts it, and has to stay open as long
  // as the silence is needed.
  SilentPort() : queue(0) {
    filler = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(queue.port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~SilentPort() { ::close(filler); }
  Port queue;
  int filler = -1;
};

TEST(LineTransport, EachClientReportsAConnectThatNeverCompletesWithinItsTimeout) {
  SilentPort silent;
  {
    // Some systems answer a full queue. The probe must still be connecting after 300 ms, or the
    // test is skipped, as the clients below would then not be waiting for their own time-outs.
    LineTransport probe;
    probe.Connect("127.0.0.1", silent.queue.port);
    PollUntil(probe, [&] { return !probe.live() || probe.open(); }, 300ms);
    if (probe.status() != LineTransport::Status::Connecting) GTEST_SKIP() << "this kernel answers a full listen queue";
  }

  rttest::Bot bot("A", silent.queue.port);
  bot.client->settings().clientTimeoutMs = 400;
  ASSERT_TRUE(bot.client->connectUsingSettings());
  EXPECT_TRUE(rttest::PumpUntil({&bot}, [&] { return !bot.rec.events.empty(); }, 3000ms)) << "realtime: nothing reported";
  // The whole list is compared, so an extra event or a second report fails too.
  EXPECT_EQ(bot.rec.events, std::vector<std::string>{"disconnected:ExceptionOnConnect"});

  struct Listener : chatnet::ChatListener {
    int disconnected = 0;
    void onDisconnected() override { ++disconnected; }
  } listener;
  // Settings() refers to a shared object, so the changes below would reach later chat clients;
  // this copy puts the old values back after the wait.
  const auto saved = chatnet::Settings();
  chatnet::Settings().port = silent.queue.port;
  chatnet::Settings().timeout = 400ms;
  auto chat = std::make_shared<chatnet::ChatClient>(&listener);
  ASSERT_TRUE(chat->connect("zorvik-chat", "1", "Ann_1"));
  const auto end = std::chrono::steady_clock::now() + 3000ms;
  while (listener.disconnected == 0 && std::chrono::steady_clock::now() < end) {
    chat->service();
    std::this_thread::sleep_for(1ms);
  }
  chatnet::Settings() = saved;
  EXPECT_EQ(listener.disconnected, 1) << "chat: nothing reported";
  EXPECT_EQ(chat->disconnectCause(), chatnet::ChatDisconnectCause::ExceptionOnConnect);
}

}  // namespace
