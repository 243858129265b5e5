// Real processes: zorvik-services on ephemeral ports and driver processes, each a device with its own data
// folder playing the real main scene from a script.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/Harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::Admin;
using e2e::ReadText;
using e2e::WaitForReports;

e2e::DeviceOptions Wall() {
  e2e::DeviceOptions o;
  o.clock = "wall";
  return o;
}

// The report files a device keeps for a later re-send.
std::vector<std::string> LocalReports(const e2e::Device& d) {
  std::vector<std::string> out;
  const fs::path dir = fs::path(d.dataDir()) / "TempDataLocalSave";
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().string());
  return out;
}

// Each device goes through its first start, hosts a room of one, plays its own game until its pin stands
// on the last block, and sees itself on the leaderboard.
TEST(E2E, TwoDevicesEachPlayAGameOfTheirOwnToTheLeaderboard) {
  e2e::Session session;
  session.StartServices();
  const char* script =
      "start-local-game %s\n"
      "wait-text MyKestoCanvas/SidePanel/PlayerNameTxt %s\n"
      "expect-text MyKestoCanvas/SidePanel/PlayerNameTxt %s\n"
      "play-to-finish correct 50\n"
      "wait-object MyKestoCanvas/EndSessionPanel 10\n"
      "read MyKestoCanvas/EndSessionPanel/Panel/Scroll/LeaderboardGrid\n";
  auto scriptFor = [&](const std::string& name) {
    std::string s = std::string(e2e::kFirstStart) + script;
    for (std::size_t at; (at = s.find("%s")) != std::string::npos;) s.replace(at, 2, name);
    return s;
  };
  // Three times the game's pace: fewer frames for the same game, so a busy machine still ends it in time.
  e2e::DeviceOptions fast;
  fast.timeScale = 3;
  auto& ann = session.AddDevice("ann", scriptFor("Ann"), fast);
  auto& bob = session.AddDevice("bob", scriptFor("Bob"), fast);
  ASSERT_TRUE(session.WaitAll(55)) << session.Report();

  for (e2e::Device* d : {&ann, &bob}) {
    SCOPED_TRACE(d->name());
    EXPECT_TRUE(d->Ok()) << d->Describe();
    EXPECT_EQ(d->ExitCode(), 0) << d->Describe();
    const auto finishes = d->Events("finish");
    ASSERT_EQ(finishes.size(), 1u) << d->Describe();
    EXPECT_EQ(finishes[0]["player"], 1);
    EXPECT_EQ(finishes[0]["name"], d == &ann ? "Ann" : "Bob");
    // The room's master (this device, alone in its room) sends the finishing list back: first place, with
    // the score the finish carried; the leaderboard then shows the player.
    const auto lists = d->Events("finish-list");
    ASSERT_FALSE(lists.empty()) << d->Describe();
    const auto& list = lists.back()["list"];
    EXPECT_TRUE(list["IsGameSessionEnded"].get<bool>());
    ASSERT_EQ(list["playerData"].size(), 1u);
    EXPECT_EQ(list["playerData"][0]["playerPos"], 1);
    EXPECT_EQ(list["playerData"][0]["playerName"], finishes[0]["name"]);
    EXPECT_FLOAT_EQ(list["playerData"][0]["playerScores"].get<float>(), finishes[0]["scores"].get<float>());
    const auto texts = d->Events("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]["text"], finishes[0]["name"]) << "the leaderboard's first row names the player";

    // Every move was its own, each on from the last, the last one onto the final block where the pin
    // stands at the end.
    const auto moves = e2e::Moves(*d);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_FALSE(moves.at(1).empty());
    for (const auto& m : d->Events("move")) EXPECT_TRUE(m["own"].get<bool>());
    EXPECT_EQ(std::get<0>(moves.at(1).back()), 100);
    const auto positions = d->Events("positions");
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back()["pins"][0]["block"], 100);
    EXPECT_EQ(positions.back()["pins"][0]["name"].get<std::string>().rfind(d == &ann ? "Ann_" : "Bob_", 0), 0u)
        << "the pin carries the full network nickname";
    // Every answer the script gave was a right one and earned a walk (a jump adds a move of its own).
    const auto answers = d->Events("answer");
    int walks = 0;
    for (const auto& [to, jump] : moves.at(1)) walks += jump ? 0 : 1;
    EXPECT_EQ(static_cast<int>(answers.size()), walks);
  }
  EXPECT_NE(ann.dataDir(), bob.dataDir());
  for (e2e::Device* d : {&ann, &bob})
    EXPECT_TRUE(fs::exists(fs::path(d->dataDir()) / "preferences.json")) << d->name() << " keeps its own preferences";
}

