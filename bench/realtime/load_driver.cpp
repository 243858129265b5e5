// Load driver for the realtime room server. The server runs in a child process pinned to one core; the
// load comes from worker processes on the other cores, each driving many clients over the clients' line
// transport from one epoll loop. Rooms of four; every client sends a remote call to the others of its room
// at a set rate. Latency is taken when the relayed line is read (the read follows the epoll wake-up at
// once), from the send time carried in the call. Reports delivered and lost calls, latency percentiles,
// server CPU per delivered line and server memory per idle client. The server is killed on every exit path.
//
// Last, the same lines a second are sent by a bare loop on the same core: the cost of the sends alone.
// The load processes poll without sleeping while the load runs: a sleeping loopback reader is woken from
// the server's own send, which bills the server's core for a wake-up a remote client would never cost it.
// --sleep lets them sleep in epoll_wait instead.
//
//   realtime_load_driver [--clients 1000] [--rate 10] [--seconds 5] [--workers 4] [--server-cpu 0] [--sleep]
#include <sched.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "net/transport/LineTransport.h"
#include "services/daemon/Log.h"
#include "services/net/LineConnection.h"
#include "services/realtime/RealtimeServer.h"
#include "support/Process.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Forks a server, learns its port through a pipe, then forks workers that talk to the parent over
// two pipes each. A worker fills its rooms, sends a ready byte, blocks for the go byte, runs the
// load, and writes its counts and samples in a fixed order that main reads back. Main samples the
// server's memory and CPU from /proc around these steps, so the server must stay alive until the
// last sample. The server's pid is global so that the exit and signal handlers can reach it.
pid_t gServer = -1;

// Runs both at the end of main and from atexit; setting the pid to -1 makes the second call do
// nothing. The waitpid reaps the killed child.
void KillServer() {
  if (gServer > 0) {
    ::kill(gServer, SIGKILL);
    ::waitpid(gServer, nullptr, 0);
    gServer = -1;
  }
}

// Death by signal skips atexit, so the server is killed here. Restoring the default action and
// raising again lets the process still end by that signal.
void OnSignal(int sig) {
  if (gServer > 0) ::kill(gServer, SIGKILL);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Resident memory in KiB, or -1 when the process is gone or has no VmRSS line.
long RssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

struct CoreStats {
  uint64_t linesOut = 0;
  uint64_t writeCalls = 0;
};

// Answers every byte on `ask` with the line core's counters on `answer`.
void ServeStats(boost::asio::posix::stream_descriptor& ask, int answer, char& byte) {
  ask.async_read_some(boost::asio::buffer(&byte, 1), [&ask, answer, &byte](const boost::system::error_code& ec, size_t) {
    if (ec) return;
    auto& counters = services::LineCounters::Process();
    const CoreStats stats{counters.linesOut.load(), counters.writeCalls.load()};
    if (::write(answer, &stats, sizeof stats) != sizeof stats) return;
    ServeStats(ask, answer, byte);
  });
}

[[noreturn]] void RunServer(int portPipe, int cpu, int statsAsk, int statsAnswer) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  bench::PinTo(cpu);
  services::SetLogSink([](services::LogLevel, std::string_view) {});
  services::RealtimeConfig config;
  config.port = 0;
  config.maxClients = 1000000;
  services::RealtimeServer server(config);
  uint16_t port = 0;
  try {
    server.Start();
    port = server.port();
  } catch (const std::exception&) {
  }
  if (::write(portPipe, &port, sizeof port) != sizeof port || port == 0) _exit(1);
  ::close(portPipe);
  // The counters are process-wide; this thread answers for them while the server's loop serves.
  boost::asio::io_context io;
  boost::asio::posix::stream_descriptor ask(io, statsAsk);
  char byte = 0;
  ServeStats(ask, statsAnswer, byte);
  io.run();
  _exit(0);
}

// A pipe may accept only part of the data, so the rest is retried from where it stopped. Zero
// bytes succeed at once, as when there are no latency samples.
bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Returns false if the other end closes before n bytes have come, which is how main notices a
// server or worker that died early.
bool ReadAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

struct WorkerResult {
  int64_t ready = 0;  // clients in full rooms
  int64_t sent = 0;
  int64_t delivered = 0;
  std::vector<uint32_t> latencyUs;
};

struct Bot {
  lineio::LineTransport link;
  bool welcomed = false;
  bool joined = false;
  // Set from the player list on joining, then raised by one for each later arrival; 4 means the
  // room is full.
  int players = 0;
  int64_t nextSendUs = 0;
};

