// Load driver for the content service over the sample folder: N clients on keep-alive connections fetch the
// campaign list and media for a fixed time. Prints requests, failures and the throughput ratio to one client,
// also with the maximum of 16 stalled requests held, which must not stop the others.
//
//   content_load [seconds-per-step]   (default 2)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <httplib.h>

#include "services/content/ContentService.h"

namespace {

struct Step {
  long requests = 0;
  long failures = 0;
};

Step Run(int port, int clients, double seconds) {
  static const char* kPaths[] = {"/api/v1/campaigns?gameId=5", "/media/glimmerkin-quest/en/logo.png",
                                 "/media/glimmerkin-quest/common/background.jpg",
                                 "/media/glimmerkin-quest/common/backgroundVideo.mp4", "/media/voices/en/voices"};
  std::atomic<long> requests{0}, failures{0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(5, 0);
      for (int i = c; std::chrono::steady_clock::now() < end; ++i) {
        auto res = client.Get(kPaths[i % 5]);
        ++requests;
        if (!res || res->status != 200) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  return {requests.load(), failures.load()};
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  services::ContentOptions o;
  o.port = 0;
  o.folder = ZORVIK_SAMPLE_CONTENT_DIR;
  o.accessLog = false;
  services::ContentService svc(o);
  const int port = svc.Start();

  const Step one = Run(port, 1, seconds);
  std::printf("clients  requests  failures  ratio-to-1\n");
  std::printf("%7d %9ld %9ld %11.2f\n", 1, one.requests, one.failures, 1.0);
  for (int clients : {4, 8}) {
    const Step s = Run(port, clients, seconds);
    std::printf("%7d %9ld %9ld %11.2f\n", clients, s.requests, s.failures, double(s.requests) / double(one.requests));
  }

  // Sixteen held requests take sixteen workers; the rest keep serving.
  services::FaultRule stall;
  stall.path = "/stalled";
  stall.action = "stall";
  svc.AddFault(stall);
  std::vector<std::thread> held;
  for (int i = 0; i < 16; ++i) {
    held.emplace_back([port] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      client.Get("/stalled");
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Step stalled = Run(port, 4, seconds);
  std::printf("4 clients beside 16 stalled: %ld requests, %ld failures, ratio to 1 client %.2f\n", stalled.requests,
              stalled.failures, double(stalled.requests) / double(one.requests));
  svc.ClearFaults();
  for (auto& t : held) t.join();
  svc.Stop();
  return stalled.failures == 0 && one.failures == 0 ? 0 : 1;
}