// The registration form filled and sent, as a player does it after the first start.
std::string Register(const std::string& name) {
  return std::string(e2e::kFirstStart) +
         "wait-object RegistrationCanvas/RegInputFieldHolder/NameInput 20\n"
         "type RegistrationCanvas/RegInputFieldHolder/NameInput " + name + "\n"
         "type RegistrationCanvas/RegInputFieldHolder/EmailInput " + name + "@example.org\n"
         "type RegistrationCanvas/RegInputFieldHolder/DivisionInput North\n"
         "tap RegistrationCanvas/GdprHolder/ConsentToggle\n"
         "tap RegistrationCanvas/CreateRoomBtn\n"
         "wait-object HostOrJoinRoomCanvas/MainHostJoinScreen 20\n";
}

// The end of a game on a device: its own game over, then the leaderboard.
const char* kPlayToTheLeaderboard =
    "wait-object MyKestoCanvas 30\n"
    "play-to-finish correct 90\n"
    "wait-object MyKestoCanvas/EndSessionPanel 30\n"
    "read MyKestoCanvas/EndSessionPanel/Panel/Scroll/LeaderboardGrid\n";

// The same on the master, which stays until the reply to its report post (`reply`) is in.
std::string MasterToTheLeaderboard(const std::string& reply) {
  return "wait-object MyKestoCanvas 30\n"
         "play-to-finish correct 90\n"
         "wait-log \"" + reply + "\" 60\n"
         "wait-object MyKestoCanvas/EndSessionPanel 30\n"
         "read MyKestoCanvas/EndSessionPanel/Panel/Scroll/LeaderboardGrid\n";
}

// Registers, hosts a room of `limit`, waits until every one of `others` is in it and starts the game.
std::string HostScript(const std::string& name, const std::string& room, int limit,
                       const std::vector<std::string>& others) {
  std::string s = Register(name) +
                  "tap HostOrJoinRoomCanvas/MainHostJoinScreen/HostRoomBtn\n"
                  "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/RoomNameInput " + room + "\n"
                  "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/MaxPlayersInput " + std::to_string(limit) + "\n"
                  "tap HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn\n"
                  "wait-object WaitingRoomCanvas/PlayersListScreen 20\n";
  for (const auto& o : others) s += "wait-text WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid " + o + " 40\n";
  return s + "tap WaitingRoomCanvas/PlayersListScreen/StartGameBtn\n";
}

// Registers and joins the room from the room list.
std::string JoinScript(const std::string& name, const std::string& room) {
  return Register(name) +
         "tap HostOrJoinRoomCanvas/MainHostJoinScreen/JoinRoomBtn\n"
         "tap-row HostOrJoinRoomCanvas/AvailableRoomsListScreen/RoomsScroll/RoomsContentGrid " + room + " JoinBtn 40\n"
         "wait-object WaitingRoomCanvas/PlayersListScreen 20\n";
}

// Devices that play each other keep to the wall clock, at twenty times the pace.
e2e::DeviceOptions Paced() {
  e2e::DeviceOptions o;
  o.clock = "wall";
  o.timeScale = 20;
  return o;
}