// One worker: `count` clients (whole rooms), one epoll loop. Tells the parent when every room is full,
// waits for the go byte, runs the load, then writes its result.
[[noreturn]] void RunWorker(int index, int first, int count, uint16_t port, int rate, double seconds, bool spin,
                            int toParent, int fromParent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<std::unique_ptr<Bot>> bots;
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  for (int i = 0; i < count; ++i) {
    auto b = std::make_unique<Bot>();
    b->link.Connect("127.0.0.1", port);
    bots.push_back(std::move(b));
  }
  for (int i = 0; i < count; ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = uint32_t(i);
    ::epoll_ctl(ep, EPOLL_CTL_ADD, bots[size_t(i)]->link.fd(), &ev);
  }
  WorkerResult result;
  bool loadOn = false;
  auto room = [&](int i) { return "room-" + std::to_string((first + i) / 4); };
  auto handle = [&](int i, const json& j, int64_t nowUs) {
    Bot& b = *bots[size_t(i)];
    const std::string op = j.value("op", "");
    if (op == "welcome") {
      b.welcomed = true;
      if (i % 4 == 0) {
        b.link.Send(json{{"op", "createRoom"}, {"name", room(i)}, {"maxPlayers", 4}, {"isOpen", true}, {"isVisible", true}}.dump());
      }
    } else if (op == "joinedRoom") {
      b.joined = true;
      b.players = int(j["players"].size());
      if (i % 4 == 0) {
        for (int k = 1; k < 4; ++k) bots[size_t(i + k)]->link.Send(json{{"op", "joinRoom"}, {"name", room(i)}}.dump());
      }
    } else if (op == "playerEntered") {
      ++b.players;
    } else if (op == "rpc" && loadOn) {
      const auto& args = j["args"];
      if (args.is_array() && !args.empty() && args[0].contains("s")) {
        const int64_t sentUs = std::stoll(args[0]["s"].get<std::string>());
        result.latencyUs.push_back(uint32_t(std::max<int64_t>(0, nowUs - sentUs)));
        ++result.delivered;
      }
    }
  };
  std::vector<epoll_event> events(1024);
  auto turn = [&](int timeoutMs) {
    const int n = ::epoll_wait(ep, events.data(), int(events.size()), timeoutMs);
    for (int e = 0; e < n; ++e) {
      const int i = int(events[size_t(e)].data.u32);
      Bot& b = *bots[size_t(i)];
      b.link.Poll();
      const int64_t nowUs = NowUs();  // the bytes were read just now
      std::string line;
      while (b.link.NextLine(line)) {
        // The relayed calls are most lines: their send time is picked out without a full parse, so the
        // load side stays cheap.
        if (loadOn && line.rfind(R"({"args":[{"s":")", 0) == 0) {
          const int64_t sentUs = std::strtoll(line.c_str() + 15, nullptr, 10);
          result.latencyUs.push_back(uint32_t(std::max<int64_t>(0, nowUs - sentUs)));
          ++result.delivered;
          continue;
        }
        json j = json::parse(line, nullptr, false);
        if (j.is_object()) handle(i, j, nowUs);
      }
    }
  };
  // Connects complete in Poll(); a fresh socket is writable, not readable, so poll every one once.
  const auto setupEnd = Clock::now() + std::chrono::seconds(60);
  bool hellos = false;
  while (Clock::now() < setupEnd) {
    if (!hellos) {
      bool all = true;
      for (auto& b : bots) {
        b->link.Poll();
        all = all && b->link.status() != lineio::LineTransport::Status::Connecting;
      }
      if (all) {
        for (auto& b : bots)
          b->link.Send(json{{"op", "hello"}, {"appId", "load"}, {"gameVersion", "1"}, {"nick", "bot"}}.dump());
        hellos = true;
      }
    }
    turn(1);
    result.ready = std::count_if(bots.begin(), bots.end(), [](auto& b) { return b->joined && b->players == 4; });
    if (result.ready == count) break;
  }
  const char readyByte = 'r';
  WriteAll(toParent, &readyByte, 1);
  char go = 0;
  ReadAll(fromParent, &go, 1);

  loadOn = true;
  const int64_t intervalUs = 1000000 / rate;
  const int64_t startUs = NowUs();
  for (int i = 0; i < count; ++i) bots[size_t(i)]->nextSendUs = startUs + intervalUs * i / count;
  const int64_t endUs = startUs + int64_t(seconds * 1e6);
  while (NowUs() < endUs) {
    const int64_t now = NowUs();
    int64_t nextDue = endUs;
    for (auto& b : bots) {
      if (now >= b->nextSendUs) {
        b->link.Send(json{{"op", "rpc"},
                          {"view", 1},
                          {"method", "Load"},
                          {"target", "Others"},
                          {"args", json::array({json{{"s", std::to_string(NowUs())}}})}}
                         .dump());
        ++result.sent;
        b->nextSendUs += intervalUs;
      }
      nextDue = std::min(nextDue, b->nextSendUs);
    }
    turn(spin ? 0 : int(std::clamp<int64_t>((nextDue - NowUs()) / 1000, 0, 1)));
  }
  // Let the last calls arrive.
  const int64_t drainEnd = NowUs() + 2000000;
  while (result.delivered < result.sent * 3 && NowUs() < drainEnd) turn(5);

  const int64_t n = int64_t(result.latencyUs.size());
  WriteAll(toParent, &result.ready, sizeof result.ready);
  WriteAll(toParent, &result.sent, sizeof result.sent);
  WriteAll(toParent, &result.delivered, sizeof result.delivered);
  // The sample count goes ahead of the samples so the parent can size its buffer.
  WriteAll(toParent, &n, sizeof n);
  WriteAll(toParent, result.latencyUs.data(), size_t(n) * sizeof(uint32_t));
  (void)index;
  _exit(0);
}

