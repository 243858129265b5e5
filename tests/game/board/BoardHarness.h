#pragma once
// A small board (30 blocks, a ladder 4->14, a snake head 28->12) built by the board screen's own builder,
// in a real room of a live in-process realtime server (bot clients are the other players), with the real
// quiz components filled in (not started: the tests answer for the quiz), and recorders for the bus and for
// every pin's block.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BoardPayloads.h"
#include "core/MSG_ID.h"
#include "core/User.h"
#include "engine/Engine.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#include "game/board/Win.h"
#include "platform/net/realtime/Bots.h"
#include "services/realtime/TestServer.h"

namespace boardtest {

struct BusRecord {
  double t = 0;
  zorvik::MSG_ID id{};
  std::string json;  // the payload as JSON (a text payload as it is)
  std::shared_ptr<zorvik::User> user;
};

struct Placement {
  double t = 0;
  int block = 0;  // 0: not on a block
  friend bool operator==(const Placement&, const Placement&) = default;
};

class BoardTest : public ::testing::Test {
 protected:
public:
  static constexpr double kDt = 0.005;

 protected:

  void SetUp() override;
  void TearDown() override;
  // A data folder of the test's own: the store's files in the user's folder must not replace the fixture's texts.
  std::filesystem::path dataDir_;

  // Fills a room of `players` in join order, this device the `own`-th (the creator, player 1, is the master),
  // builds the small board and sets a game up for the room.
  void StartGame(int players, int own);
  // Only the room: the players (named `names`, else the fixture's four) join in order and this device is the
  // `own`-th.
  void EnterRoom(int players, int own, std::vector<std::string> names = {});
  // Pumps this device's client and the bots (no frames run) until done() or a few seconds pass.
  bool PumpUntil(const std::function<bool()>& done);
  // The bot playing player `number`.
  rttest::Bot& BotOf(int number);
  realtime::Client& client() { return realtime::Client::Default(); }
  void Run(double seconds) { engine::RunFor(seconds, kDt); }
  double Now() const { return engine::Time::timeAsDouble(); }

  zorvik::Game& game() { return *zorvik::Game::instance.get(); }
  zorvik::ClientManager& cm() { return *zorvik::ClientManager::Instance.get(); }
  zorvik::Manager& manager() { return *game().manager.get(); }
  zorvik::Player& player() { return *manager().player.get(); }
  zorvik::Win& win() { return *game().win.get(); }
  int own() { return player().pl_ID; }

  // Puts pin `number` on block p (0 = home) without a walk.
  void SetPosition(int number, int p);
  // Rolls with a scripted face and runs to the decision (1.1 s after the tap).
  void Roll(int face);
  void AnswerCorrect();
  void AnswerWrong();
  void TapOwnPin();

  std::vector<BusRecord> Bus(zorvik::MSG_ID id) const;
  std::vector<Placement> Placements(int number) const;  // block changes of pin `number`
  int CountLog(const std::string& fragment) const { return static_cast<int>(engine::Log::Count(fragment)); }

  // The own player record, held by the quiz manager.
  zorvik::User& OwnUser();

  std::unique_ptr<rttest::TestServer> server;
  std::vector<std::unique_ptr<rttest::Bot>> bots;
  std::vector<std::string> nicks;  // the room's players in join order
  engine::GameObject* holder = nullptr;  // kept across loads
  std::vector<BusRecord> bus;
  std::vector<std::vector<Placement>> placements{5};
  // Times at which the die became free.
  std::vector<double> dieFreed;

 private:
  std::vector<engine::HookId> hooks_;
  std::vector<int> last_ = std::vector<int>(5, -1);
  bool dieWasFree_ = true;
};

}  // namespace boardtest