// Two devices: one registers and hosts a room for two, the other registers and joins it from the room list,
// the host starts the game, and both play it to the leaderboard; each saw every move of both pins alike.
TEST(E2E, TwoPlayersPlayAWholeGameToTheLeaderboard) {
  e2e::Session session;
  session.StartServices({"--test-hooks"});
  auto& ann = session.AddDevice("ann", HostScript("Ann", "Duel", 2, {"Bob"}) + MasterToTheLeaderboard("1Status: SUCCESS"),
                                Paced());
  auto& bob = session.AddDevice("bob", JoinScript("Bob", "Duel") + kPlayToTheLeaderboard, Paced());
  ASSERT_TRUE(session.WaitAll(120)) << session.Report();
  for (e2e::Device* d : {&ann, &bob}) {
    SCOPED_TRACE(d->name());
    ASSERT_TRUE(d->Ok()) << session.Report();
    const auto lists = d->Events("finish-list");
    ASSERT_FALSE(lists.empty());
    const auto& list = lists.back()["list"];
    EXPECT_TRUE(list["IsGameSessionEnded"].get<bool>());
    ASSERT_EQ(list["playerData"].size(), 2u);
    EXPECT_EQ(list, ann.Events("finish-list").back()["list"]) << "one finishing list on every device";
    EXPECT_EQ(d->Events("finish").size(), 1u);
  }
  // Both pins' moves, in order, the same on both devices: each device walked the other's pin as it moved.
  const auto annMoves = e2e::Moves(ann), bobMoves = e2e::Moves(bob);
  ASSERT_EQ(annMoves.size(), 2u) << session.Report();
  EXPECT_EQ(annMoves, bobMoves);
  for (const auto& [player, moves] : annMoves) EXPECT_FALSE(moves.empty()) << "player " << player;
  EXPECT_EQ(ann.Events("positions").back()["pins"], bob.Events("positions").back()["pins"]);
  // The master's report of the game is the one row in the service's store, byte for byte its testReport.json.
  const int content = session.services().port("content");
  const auto rows = WaitForReports(content, 1);
  ASSERT_EQ(rows.size(), 1u) << session.Report();
  EXPECT_EQ(rows[0], ReadText(ann.dataDir() + "/testReport.json"));
  EXPECT_TRUE(LocalReports(ann).empty());
}

// The report endpoint failing: the master keeps the report in its data folder; once the service answers
// again, the next start of the game sends it, and it is stored.
TEST(E2E, AReportTheServiceRefusedIsStoredAtTheNextStart) {
  e2e::Session session;
  session.StartServices({"--test-hooks"});
  const int content = session.services().port("content");
  ASSERT_EQ(Admin(content, "POST", "/_admin/faults", R"({"path":"/api/v1/session_result","action":"status","times":1})").first,
            200);
  auto& ann = session.AddDevice("ann", HostScript("Ann", "Duel", 2, {"Bob"}) +
                                           MasterToTheLeaderboard("REPORT WAS SAVED TO THE LOCAL STORAGE"),
                                Paced());
  auto& bob = session.AddDevice("bob", JoinScript("Bob", "Duel") + kPlayToTheLeaderboard, Paced());
  ASSERT_TRUE(session.WaitAll(120)) << session.Report();
  ASSERT_TRUE(ann.Ok()) << session.Report();
  ASSERT_TRUE(bob.Ok()) << session.Report();
  const std::string report = ReadText(ann.dataDir() + "/testReport.json");
  ASSERT_FALSE(report.empty());
  const auto kept = LocalReports(ann);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadText(kept[0]), report);
  EXPECT_TRUE(WaitForReports(content, 0, 0).empty());

  // The one failure has passed (the rule held for one post): the service answers again.
  auto& again = session.AddDevice("ann", "wait-log \"1Status: SUCCESS\" 40\n", Paced());
  ASSERT_TRUE(session.WaitAll(60)) << session.Report();
  ASSERT_TRUE(again.Ok()) << session.Report();
  const auto rows = WaitForReports(content, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], report);
  EXPECT_TRUE(LocalReports(ann).empty());
}