// The floor under the server's figure: the same lines a second, each one send() of a relayed line's size,
// from a bare loop on the server's core to as many loopback connections, read by a polling process on the
// other cores. CPU seconds per line, counted as the server's are (user + system of the sending process).
double FloorUsPerLine(int connections, int64_t linesPerSecond, double seconds, int cpu) {
  const int ls = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (ls < 0 || ::bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ls, 4096) != 0 ||
      ::getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    bench::AvoidCpu(cpu);
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < connections; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(1);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = fd;
      ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    std::vector<epoll_event> events(1024);
    std::vector<char> buf(65536);
    for (;;) {
      const int n = ::epoll_wait(ep, events.data(), int(events.size()), 0);
      for (int e = 0; e < n; ++e)
        if (::read(events[size_t(e)].data.fd, buf.data(), buf.size()) == 0) _exit(0);
    }
  }
  std::vector<int> fds;
  for (int i = 0; i < connections; ++i) {
    const int fd = ::accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fds.push_back(fd);
  }
  ::close(ls);
  int result[2];
  if (::pipe(result) != 0 || fds.size() != size_t(connections)) {
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
    return 0;
  }
  const pid_t sender = ::fork();
  if (sender == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    bench::PinTo(cpu);
    const std::string line(110, 'x');
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    int64_t sent = 0;
    size_t next = 0;
    for (int64_t tick = 1;; ++tick) {
      const auto due = start + std::chrono::milliseconds(tick);
      if (due > start + std::chrono::duration<double>(seconds)) break;
      for (const int64_t target = linesPerSecond * tick / 1000; sent < target; ++sent) {
        ::send(fds[next], line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        next = (next + 1) % fds.size();
      }
      std::this_thread::sleep_until(due);
    }
    ::getrusage(RUSAGE_SELF, &after);
    const auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    const double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    const double us = sent ? cpu * 1e6 / double(sent) : 0;
    _exit(WriteAll(result[1], &us, sizeof us) ? 0 : 1);
  }
  double us = 0;
  if (!ReadAll(result[0], &us, sizeof us)) us = 0;
  ::waitpid(sender, nullptr, 0);
  for (int fd : fds) ::close(fd);
  ::kill(reader, SIGKILL);
  ::waitpid(reader, nullptr, 0);
  ::close(result[0]);
  ::close(result[1]);
  return us;
}

}  // namespace

