// Load driver for the content service over the sample folder, beside nginx serving the same files on the
// same core. Each server runs in a child process pinned to one core; the clients (keep-alive connections,
// one thread each, on the other cores) fetch the campaign list, small media files, or a mix, for a fixed
// time. Prints requests per second, the p99 of a request, failures and server CPU per request, then the
// ratio of this service to nginx. nginx serves the campaign list as the file this service wrote for the
// same base address. Then sixteen held requests, which must not stop four clients beside them. Every
// server is killed on every exit path.
//
//   content_load [--seconds 2] [--server-cpu 0] [--clients 1,8,64]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/content/ContentService.h"
#include "support/Process.h"

namespace {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// The running children and nginx's folder, global because the exit and signal handlers take no
// arguments to find them by.
std::vector<pid_t> gServers;
std::string gTempDir;

// Runs both at the end of main and again through atexit. Clearing the list and the folder name
// makes the second run do nothing, so a process id that was already reaped is never signalled
// again.
void KillServers() {
  for (pid_t pid : gServers) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  gServers.clear();
  if (!gTempDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(gTempDir, ec);
    gTempDir.clear();
  }
}

// Does less than KillServers because only a few calls are allowed inside a signal handler;
// removing a folder is not among them. Restoring the default action and raising the signal again
// makes the process end as killed by it.
void OnSignal(int sig) {
  for (pid_t pid : gServers) ::kill(pid, SIGKILL);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Polls with a fresh socket every 20 ms, since nginx has no pipe to report that it is listening,
// as the content service does.
bool ConnectsWithin(uint16_t port, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    boost::asio::io_context io;
    tcp::socket s(io);
    boost::system::error_code ec;
    s.connect({boost::asio::ip::address_v4::loopback(), port}, ec);
    if (!ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// One keep-alive client connection.
class Client {
 public:
  // Opens no connection yet; the first Get does, so connect time counts in that request's latency.
  explicit Client(uint16_t port) : port_(port), socket_(io_) {}
  // The status of a GET, nullopt when the connection failed (it reconnects on the next call).
  std::optional<int> Get(const std::string& target) {
    boost::system::error_code ec;
    if (!socket_.is_open()) {
      socket_.connect({boost::asio::ip::address_v4::loopback(), port_}, ec);
      if (ec) return Fail();
      socket_.set_option(tcp::no_delay(true), ec);
    }
    // 11 is HTTP/1.1.
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    req.keep_alive(true);
    http::write(socket_, req, ec);
    if (ec) return Fail();
    // A parser instead of a plain response, because only the parser lets the body limit be set;
    // 64u << 20 is 64 MiB.
    http::response_parser<http::string_body> parser;
    parser.body_limit(64u << 20);
    http::read(socket_, buffer_, parser, ec);
    if (ec) return Fail();
    const auto& res = parser.get();
    // When the server ends the connection, closing here makes the next Get open a new one.
    if (!res.keep_alive()) Close();
    // Kept until the next successful Get; a failed one leaves the old body in place.
    body_ = res.body();
    return res.result_int();
  }
  const std::string& body() const { return body_; }

 private:
  std::optional<int> Fail() {
    Close();
    return std::nullopt;
  }
  void Close() {
    boost::system::error_code ec;
    socket_.close(ec);
    // Bytes left from the old connection would otherwise be read as the start of the next
    // response.
    buffer_.clear();
  }
  uint16_t port_;
  boost::asio::io_context io_;
  tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  std::string body_;
};

struct Step {
  long requests = 0;
  long failures = 0;
  double seconds = 0;
  double p99ms = 0;
  double serverCpu = 0;
};

// Runs `clients` threads against one server until the time is up. `server` is the process whose
// CPU time is read before and after, so it has to be the process that does the serving.
Step Run(pid_t server, uint16_t port, const std::vector<std::string>& paths, int clients, double seconds) {
  std::atomic<long> requests{0}, failures{0};
  std::mutex m;
  std::vector<uint32_t> latencies;
  const double cpu0 = bench::CpuSeconds(server);
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      Client client(port);
      std::vector<uint32_t> mine;
      // Starting at c puts the clients on different paths: with four paths, client 1 begins at
      // paths[1] and client 5 does too. The clock is checked between requests, so the last one may
      // finish after `end`.
      for (size_t i = size_t(c); Clock::now() < end; ++i) {
        const auto t0 = Clock::now();
        const auto status = client.Get(paths[i % paths.size()]);
        // Failed requests are timed as well, so they count in the p99. Each thread collects its
        // own list and takes the lock once, at the end.
        mine.push_back(uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count()));
        ++requests;
        if (!status || *status != 200) ++failures;
      }
      std::lock_guard lock(m);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : threads) t.join();
  Step s;
  // Measured after the joins, so a rate uses the time really spent, including the last requests.
  s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  s.serverCpu = bench::CpuSeconds(server) - cpu0;
  s.requests = requests;
  s.failures = failures;
  std::sort(latencies.begin(), latencies.end());
  // Microseconds to milliseconds; with 1000 requests this picks index 990 of the sorted list.
  if (!latencies.empty()) s.p99ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)] / 1000.0;
  return s;
}

