// A four-device game with a player leaving: real zorvik-services and driver processes that go through the
// real registration, hosting, room list and waiting-room screens. The two-device games are in e2e_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"

namespace {

// The devices share one game, so they run on the wall clock rather than each at its own frame
// rate.
e2e::DeviceOptions Paced(double timeScale = 8) {
  e2e::DeviceOptions o;
  o.clock = "wall";
  o.timeScale = timeScale;
  return o;
}

// Ends on the host-or-join screen, where kHost and kJoin pick up, so one of them can be appended
// directly.
std::string Register(const std::string& name) {
  const std::string form = "RegistrationCanvas/RegInputFieldHolder/";
  return std::string(e2e::kFirstStart) + "wait-object " + form + "NameInput 20\n" +
         "type " + form + "NameInput " + name + "\n" +
         "key Tab\nframes 2\n"
         "type " + form + "EmailInput " + name + "@example.org\n" +
         "type " + form + "DivisionInput North\n"
         "tap RegistrationCanvas/GdprHolder/ConsentToggle\n"
         "frames 3\n"
         "tap RegistrationCanvas/CreateRoomBtn\n"
         "wait-object HostOrJoinRoomCanvas/MainHostJoinScreen 10\n";
}

// Has to go through Format first, which puts the room's size in place of %d; ends in the waiting
// room.
const char* kHost =
    "tap HostOrJoinRoomCanvas/MainHostJoinScreen/HostRoomBtn\n"
    "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/RoomNameInput Race\n"
    "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/MaxPlayersInput %d\n"
    "tap HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn\n"
    "wait-object WaitingRoomCanvas/PlayersListScreen 30\n";

// The row is picked by path, not by room name, which is enough while the session has a single
// room. The long wait for it covers the host, who may still be registering when the others open
// the list.
const char* kJoin =
    "tap HostOrJoinRoomCanvas/MainHostJoinScreen/JoinRoomBtn\n"
    "wait-object HostOrJoinRoomCanvas/AvailableRoomsListScreen/RoomsScroll/RoomsContentGrid/RoomRow/JoinBtn 40\n"
    "tap HostOrJoinRoomCanvas/AvailableRoomsListScreen/RoomsScroll/RoomsContentGrid/RoomRow/JoinBtn\n"
    "wait-object WaitingRoomCanvas/PlayersListScreen 30\n";

// Reaching the finish and seeing the end panel are separate waits, as the others may still be
// playing. The closing read gives the single "text" event that the test counts.
const char* kPlay =
    "wait-object MyKestoCanvas 60\n"
    "play-to-finish correct 150\n"
    "wait-object MyKestoCanvas/EndSessionPanel 150\n"
    "step 2\n"
    "read MyKestoCanvas/EndSessionPanel/Panel/Scroll/LeaderboardGrid\n";

// Replaces the first %d only and returns a pattern without one unchanged; with 4, kHost types
// "MaxPlayersInput 4".
std::string Format(const char* pattern, int n) {
  std::string s = pattern;
  const auto at = s.find("%d");
  if (at != std::string::npos) s.replace(at, 2, std::to_string(n));
  return s;
}

// Four players; Dov leaves after a few turns. The three others finish, every one of them sees the end
// panel and the same finishing list, without Dov.
TEST(E2EOnline, FourPlayersOneLeavesTheRestFinish) {
  e2e::Session session;
  session.StartServices();
  std::string host = Register("Ann") + Format(kHost, 4);
  // Start is tapped only after all three names have shown, so the game begins with four players
  // however slowly each one registers.
  for (const char* name : {"Bob", "Cyd", "Dov"}) host += std::string("wait-text * ") + name + " 90\n";
  host += "wait-object WaitingRoomCanvas/PlayersListScreen/StartGameBtn 10\n"
          "tap WaitingRoomCanvas/PlayersListScreen/StartGameBtn\n";
  auto& ann = session.AddDevice("ann", host + kPlay, Paced(5));
  auto& bob = session.AddDevice("bob", Register("Bob") + kJoin + kPlay, Paced(5));
  auto& cyd = session.AddDevice("cyd", Register("Cyd") + kJoin + kPlay, Paced(5));
  // Dov's script has no play action: it closes the rules, steps for 6 seconds, leaves and waits
  // for the scene to reload.
  auto& dov = session.AddDevice("dov", Register("Dov") + kJoin +
                                           "wait-object MyKestoCanvas 90\n"
                                           "wait-object MyKestoCanvas/RulesPanel/Panel/CloseBtn 10\n"
                                           "tap MyKestoCanvas/RulesPanel/Panel/CloseBtn\n"
                                           "step 6\n"
                                           "tap MyKestoCanvas/SidePanel/LeaveBtn\n"
                                           "wait-reload 20\n",
                                Paced(5));
  // One limit for all four devices together. It is an assertion because the checks below read
  // events that a killed device may not have written.
  ASSERT_TRUE(session.WaitAll(260)) << session.Report();
  EXPECT_TRUE(dov.Ok()) << dov.Describe();
  // Leaving may produce no finish event at all; if there is one, it must be marked as left and not
  // as a finished game.
  EXPECT_TRUE(dov.Events("finish").empty() || dov.Events("finish")[0]["left"].get<bool>());
  std::vector<e2e::Device*> stayed = {&ann, &bob, &cyd};
  for (e2e::Device* d : stayed) {
    SCOPED_TRACE(d->name());
    EXPECT_TRUE(d->Ok()) << d->Describe();
    ASSERT_EQ(d->Events("finish").size(), 1u) << d->Describe();
    const auto lists = d->Events("finish-list");
    ASSERT_FALSE(lists.empty());
    // Several lists can arrive during a game; the last one is the final standing, and it must
    // carry the ended flag.
    const auto& list = lists.back()["list"];
    EXPECT_TRUE(list["IsGameSessionEnded"].get<bool>());
    ASSERT_EQ(list["playerData"].size(), 3u) << list.dump();
    for (const auto& e : list["playerData"]) EXPECT_NE(e["playerName"], "Dov");
    // Ann comes first in the loop, so her own pass has already asserted that she has a list before
    // Bob's and Cyd's are compared with it.
    EXPECT_EQ(list, ann.Events("finish-list").back()["list"]);
    ASSERT_EQ(d->Events("text").size(), 1u) << "the end panel's leaderboard was read";
  }
  // The maps are compared whole, so any moves Dov made before leaving must match as well. Order
  // counts within each player's moves, not between players.
  EXPECT_EQ(e2e::Moves(ann), e2e::Moves(bob));
  EXPECT_EQ(e2e::Moves(ann), e2e::Moves(cyd));
}

}  // namespace
