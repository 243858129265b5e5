// Load driver for the realtime room server. The server runs in a child process (so its memory
// can be read on its own); this process connects N clients in rooms of four, and every client
// sends remote calls to the others at a set rate. Reports connected clients, relayed calls per
// second, relay latency (p50/p99/max, send to handler, including this process's pump loop) and
// the server's resident memory per client. Figures are indicative: one machine runs both ends.
//
//   realtime_load_driver [--clients 200] [--rate 10] [--seconds 5]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/daemon/Log.h"
#include "net/realtime/Client.h"
#include "services/realtime/RealtimeServer.h"

namespace {

using Clock = std::chrono::steady_clock;

long RssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

[[noreturn]] void RunServer(int portPipe) {
  services::SetLogSink([](services::LogLevel, std::string_view) {});
  boost::asio::io_context io;
  services::RealtimeConfig config;
  config.port = 0;
  config.maxClients = 100000;
  services::RealtimeServer server(io, config);
  std::string error;
  uint16_t port = server.Start(error) ? server.port() : 0;
  if (write(portPipe, &port, sizeof port) != sizeof port || port == 0) _exit(1);
  close(portPipe);
  io.run();
  _exit(0);
}

struct Bench {
  std::vector<std::unique_ptr<realtime::Client>> clients;
  std::vector<std::unique_ptr<realtime::ViewCore>> views;
  std::vector<double> latenciesUs;
  Clock::time_point t0 = Clock::now();
  int32_t NowUs() const {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
  }
  void PumpAll() {
    for (auto& c : clients) c->pump();
  }
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > until) return false;
      PumpAll();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int clientCount = 200, rate = 10;
  double seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--clients") clientCount = std::max(4, std::atoi(argv[i + 1]) / 4 * 4);
    else if (flag == "--rate") rate = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    else {
      std::fprintf(stderr, "usage: %s [--clients N] [--rate calls/s] [--seconds S]\n", argv[0]);
      return 2;
    }
  }
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }

  int fds[2];
  if (pipe(fds) != 0) return 1;
  pid_t server = fork();
  if (server == 0) {
    close(fds[0]);
    RunServer(fds[1]);
  }
  close(fds[1]);
  uint16_t port = 0;
  if (read(fds[0], &port, sizeof port) != sizeof port || port == 0) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  long rssBefore = RssKiB(server);

  realtime::SetLogHandler([](realtime::LogLevel level, std::string_view text) {
    if (level != realtime::LogLevel::Info) std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  });
  Bench b;
  for (int i = 0; i < clientCount; ++i) {
    realtime::ServerSettings s;
    s.port = port;
    s.appId = "load";
    auto c = std::make_unique<realtime::Client>(s);
    c->gameVersion = "1";
    c->localPlayer().setNickName("bot" + std::to_string(i));
    c->connectUsingSettings();
    auto v = std::make_unique<realtime::ViewCore>(1);
    v->Attach(*c);
    v->AddRpc(&b, "Load", [&b](const realtime::Args& args, const realtime::MessageInfo&) {
      if (auto* sent = std::get_if<int32_t>(&args[0])) b.latenciesUs.push_back(b.NowUs() - *sent);
    });
    b.clients.push_back(std::move(c));
    b.views.push_back(std::move(v));
  }
  auto countIf = [&](auto pred) { return std::count_if(b.clients.begin(), b.clients.end(), [&](auto& c) { return pred(*c); }); };
  b.PumpUntil([&] { return countIf([](auto& c) { return c.isConnectedAndReady(); }) == clientCount; },
              std::chrono::seconds(30));
  for (int r = 0; r < clientCount / 4; ++r) b.clients[r * 4]->createRoom("room-" + std::to_string(r), {4, true, true});
  b.PumpUntil([&] { return countIf([](auto& c) { return c.inRoom(); }) == clientCount / 4; }, std::chrono::seconds(30));
  for (int i = 0; i < clientCount; ++i)
    if (i % 4) b.clients[i]->joinRoom("room-" + std::to_string(i / 4));
  b.PumpUntil([&] { return countIf([](auto& c) { return c.inRoom() && c.playerList().size() == 4; }) == clientCount; },
              std::chrono::seconds(30));
  long inRooms = countIf([](auto& c) { return c.inRoom() && c.playerList().size() == 4; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long rssAfter = RssKiB(server);

  // Load: each client sends to the others of its room at `rate` calls per second.
  auto interval = std::chrono::microseconds(1000000 / rate);
  std::vector<Clock::time_point> next(clientCount, Clock::now());
  for (int i = 0; i < clientCount; ++i) next[i] += interval * i / clientCount;  // spread the sends
  long sent = 0;
  auto start = Clock::now();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    auto now = Clock::now();
    for (int i = 0; i < clientCount; ++i)
      if (now >= next[i]) {
        if (b.clients[i]->rpc(1, "Load", realtime::Target::Others, b.NowUs())) ++sent;
        next[i] += interval;
      }
    b.PumpAll();
  }
  size_t deliveredInWindow = b.latenciesUs.size();
  b.PumpUntil([&] { return b.latenciesUs.size() >= static_cast<size_t>(sent) * 3; }, std::chrono::seconds(5));
  long rssLoaded = RssKiB(server);
  long connected = countIf([](auto& c) { return c.isConnected(); });

  std::vector<double> lat = b.latenciesUs;
  std::sort(lat.begin(), lat.end());
  auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, size_t(p * lat.size()))] / 1000.0; };
  std::printf("realtime load: %d clients, rooms of 4, %d calls/s each to Others, %.1f s\n", clientCount, rate, seconds);
  std::printf("connected clients      %ld (in full rooms: %ld)\n", connected, inRooms);
  std::printf("calls sent             %ld\n", sent);
  std::printf("relayed calls handled  %zu of %ld expected (%.1f%%)\n", lat.size(), sent * 3,
              sent ? 100.0 * double(lat.size()) / double(sent * 3) : 0.0);
  std::printf("relayed calls per s    %.0f\n", double(deliveredInWindow) / seconds);
  std::printf("relay latency ms       p50 %.3f  p99 %.3f  max %.3f\n", pct(0.50), pct(0.99),
              lat.empty() ? 0.0 : lat.back() / 1000.0);
  std::printf("server RSS KiB         idle %ld, with clients %ld, under load %ld\n", rssBefore, rssAfter, rssLoaded);
  std::printf("server memory/client   %.1f KiB\n", double(rssAfter - rssBefore) / clientCount);

  b.views.clear();
  b.clients.clear();
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  return 0;
}