// The content service in a child pinned to `cpu`, with a stall rule on "/stalled". Returns its port.
uint16_t StartContent(int cpu, pid_t& pid) {
  // The pipe carries the port from child to parent, as the child's variables are out of the
  // parent's reach after the fork.
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(fds[0]);
    bench::PinTo(cpu);  // before the service starts its threads, so they inherit it
    services::ContentOptions o;
    o.port = 0;
    o.folder = ZORVIK_SAMPLE_CONTENT_DIR;
    o.accessLog = false;
    o.loopThreads = 1;  // one core, one thread: as nginx's one worker
    o.log = [](const std::string&) {};
    services::ContentService svc(o);
    // Stays 0 when Start() throws, and 0 is what the parent takes as failure.
    uint16_t port = 0;
    try {
      port = uint16_t(svc.Start());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "content service: %s\n", e.what());
    }
    services::FaultRule stall;
    stall.path = "/stalled";
    stall.action = "stall";
    // Added before the port is written, so the rule is in force by the time a client can know
    // where to connect.
    svc.AddFault(stall);
    // _exit skips the atexit handlers, which belong to the parent.
    if (::write(fds[1], &port, sizeof port) != sizeof port || port == 0) _exit(1);
    ::close(fds[1]);
    // The service runs on its own threads; this one sleeps until the process is killed.
    for (;;) ::pause();
  }
  ::close(fds[1]);
  gServers.push_back(pid);
  uint16_t port = 0;
  // The parent has closed its write end above, so a child that dies early gives end of file here
  // and not an endless wait.
  if (::read(fds[0], &port, sizeof port) != sizeof port) port = 0;
  ::close(fds[0]);
  return port;
}

// Binding port 0 lets the kernel choose; the acceptor closes on return, so nginx can bind the
// number itself.
uint16_t FreePort() {
  boost::asio::io_context io;
  tcp::acceptor a(io, {boost::asio::ip::address_v4::loopback(), 0});
  return a.local_endpoint().port();
}

// nginx on one worker process pinned to `cpu`, serving the sample folder and `campaigns` as the list.
uint16_t StartNginx(int cpu, const std::string& nginx, const std::string& campaigns, pid_t& pid) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/zorvik-nginx-XXXXXX";
  if (!::mkdtemp(pattern)) return 0;
  // Set before anything is written, so KillServers removes the folder whichever way the run ends.
  gTempDir = pattern;
  const std::string dir = pattern;
  std::ofstream(dir + "/campaigns.json") << campaigns;
  const uint16_t port = FreePort();
  std::ofstream conf(dir + "/nginx.conf");
  // "daemon off" and "master_process off" keep nginx in the forked process, whose id Run uses for
  // CPU time. The temp paths point into the folder, so no system folder has to be writable.
  // "location =" matches without the query, so the list path with "?gameId=5" still gets
  // campaigns.json.
  conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
       << "/error.log;\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n  sendfile on;\n"
       << "  tcp_nopush on;\n  tcp_nodelay on;\n  keepalive_requests 1000000;\n  client_body_temp_path " << dir
       << ";\n  fastcgi_temp_path " << dir << ";\n  uwsgi_temp_path " << dir << ";\n  scgi_temp_path " << dir
       << ";\n  proxy_temp_path " << dir << ";\n"
       << "  types { application/json json; image/png png; image/jpeg jpg; video/mp4 mp4; application/zip zip; }\n"
       << "  default_type application/octet-stream;\n  server {\n    listen 127.0.0.1:" << port << ";\n    root "
       << ZORVIK_SAMPLE_CONTENT_DIR << ";\n    location = /api/v1/campaigns { default_type application/json; alias "
       << dir << "/campaigns.json; }\n  }\n}\n";
  // Flushes the file; nginx could otherwise read it half written.
  conf.close();
  pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    bench::PinTo(cpu);
    const std::string confPath = dir + "/nginx.conf";
    ::execl(nginx.c_str(), nginx.c_str(), "-q", "-p", dir.c_str(), "-c", confPath.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. A plain exit would run KillServers in this child, whose copy
    // of gServers names the content service.
    _exit(127);
  }
  gServers.push_back(pid);
  return ConnectsWithin(port, std::chrono::seconds(5)) ? port : 0;
}