// The service gone mid-game: each device says so once, offers the reconnect, and goes on without a hang.
TEST(E2E, TheServiceKilledMidGameIsReportedOnceOnEveryDevice) {
  e2e::Session session;
  session.StartServices();
  const std::string afterStart =
      "wait-object MyKestoCanvas 30\n"
      "play-until ConnectionCanvas/DisconnectedPopup 90\n"
      "read ConnectionCanvas/DisconnectedPopup\n"
      "wait-object ConnectionCanvas/DisconnectedPopup/Panel/ReconnectBtn 5\n"
      "step 30\n"
      "frames 5\n"
      "read ConnectionCanvas/DisconnectedPopup\n";
  auto& ann = session.AddDevice("ann", HostScript("Ann", "Cut", 2, {"Bob"}) + afterStart, Paced());
  auto& bob = session.AddDevice("bob", JoinScript("Bob", "Cut") + afterStart, Paced());
  // Mid-game: each device has walked the other's pin at least once.
  const auto sawOther = [](const e2e::Json& e) { return e["event"] == "move" && e["own"] == false; };
  ASSERT_TRUE(ann.WaitFor(sawOther, 90)) << session.Report();
  ASSERT_TRUE(bob.WaitFor(sawOther, 30)) << session.Report();
  session.services().Kill();
  ASSERT_TRUE(session.WaitAll(60)) << session.Report();
  for (e2e::Device* d : {&ann, &bob}) {
    SCOPED_TRACE(d->name());
    EXPECT_TRUE(d->Ok()) << d->Describe();
    const auto texts = d->Events("text");
    ASSERT_EQ(texts.size(), 2u) << d->Describe();
    for (const auto& t : texts) {
      EXPECT_TRUE(t["active"].get<bool>()) << "the popup stays up";
      EXPECT_NE(t["text"].get<std::string>().find("connection"), std::string::npos) << t.dump();
    }
    std::ifstream log(fs::path(d->dataDir()) / "zorvik.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    std::size_t losses = 0;
    for (std::size_t at = 0; (at = text.find("OnDisconnected with reason", at)) != std::string::npos; ++at) ++losses;
    EXPECT_EQ(losses, 1u) << "the loss is reported once";
  }
}

// A line that cannot be carried out ends the driver at once with an "error" event naming the line, and
// exit code 1; the lines after it are not run.
TEST(E2E, AFailedLineEndsTheDriverWithItsError) {
  struct Case {
    std::string name, script, message;
    int line;
  };
  const std::vector<Case> cases = {
      {"missing", "frames 2\ntap Nowhere/Button\nframes 1\n", "no object at Nowhere/Button", 2},
      {"hidden", "tap MyKestoCanvas/SidePanel/DiceButton\n", "MyKestoCanvas/SidePanel/DiceButton is not shown", 1},
      {"unknown", "# first\nfrobnicate now\n", "no action named \"frobnicate\"", 2},
      {"waiting", "wait-object MyKestoCanvas/EndSessionPanel 0.5\n",
       "gave up waiting for MyKestoCanvas/EndSessionPanel to show", 1},
      {"badarg", "step soon\n", "step: seconds must be a number of seconds, not \"soon\"", 1},
  };
  e2e::Session session;
  for (const auto& c : cases) session.AddDevice(c.name, c.script);
  ASSERT_TRUE(session.WaitAll(40)) << session.Report();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto& d = session.device(i);
    EXPECT_EQ(d.ExitCode(), 1) << d.Describe();
    const auto errors = d.Events("error");
    ASSERT_EQ(errors.size(), 1u) << d.Describe();
    EXPECT_EQ(errors[0]["message"], cases[i].message);
    EXPECT_EQ(errors[0]["line"], cases[i].line);
    for (const auto& a : d.Events("action")) EXPECT_LT(a["line"].get<int>(), cases[i].line) << "nothing after it ran";
    ASSERT_FALSE(d.Events("end").empty());
    EXPECT_FALSE(d.Ok());
  }
}

// A device that never ends is killed at the session's deadline, and a session that goes out of scope
// (a failed assertion, an exception) takes every child and its folder with it.
TEST(E2E, HangingDevicesAreKilledOnEveryExit) {
  pid_t servicesPid = 0, leftPid = 0;
  std::string folder;
  {
    e2e::Session session;
    folder = session.folder();
    session.StartServices();
    auto& stuck = session.AddDevice("stuck", "step 3600\n", Wall());
    ASSERT_TRUE(stuck.WaitFor([](const e2e::Json& e) { return e["event"] == "start"; }, 20)) << stuck.Describe();
    EXPECT_FALSE(session.WaitAll(1.0));
    EXPECT_TRUE(stuck.killedAtDeadline());
    EXPECT_EQ(stuck.ExitCode(), 128 + SIGKILL);
    EXPECT_TRUE(stuck.Events("end").empty()) << "it never got to its end";

    auto& left = session.AddDevice("left", "step 3600\n", Wall());
    ASSERT_TRUE(left.WaitFor([](const e2e::Json& e) { return e["event"] == "start"; }, 20)) << left.Describe();
    servicesPid = session.services().pid();
    leftPid = left.pid();
    // The session ends here with the device and the services still running.
    ASSERT_TRUE(left.Running());
    ASSERT_TRUE(session.services().Running());
  }
  for (pid_t pid : {servicesPid, leftPid}) {
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1) << "process " << pid << " outlived its session";
    EXPECT_EQ(errno, ESRCH);
  }
  EXPECT_FALSE(fs::exists(folder)) << "the session's folder is removed";
}

}  // namespace
