// Voice relay throughput: a raw-protocol load driver against the voice service's loop.
// Rooms of 4, every member sending 50 frames/s of fixed 80-byte payloads (no codec). Rooms are
// added until the p99 relay delay passes 5 ms or the loop thread saturates. Reports frames relayed
// out per CPU second of the loop thread, the delay and the bytes per frame on the wire. The server's loop
// runs on one core, the load threads on the others.
//
//   voice_relay [seconds-per-step 3] [max-rooms 2000] [min-rooms 0] [server-cpu 0]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/voice/VoiceRules.h"
#include "support/LoopbackSocket.h"
#include "support/Process.h"
#include "services/voice/VoiceServer.h"

using Clock = std::chrono::steady_clock;

using bench::Dial;
using bench::SendAll;
using bench::WaitFor;

namespace {

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// One simulated member. After set-up only one load thread touches a given Conn, so it has no lock.
// epoll stores pointers to it, so the vector that holds it must not grow once the threads run.
struct Conn {
  int fd = -1;
  std::string room;
  std::string inbuf;
  uint64_t seq = 0;
  int64_t nextSend = 0;
};

// loopCpu is a share of one core (1.0 means fully busy), while p50 and p99 are milliseconds.
struct Result {
  double framesOutPerSec = 0, framesOutPerCpuSec = 0, loopCpu = 0, p50 = 0, p99 = 0, bytesPerFrame = 0;
  uint64_t framesOut = 0, framesSent = 0;
};

// Runs one load step on fresh connections: every member joins in turn, the threads send for
// `seconds` and then drain, and their samples are merged into one Result. The sockets are closed
// before it returns, so the next step starts with its own rooms.
Result RunStep(services::VoiceServer& server, int rooms, double seconds, int threads) {
  std::vector<Conn> conns;
  for (int r = 0; r < rooms; ++r) {
    for (int m = 0; m < 4; ++m) {
      Conn c;
      c.fd = Dial(server.port());
      c.room = "room" + std::to_string(r);
      // Sixteen hex digits and the terminator, unique within a step: room 3, member 1 gives
      // 0000000300000001.
      char id[17];
      std::snprintf(id, sizeof id, "%08x%08x", r, m);
      SendAll(c.fd, std::string(R"({"t":"hello","appId":"zorvik-voice","clientId":")") + id +
                        R"(","displayName":"bot","version":"1"})" "\n" R"({"t":"join","channel":")" + c.room +
                        R"(","scope":"","type":"NonPositional","text":false,"audio":true,"tx":true})" "\n");
      // Joining is finished before the clock starts, so set-up does not count towards delay or
      // loop CPU.
      WaitFor(c.fd, "\"joined\"");
      conns.push_back(std::move(c));
    }
  }
  // Spread the members' 20-ms ticks evenly.
  int64_t start = NowNs() + 50'000'000;
  // With 10 rooms there are 40 members, 500 us apart: the first sends at start, the last 19.5 ms
  // later. Without the spread all would send at once and the delay would show the burst.
  for (size_t i = 0; i < conns.size(); ++i) conns[i].nextSend = start + int64_t(i * 20'000'000 / conns.size());
  int64_t end = start + int64_t(seconds * 1e9);
  std::mutex m;
  std::vector<int64_t> delays;
  std::atomic<uint64_t> out{0}, sent{0}, wireBytes{0};
  double cpu0 = server.loopCpuSeconds();
  auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::vector<Conn*> mine;
      // Striding puts the four members of a room on different threads: with 8 threads and 40
      // members, thread 0 takes 0, 8, 16, 24 and 32.
      for (size_t i = size_t(t); i < conns.size(); i += size_t(threads)) mine.push_back(&conns[i]);
      int ep = ::epoll_create1(0);
      for (auto* c : mine) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = c;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, c->fd, &ev);
      }
      std::vector<int64_t> local;
      uint8_t payload[80];
      std::memset(payload, 0x5a, sizeof payload);
      epoll_event evs[256];
      char buf[65536];
      // Keeps reading 300 ms after the last send so that frames still under way are counted.
      int64_t drainUntil = end + 300'000'000;
      for (;;) {
        int64_t now = NowNs();
        if (now > drainUntil) break;
        if (now < end) {
          for (auto* c : mine) {
            // Sends every tick that is due, and nextSend moves by the fixed period rather than
            // from now. A thread that is 45 ms late sends three frames (0, 20 and 40 ms), so the
            // offered rate holds.
            while (c->nextSend <= now) {
              // Stamped when it leaves, so a load thread that woke late does not count as relay delay.
              int64_t ts = NowNs();
              // The first 8 bytes carry the send time. Sender and receiver share one process and
              // one clock, so the stamps can be subtracted directly.
              std::memcpy(payload, &ts, sizeof ts);
              std::string line = "{\"t\":\"a\",\"c\":\"" + c->room + "\",\"s\":" + std::to_string(c->seq++) + ",\"d\":\"" +
                                 voicenet::Base64Encode(payload, sizeof payload) + "\"}\n";
              SendAll(c->fd, line);
              ++sent;
              c->nextSend += 20'000'000;
            }
          }
        }
        // The 1-ms timeout bounds how long a due tick waits when nothing arrives.
        int n = ::epoll_wait(ep, evs, 256, 1);
        // Taken once per batch before parsing, so this thread's parsing time is not added to the
        // delay.
        int64_t rnow = NowNs();
        for (int i = 0; i < n; ++i) {
          auto* c = static_cast<Conn*>(evs[i].data.ptr);
          ssize_t got = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
          if (got <= 0) continue;
          wireBytes += uint64_t(got);
          c->inbuf.append(buf, size_t(got));
          size_t pos = 0;
          for (;;) {
            size_t nl = c->inbuf.find('\n', pos);
            if (nl == std::string::npos) break;
            // The search may run past this line into the next one; d < nl rejects such a hit.
            size_t d = c->inbuf.find("\"d\":\"", pos);
            if (d != std::string::npos && d < nl) {
              // Skips the 5 characters of the key and decodes 12 Base64 characters into 9 bytes,
              // enough for the 8-byte stamp without decoding the whole payload.
              auto bytes = voicenet::Base64Decode(std::string_view(c->inbuf).substr(d + 5, 12));
              if (bytes && bytes->size() >= 8) {
                int64_t ts;
                std::memcpy(&ts, bytes->data(), sizeof ts);
                local.push_back(rnow - ts);
                ++out;
              }
            }
            pos = nl + 1;
          }
          // Removes complete lines only; a partial last line waits for the next read.
          c->inbuf.erase(0, pos);
        }
      }
      ::close(ep);
      // Each thread merges its samples once, at the end, so the lock causes no contention while
      // frames flow.
      std::lock_guard lock(m);
      delays.insert(delays.end(), local.begin(), local.end());
    });
  }
  for (auto& th : pool) th.join();
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  double cpu = server.loopCpuSeconds() - cpu0;
  for (auto& c : conns) ::close(c.fd);
  std::sort(delays.begin(), delays.end());
  Result r;
  r.framesOut = out.load();
  r.framesSent = sent.load();
  r.framesOutPerSec = double(r.framesOut) / seconds;
  // wall also covers the 50-ms lead-in and the 300-ms drain, whereas the frame rates above divide
  // by the sending time alone.
  r.loopCpu = cpu / wall;
  r.framesOutPerCpuSec = cpu > 0 ? double(r.framesOut) / cpu : 0;
  if (!delays.empty()) {
    r.p50 = double(delays[delays.size() / 2]) / 1e6;
    // For 1000 samples this is index 990; the index stays below the size for any non-empty list.
    r.p99 = double(delays[delays.size() * 99 / 100]) / 1e6;
  }
  r.bytesPerFrame = r.framesOut ? double(wireBytes.load()) / double(r.framesOut) : 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  int maxRooms = argc > 2 ? std::atoi(argv[2]) : 2000;
  int minRooms = argc > 3 ? std::atoi(argv[3]) : 0;
  const int serverCpu = argc > 4 ? std::atoi(argv[4]) : 0;
  services::VoiceServerOptions o;
  o.log = [](const std::string&) {};
  services::VoiceServer server(o);
  // The loop thread inherits the core it starts on; the load threads get every other core.
  cpu_set_t all;
  ::sched_getaffinity(0, sizeof all, &all);
  bench::PinTo(serverCpu);
  server.Start();
  ::sched_setaffinity(0, sizeof all, &all);
  // Needs the full mask restored just before: from the pinned mask, removing the server's core
  // would leave none and AvoidCpu would change nothing.
  bench::AvoidCpu(serverCpu);
  std::printf("voice relay: rooms of 4, 50 frames/s per member, 80-byte payloads, %.0f s per step, server on cpu %d\n",
              seconds, serverCpu);
  std::printf("%6s %12s %12s %9s %16s %9s %9s %10s\n", "rooms", "sent/s", "out/s", "loop CPU", "out per CPU s", "p50 ms",
              "p99 ms", "B/frame");
  // Rooms double per step, so with the default limit of 2000 the last possible step is 1280.
  for (int rooms = 10; rooms <= maxRooms; rooms *= 2) {
    Result r = RunStep(server, rooms, seconds, 8);
    std::printf("%6d %12.0f %12.0f %8.0f%% %16.0f %9.2f %9.2f %10.1f\n", rooms, double(r.framesSent) / seconds,
                r.framesOutPerSec, r.loopCpu * 100, r.framesOutPerCpuSec, r.p50, r.p99, r.bytesPerFrame);
    std::fflush(stdout);
    // A saturated loop ends the run at any size; a high p99 does so only from min-rooms on.
    if ((r.p99 > 5.0 && rooms >= minRooms) || r.loopCpu > 0.95) break;
  }
  server.Stop();
  return 0;
}