// Drops items that are not positive numbers: "1,x,0,8" gives 1 and 8, and "x" gives an empty list,
// which leaves the table without rows.
std::vector<int> ParseList(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (const int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2;
  int serverCpu = 0;
  std::vector<int> clientCounts = {1, 8, 64};
  // Flags come in pairs, a name and its value, hence the step of two.
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return 2;
    }
    if (flag == "--seconds") seconds = std::max(0.5, std::atof(argv[i + 1]));
    else if (flag == "--server-cpu") serverCpu = std::atoi(argv[i + 1]);
    else if (flag == "--clients") clientCounts = ParseList(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--server-cpu C] [--clients 1,8,64]\n", argv[0]);
      return 2;
    }
  }
  // Registered before the first server starts, so the early returns below clean up too.
  std::atexit(KillServers);
  ::signal(SIGINT, OnSignal);
  ::signal(SIGTERM, OnSignal);
  ::signal(SIGHUP, OnSignal);
  ::signal(SIGPIPE, SIG_IGN);
  bench::AvoidCpu(serverCpu);  // the clients never share the servers' core

  pid_t ours = -1;
  const uint16_t port = StartContent(serverCpu, ours);
  if (port == 0) {
    std::fprintf(stderr, "the content service did not start\n");
    return 1;
  }
  const std::string listPath = "/api/v1/campaigns?gameId=5";
  std::string campaigns;
  {
    // The block closes this connection before the load begins.
    Client c(port);
    const auto status = c.Get(listPath);
    if (!status || *status != 200) {
      std::fprintf(stderr, "the campaign list did not come\n");
      return 1;
    }
    campaigns = c.body();
  }
  pid_t theirs = -1;
  // 0 means no nginx, and from here on decides whether its columns are printed.
  uint16_t nginxPort = 0;
  const std::string nginx = "/usr/sbin/nginx";
  if (::access(nginx.c_str(), X_OK) == 0) {
    nginxPort = StartNginx(serverCpu, nginx, campaigns, theirs);
    if (nginxPort == 0) std::fprintf(stderr, "nginx did not start: its column is left out\n");
  }

  struct Mix {
    const char* name;
    std::vector<std::string> paths;
  };
  const Mix mixes[] = {
      {"campaign list", {listPath}},
      {"small files", {"/media/glimmerkin-quest/en/logo.png", "/media/glimmerkin-quest/common/background.jpg",
                       "/media/glimmerkin-quest/common/backgroundVideo.mp4"}},
      {"mixed", {listPath, "/media/glimmerkin-quest/en/logo.png", "/media/glimmerkin-quest/common/background.jpg",
                 "/media/glimmerkin-quest/common/backgroundVideo.mp4", "/media/voices/en/voices"}},
  };
  std::printf("content load, %.1f s a step, servers on cpu %d%s\n", seconds, serverCpu,
              nginxPort ? "" : " (no nginx: nginx-light is not installed)");
  std::printf("%-14s %7s | %10s %8s %6s %9s |", "mix", "clients", "req/s", "p99 ms", "fails", "us cpu/req");
  if (nginxPort) std::printf(" %12s %8s %6s %9s | %7s", "nginx req/s", "p99 ms", "fails", "us cpu/req", "ratio");
  std::printf("\n");
  // Counts failures of the content service only; nginx's are printed but do not change the exit
  // code.
  long failures = 0;
  for (const auto& mix : mixes) {
    for (int clients : clientCounts) {
      const Step a = Run(ours, port, mix.paths, clients, seconds);
      failures += a.failures;
      const double rate = double(a.requests) / a.seconds;
      std::printf("%-14s %7d | %10.0f %8.2f %6ld %9.1f |", mix.name, clients, rate, a.p99ms, a.failures,
                  a.requests ? a.serverCpu * 1e6 / double(a.requests) : 0.0);
      if (nginxPort) {
        // Runs after the content service's step, not beside it, because both servers are pinned to
        // the same core.
        const Step b = Run(theirs, nginxPort, mix.paths, clients, seconds);
        const double theirRate = double(b.requests) / b.seconds;
        // A ratio above 1 means the content service answered more requests per second: 3000
        // against 2000 gives 1.50.
        std::printf(" %12.0f %8.2f %6ld %9.1f | %7.2f", theirRate, b.p99ms, b.failures,
                    b.requests ? b.serverCpu * 1e6 / double(b.requests) : 0.0, theirRate > 0 ? rate / theirRate : 0.0);
      }
      std::printf("\n");
    }
  }

  // Sixteen held requests (the most the service holds at once); four clients beside them keep being served.
  std::vector<std::thread> held;
  for (int i = 0; i < 16; ++i)
    held.emplace_back([port] { Client(port).Get("/stalled"); });
  // Time for the sixteen requests to reach the server before the measured clients start.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Index 2 is the "mixed" entry, so reordering `mixes` changes what is measured here.
  const Step stalled = Run(ours, port, mixes[2].paths, 4, seconds);
  std::printf("4 clients beside 16 held requests: %.0f req/s, %ld failures\n",
              double(stalled.requests) / stalled.seconds, stalled.failures);
  KillServers();  // the held requests end with the server
  // Has to follow the kill: these threads sit in a blocking read and would keep join waiting.
  for (auto& t : held) t.join();
  return stalled.failures == 0 && failures == 0 ? 0 : 1;
}
