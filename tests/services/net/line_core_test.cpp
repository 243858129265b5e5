// The line core under many slow readers at once: the process-wide output cap closes them, the memory held
// for peers stays bounded, and a reader that keeps up gets every line in order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "services/net/LineConnection.h"
#include "services/net/LineService.h"

namespace {

// A connected client socket with a small receive buffer, so the kernel soaks up little for it.
int ConnectSmall(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(LineCore, ProcessOutputCapBoundsManySlowReaders) {
  auto& budget = services::OutputBudget::Process();
  const size_t oldCap = budget.cap();
  constexpr size_t kCap = 4u << 20;
  constexpr int kSlow = 40;
  constexpr int kRounds = 3000;
  const std::string payload(16 * 1024 - 1, 'x');
  budget.SetCap(kCap);
  budget.ResetPeak();

  services::LoopThread loop;
  services::LineListener listener(loop.io());
  std::vector<std::shared_ptr<services::LineConnection>> conns;
  std::map<services::LineConnection*, std::string> reasons;
  services::LineConnection::Limits limits;
  limits.maxQueued = 1u << 30;  // only the process cap may act here
  listener.listen("test", "127.0.0.1", 0, limits, [&](std::shared_ptr<services::LineConnection> c) {
    auto* raw = c.get();
    c->start([](std::string_view) {}, [&reasons, raw](const std::string& why) { reasons[raw] = why; });
    conns.push_back(std::move(c));
  });
  loop.start();

  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) slow.push_back(ConnectSmall(listener.port()));
  const int fast = ConnectSmall(listener.port());
  std::atomic<size_t> fastLines{0};
  ASSERT_GE(fast, 0);
  // The fast reader reads everything and counts whole lines.
  std::atomic<bool> stopReading{false};
  auto reader = std::async(std::launch::async, [&] {
    size_t lines = 0;
    bool inOrder = true;
    std::string partial;
    char buf[65536];
    while (!stopReading && lines < size_t(kRounds)) {
      pollfd p{fast, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fast, buf, sizeof buf, 0);
      if (n <= 0) break;
      partial.append(buf, size_t(n));
      size_t nl;
      while ((nl = partial.find('\n')) != std::string::npos) {
        inOrder = inOrder && partial.compare(0, 6, std::to_string(100000 + lines)) == 0;
        fastLines = ++lines;
        partial.erase(0, nl + 1);
      }
    }
    return std::make_pair(lines, inOrder);
  });
  for (int i = 0; i < 200; ++i) {
    size_t n = 0;
    loop.run([&] { n = conns.size(); });
    if (n == size_t(kSlow) + 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // One line to every peer per loop turn, paced so the fast reader (the last one accepted) is never more
  // than a few lines behind: it keeps up, the others do not read at all.
  std::promise<void> done;
  std::function<void(int)> round = [&](int r) {
    if (fastLines + 4 < size_t(r) && !stopReading) {
      boost::asio::post(loop.io(), [&round, r] { round(r); });
      return;
    }
    auto line = std::make_shared<const std::string>(std::to_string(100000 + r) + payload + "\n");
    for (auto& c : conns) c->send(line);
    if (r + 1 < kRounds) {
      boost::asio::post(loop.io(), [&round, r] { round(r + 1); });
    } else {
      done.set_value();
    }
  };
  loop.run([&] { round(0); });
  done.get_future().wait();
  const auto [lines, inOrder] = reader.get();

  size_t closedSlow = 0;
  std::string fastReason = "open";
  loop.run([&] {
    for (size_t i = 0; i + 1 < conns.size(); ++i) {
      if (reasons[conns[i].get()] == "slow reader (process output over limit)") ++closedSlow;
    }
    if (auto it = reasons.find(conns.back().get()); it != reasons.end()) fastReason = it->second;
  });
  EXPECT_EQ(closedSlow, size_t(kSlow));
  EXPECT_EQ(fastReason, "open");
  EXPECT_EQ(lines, size_t(kRounds));
  EXPECT_TRUE(inOrder);
  // Unbounded, the slow readers alone would hold kSlow x kRounds x 16 KiB (about 1.9 GB).
  EXPECT_LE(budget.peak(), kCap + (kSlow + 1) * (services::OutputBudget::kFairShare + payload.size() + 8));

  stopReading = true;
  loop.run([&] {
    for (auto& c : conns) c->close("test over");
    listener.close();
  });
  loop.stop();
  for (int fd : slow) ::close(fd);
  ::close(fast);
  EXPECT_EQ(budget.queued(), 0u);
  budget.SetCap(oldCap);
}

}  // namespace
