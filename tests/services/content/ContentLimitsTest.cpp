// What a hostile or broken client cannot do to the content service: hold it with slow or idle connections,
// reuse a connection after a refused request, or slip a body past it with two lengths.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ContentFixture.h"

namespace fs = std::filesystem;
using namespace contenttest;
using Clock = std::chrono::steady_clock;

namespace {

// A client socket that sends what it is told, when it is told.
class Socket {
 public:
  explicit Socket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // True once the server has closed its side (reads return 0 or an error) within `ms`.
  bool ClosedWithin(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// The listen queue length the kernel reports for a listening port (ss's Send-Q column).
int ListenBacklog(int port) {
  const std::string cmd = "ss -ltnH 'sport = :" + std::to_string(port) + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
  if (!pipe) return -1;
  char state[32] = {}, recvq[32] = {}, sendq[32] = {};
  if (std::fscanf(pipe.get(), "%31s %31s %31s", state, recvq, sendq) != 3) return -1;
  return std::atoi(sendq);
}

TEST(ContentLimits, SlowAndIdleClientsNeverStarveANormalRequest) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  // Each holds a connection with one byte of a request line and then nothing.
  std::vector<std::unique_ptr<Socket>> slow;
  for (int i = 0; i < 1000; ++i) {
    slow.push_back(std::make_unique<Socket>(s.port));
    ASSERT_TRUE(slow.back()->connected()) << i;
    slow.back()->Send("G");
  }
  const RawReply r = RawRequest(s.port, Get("/media/logo.png"), 3000);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, ReadFile(dir / "media/logo.png"));
  fs::remove_all(dir);
}

TEST(ContentLimits, ARequestMustArriveWholeWithinItsDeadline) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  // A byte every 200 ms never lets a per-read timeout expire; the request as a whole must.
  Socket drip(s.port);
  ASSERT_TRUE(drip.connected());
  const std::string request = Get("/media/logo.png");
  bool closed = false;
  for (size_t i = 0; i < request.size() - 4 && !closed; ++i) {
    drip.Send(request.substr(i, 1));
    closed = drip.ClosedWithin(200);
  }
  EXPECT_TRUE(closed) << "a request dripped over " << (request.size() - 4) * 0.2 << " s was still being read";
  fs::remove_all(dir);
}

TEST(ContentLimits, RefusedRequestClosesItsConnection) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  const std::string next = "GET /media/logo.png HTTP/1.1\r\nHost: x\r\n\r\n";
  const struct {
    const char* name;
    std::string first;
    int status;
  } rows[] = {
      {"malformed request line", "GARBAGE\r\nHost: x\r\n\r\n", 400},
      {"request line too long", "GET /media/" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
      {"malformed header", "GET /media/logo.png HTTP/1.1\r\nHost x\r\n\r\n", 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RawReply r = RawRequest(s.port, row.first + next);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.Header("Connection"), "close");
    // Only the refusal comes back: the request behind it is never read.
    EXPECT_EQ(r.body.find("HTTP/1.1"), std::string::npos) << r.body.substr(0, 200);
    EXPECT_EQ(r.contentLength, static_cast<long long>(r.body.size()));
  }
  fs::remove_all(dir);
}

TEST(ContentLimits, TwoDifferentContentLengthsAreRefused) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  const std::string body = "{\"a\":1}";
  const std::string request =
      "POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\n"
      "Content-Length: " + std::to_string(body.size()) + "\r\nContent-Length: 3\r\n\r\n" + body;
  const RawReply r = RawRequest(s.port, request);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body.rfind("ERROR ", 0), 0u) << r.body;
  EXPECT_TRUE(s.service->Reports().empty());
  fs::remove_all(dir);
}

TEST(ContentLimits, ListenQueueHoldsABurstOfConnections) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  const int backlog = ListenBacklog(s.port);
  if (backlog < 0) GTEST_SKIP() << "ss is not installed";
  EXPECT_GE(backlog, 512);
  fs::remove_all(dir);
}

}  // namespace
