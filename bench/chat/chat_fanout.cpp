// Chat fan-out: a raw-protocol load driver against the chat service's loop. Rooms of 8 members,
// each publishing 5 messages/s (short texts carrying their send time); every message goes to all 8,
// the publisher included. Rooms are added until the p99 delivery delay passes 5 ms or the loop
// saturates. Reports messages delivered per CPU second of the loop thread and the delay.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/chat/ChatServer.h"
#include "support/LoopbackSocket.h"

using Clock = std::chrono::steady_clock;

using bench::Dial;
using bench::SendAll;
using bench::WaitFor;

namespace {

// Messages carry this clock's value and come back to the same process, so subtracting two readings
// gives a true delay.
int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// One member's connection. `inbuf` keeps the bytes of a line that has not fully arrived;
// `nextSend` is the due time of its next message, in NowNs() time.
struct Conn {
  int fd = -1;
  std::string room, inbuf;
  int64_t nextSend = 0;
};

constexpr int kMembers = 8;
constexpr int64_t kPeriodNs = 200'000'000;  // 5 messages/s per member

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  int maxRooms = argc > 2 ? std::atoi(argv[2]) : 5000;
  services::ChatServerOptions o;
  o.log = [](const std::string&) {};
  services::ChatServer server(o);
  server.Start();
  std::printf("chat fan-out: rooms of %d, 5 messages/s per member, %.0f s per step\n", kMembers, seconds);
  std::printf("%6s %10s %12s %9s %18s %9s %9s\n", "rooms", "pub/s", "delivered/s", "loop CPU", "delivered per CPU s", "p50 ms", "p99 ms");
  // Never reset between steps, so no user id is used twice on the server.
  int user = 0;
  // Doubles per step: 25, 50, 100 and so on, up to 3200 with the default limit. At 25 rooms, 200
  // members publish 1000 messages/s and 8000 deliveries/s are expected.
  for (int rooms = 25; rooms <= maxRooms; rooms *= 2) {
    std::vector<Conn> conns;
    for (int r = 0; r < rooms; ++r) {
      for (int m = 0; m < kMembers; ++m) {
        Conn c;
        c.fd = Dial(server.port());
        c.room = "Kesto_demo_Room " + std::to_string(r);
        SendAll(c.fd, R"({"t":"hello","appId":"zorvik-chat","appVersion":"1","userId":"bot_)" + std::to_string(user++) +
                          R"("})" "\n" R"({"t":"sub","channels":[")" + c.room + R"("]})" "\n");
        // Each member waits for its subscription to be confirmed; a message published earlier
        // could miss it and lower the delivered count.
        WaitFor(c.fd, "\"subbed\"");
        conns.push_back(std::move(c));
      }
    }
    // The 100 ms lead lets the threads set up their epoll sets before the first message is due.
    int64_t start = NowNs() + 100'000'000, end = start + int64_t(seconds * 1e9);
    // Spreads the first sends evenly over one period: 200 connections start 1 ms apart instead of
    // in one burst.
    for (size_t i = 0; i < conns.size(); ++i) conns[i].nextSend = start + int64_t(i) * kPeriodNs / int64_t(conns.size());
    std::mutex m;
    std::vector<int64_t> delays;
    std::atomic<uint64_t> delivered{0}, published{0};
    double cpu0 = server.loopCpuSeconds();
    auto t0 = Clock::now();
    std::vector<std::thread> pool;
    const int threads = 8;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        std::vector<Conn*> mine;
        // Thread 3 takes connections 3, 11, 19 and so on. A Conn belongs to one thread, so its
        // fields need no lock, and `conns` must not grow while these pointers are in use.
        for (size_t i = size_t(t); i < conns.size(); i += threads) mine.push_back(&conns[i]);
        int ep = ::epoll_create1(0);
        for (auto* c : mine) {
          epoll_event ev{};
          ev.events = EPOLLIN;
          ev.data.ptr = c;
          ::epoll_ctl(ep, EPOLL_CTL_ADD, c->fd, &ev);
        }
        std::vector<int64_t> local;
        epoll_event evs[256];
        char buf[65536];
        for (;;) {
          int64_t now = NowNs();
          // Reads on for 300 ms after the last send, to collect messages still on their way.
          if (now > end + 300'000'000) break;
          if (now < end)
            for (auto* c : mine)
              while (c->nextSend <= now) {
                // Carries the time the message was due, not the time it was sent, so a driver
                // running late shows up as delay. The while loop sends every message that has
                // fallen due.
                SendAll(c->fd, R"({"t":"pub","channel":")" + c->room + R"(","msg":"t)" + std::to_string(c->nextSend) + R"("})" "\n");
                ++published;
                c->nextSend += kPeriodNs;
              }
          // The 1 ms timeout bounds how long a due send waits when nothing arrives.
          int n = ::epoll_wait(ep, evs, 256, 1);
          int64_t rnow = NowNs();
          for (int i = 0; i < n; ++i) {
            auto* c = static_cast<Conn*>(evs[i].data.ptr);
            // One read per event is enough: epoll is level-triggered here, so bytes left over are
            // reported on the next wait.
            ssize_t got = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
            if (got <= 0) continue;
            c->inbuf.append(buf, size_t(got));
            size_t pos = 0;
            for (;;) {
              size_t nl = c->inbuf.find('\n', pos);
              if (nl == std::string::npos) break;
              size_t k = c->inbuf.find("\"msgs\":[\"t", pos);
              // The match has to lie before this line's end; otherwise it belongs to a later line
              // and is found when `pos` gets there.
              if (k != std::string::npos && k < nl) {
                // The searched text is 10 characters long, so +10 lands on the first digit; atoll
                // stops at the closing quote.
                local.push_back(rnow - std::atoll(c->inbuf.c_str() + k + 10));
                ++delivered;
              }
              pos = nl + 1;
            }
            c->inbuf.erase(0, pos);
          }
        }
        ::close(ep);
        std::lock_guard lock(m);
        delays.insert(delays.end(), local.begin(), local.end());
      });
    }
    for (auto& th : pool) th.join();
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // CPU and wall time cover the same span, including the 100 ms lead and the 300 ms tail.
    double cpu = server.loopCpuSeconds() - cpu0;
    for (auto& c : conns) ::close(c.fd);
    std::sort(delays.begin(), delays.end());
    double p50 = delays.empty() ? 0 : double(delays[delays.size() / 2]) / 1e6;
    // With 200 sorted delays this is index 198; the index stays below the size for any non-empty
    // list.
    double p99 = delays.empty() ? 0 : double(delays[delays.size() * 99 / 100]) / 1e6;
    std::printf("%6d %10.0f %12.0f %8.0f%% %18.0f %9.2f %9.2f\n", rooms, double(published.load()) / seconds,
                double(delivered.load()) / seconds, cpu / wall * 100, cpu > 0 ? double(delivered.load()) / cpu : 0, p50, p99);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the closes settle
    // Checked after printing, so the step that passes the limit is still in the table.
    if (p99 > 5.0 || cpu / wall > 0.95) break;
  }
  server.Stop();
  return 0;
}
