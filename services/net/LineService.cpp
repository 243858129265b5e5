/*
 * Runs a line service around one loop thread. start binds the listener and arms the ticker before
 * that thread exists, stop shuts both down on the loop before ending the thread, and admin carries
 * a command onto the loop and brings its answer back.
 */
#include "services/net/LineService.h"

#include <nlohmann/json.hpp>

#include <thread>

namespace services {

void LineServiceRunner::start(LineServiceConfig config, LineListener::AcceptHandler accept, std::function<void()> tick,
                              Command command) {
  config_ = std::move(config);
  command_ = std::move(command);
  // A failed bind throws here, before the loop thread is started.
  listener_.listen(config_.name, config_.host, config_.port, config_.limits, std::move(accept));
  ticker_.start(std::chrono::milliseconds(100), std::move(tick));
  loop_.start();
}

void LineServiceRunner::stop(const std::function<void()>& shutdown, const std::function<bool()>& pending) {
  if (!loop_.running()) return;
  loop_.run([&] {
    listener_.close();
    ticker_.cancel();
    shutdown();
  });
  // Fifty polls with 10-ms sleeps make up the half second; sleeping on the caller's thread leaves
  // the loop free to write.
  for (int i = 0; i < 50; ++i) {
    bool busy = false;
    loop_.run([&] { busy = pending(); });
    if (!busy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  loop_.stop();
}

std::string LineServiceRunner::admin(const std::string& command) {
  auto words = SplitCommand(command);
  if (!words.empty() && words[0] == config_.name) words.erase(words.begin());
  // Shared, not on this stack: after a 5-s wait gives up, the command may still run on the loop.
  auto out = std::make_shared<std::string>();
  if (!loop_.run([this, out, words] { *out = command_(words); }))
    return nlohmann::json{{"ok", false}, {"error", config_.name + " service not running"}}.dump();
  return *out;
}

}  // namespace services