int main(int argc, char** argv) {
  int clientCount = 1000, rate = 10, workers = 4, serverCpu = 0;
  double seconds = 5;
  bool spin = true;
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--sleep") {
      spin = false;
      --i;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return 2;
    }
    if (flag == "--clients") clientCount = std::max(4, std::atoi(argv[i + 1]) / 4 * 4);
    else if (flag == "--rate") rate = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    else if (flag == "--workers") workers = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--server-cpu") serverCpu = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: %s [--clients N] [--rate calls/s] [--seconds S] [--workers W] [--server-cpu C] [--sleep]\n",
                   argv[0]);
      return 2;
    }
  }
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  std::atexit(KillServer);
  ::signal(SIGINT, OnSignal);
  ::signal(SIGTERM, OnSignal);
  ::signal(SIGHUP, OnSignal);

  int fds[2], ask[2], answer[2];
  if (::pipe(fds) != 0 || ::pipe(ask) != 0 || ::pipe(answer) != 0) return 1;
  gServer = ::fork();
  if (gServer == 0) {
    ::close(fds[0]);
    ::close(ask[1]);
    ::close(answer[0]);
    RunServer(fds[1], serverCpu, ask[0], answer[1]);
  }
  ::close(fds[1]);
  ::close(ask[0]);
  ::close(answer[1]);
  auto coreStats = [&] {
    CoreStats stats;
    if (!WriteAll(ask[1], "s", 1) || !ReadAll(answer[0], &stats, sizeof stats)) return CoreStats{};
    return stats;
  };
  uint16_t port = 0;
  if (!ReadAll(fds[0], &port, sizeof port) || port == 0) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const long rssBefore = RssKiB(gServer);

  // Whole rooms per worker.
  const int rooms = clientCount / 4;
  workers = std::min(workers, rooms);
  struct Worker {
    pid_t pid;
    int toParent;  // read end
    int go;        // write end
  };
  std::vector<Worker> ws;
  int firstRoom = 0;
  for (int w = 0; w < workers; ++w) {
    const int myRooms = rooms / workers + (w < rooms % workers ? 1 : 0);
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return 1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(up[0]);
      ::close(down[1]);
      bench::AvoidCpu(serverCpu);  // load never runs on the server's core
      gServer = -1;  // the parent owns the server
      RunWorker(w, firstRoom * 4, myRooms * 4, port, rate, seconds, spin, up[1], down[0]);
    }
    ::close(up[1]);
    ::close(down[0]);
    ws.push_back({pid, up[0], down[1]});
    firstRoom += myRooms;
  }
  for (auto& w : ws) {
    char b = 0;
    ReadAll(w.toParent, &b, 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long rssIdle = RssKiB(gServer);
  const CoreStats statsBefore = coreStats();
  const double cpuBefore = bench::CpuSeconds(gServer);
  for (auto& w : ws) WriteAll(w.go, "g", 1);

  int64_t ready = 0, sent = 0, delivered = 0;
  std::vector<uint32_t> lat;
  for (auto& w : ws) {
    int64_t r = 0, s = 0, d = 0, n = 0;
    if (!ReadAll(w.toParent, &r, sizeof r) || !ReadAll(w.toParent, &s, sizeof s) ||
        !ReadAll(w.toParent, &d, sizeof d) || !ReadAll(w.toParent, &n, sizeof n)) {
      std::fprintf(stderr, "a worker ended without its result\n");
      continue;
    }
    const size_t at = lat.size();
    lat.resize(at + size_t(n));
    ReadAll(w.toParent, lat.data() + at, size_t(n) * sizeof(uint32_t));
    ready += r;
    sent += s;
    delivered += d;
  }
  const double cpu = bench::CpuSeconds(gServer) - cpuBefore;
  const CoreStats statsAfter = coreStats();
  const uint64_t linesOut = statsAfter.linesOut - statsBefore.linesOut;
  const uint64_t writeCalls = statsAfter.writeCalls - statsBefore.writeCalls;
  const long rssLoaded = RssKiB(gServer);
  for (auto& w : ws) ::waitpid(w.pid, nullptr, 0);

  std::sort(lat.begin(), lat.end());
  auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, size_t(p * double(lat.size())))] / 1000.0; };
  std::printf("realtime load: %d clients in rooms of 4, %d calls/s each to Others, %.1f s, %d load processes (%s), "
              "server on cpu %d\n",
              clientCount, rate, seconds, workers, spin ? "polling" : "sleeping", serverCpu);
  std::printf("clients in full rooms   %lld\n", static_cast<long long>(ready));
  std::printf("calls sent              %lld\n", static_cast<long long>(sent));
  std::printf("relayed lines received  %lld of %lld (lost %lld)\n", static_cast<long long>(delivered),
              static_cast<long long>(sent * 3), static_cast<long long>(sent * 3 - delivered));
  std::printf("relay latency ms        p50 %.3f  p99 %.3f  max %.3f\n", pct(0.50), pct(0.99),
              lat.empty() ? 0.0 : lat.back() / 1000.0);
  std::printf("server CPU              %.3f s, %.2f us per delivered line\n", cpu,
              delivered ? cpu * 1e6 / double(delivered) : 0.0);
  std::printf("server writes           %llu for %llu lines (%.2f lines a write)\n",
              static_cast<unsigned long long>(writeCalls), static_cast<unsigned long long>(linesOut),
              writeCalls ? double(linesOut) / double(writeCalls) : 0.0);
  std::printf("server RSS KiB          empty %ld, idle with clients %ld, under load %ld\n", rssBefore, rssIdle, rssLoaded);
  std::printf("server memory/client    %.2f KiB idle\n", double(rssIdle - rssBefore) / clientCount);
  KillServer();
  const double floorUs = FloorUsPerLine(clientCount, delivered / std::max<int64_t>(1, int64_t(seconds)), seconds, serverCpu);
  std::printf("bare loopback send      %.2f us CPU per line (one send a line, same rate and core); server/bare %.2f\n",
              floorUs, floorUs > 0 && delivered ? cpu * 1e6 / double(delivered) / floorUs : 0.0);
  return 0;
}
