#pragma once
// The real main scene headless, one device, against a live in-process realtime server; scripted bot
// clients play the other devices. Frames run on the manual clock while real time passes for the sockets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/realtime/Client.h"
#include "net/realtime/View.h"
#include "platform/net/realtime/Bots.h"
#include "services/realtime/TestServer.h"
#include "support/SceneDriver.h"

namespace zorvik::onlinetest {

// A bot: a client of its own with a recorder, and views 1 and 2 that record every remote call it receives.
struct Peer {
  std::unique_ptr<realtime::Client> client;
  rttest::Recorder recorder;
  realtime::ViewCore clientView{1}, serverView{2};
  std::vector<std::string> calls;  // "Method(arg, ...)"
  std::vector<std::string> texts;  // the first text argument of each call ("" without one)

  Peer(const std::string& nick, int port);
  ~Peer();
  void Listen(realtime::ViewCore& view, const std::string& method);
};

class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs after the engine was reset, before the main scene is built (a window, say).
  virtual void BeforeScene() {}

  // Frames until done() or `wallSeconds` of real time pass.
  bool RunUntil(const std::function<bool()>& done, double wallSeconds = 5.0);
  // Game time passes (frames of 1/60 s), the peers pumped.
  void Step(double gameSeconds);
  Peer& AddPeer(const std::string& nick);
  realtime::Client& client() { return realtime::Client::Default(); }

  // The form filled and sent: the device is on the host-or-join screen, connected and in the lobby.
  void Register(const std::string& name, const std::string& email = "ann@example.com",
                const std::string& division = "North");
  // Hosts `room` for `limit` players through the host form; true once in the room.
  bool Host(const std::string& room, const std::string& limit);

  std::unique_ptr<rttest::TestServer> server;
  std::vector<std::unique_ptr<Peer>> peers;
  support::SceneDriver driver;
  std::string dataDir;
};

}  // namespace zorvik::onlinetest
