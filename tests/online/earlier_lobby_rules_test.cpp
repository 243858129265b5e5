// The earlier lobby's matchmaking rules on their own: the next room number, which rooms belong to this game
// and campaign, which can take a player, and the "still inside" test.
#include <gtest/gtest.h>

#include "online/LobbyManager.h"
#include "online/LobbyShared.h"

namespace zorvik {
namespace {

realtime::RoomInfo Room(const std::string& name, int count = 1, int limit = 45, bool open = true, bool visible = true) {
  realtime::RoomInfo r;
  r.name = name;
  r.playerCount = count;
  r.maxPlayers = limit;
  r.isOpen = open;
  r.isVisible = visible;
  return r;
}

TEST(EarlierLobbyRules, NextRoomNumberFollowsTheLargestListedNumber) {
  struct Case {
    std::vector<std::string> names;
    int next;
  };
  const Case cases[] = {
      {{}, 1},
      {{"Zorvik_LIVESpring_3", "Other_GAMEAutumn_7"}, 8},  // whatever game or campaign
      {{"Zorvik_LIVESpring_12", "Zorvik_LIVESpring_9"}, 13},
      {{"Zorvik_LIVESpring_abc", "Zorvik_Live_Room1"}, 1},  // not a whole number: left out
      {{"Zorvik_LIVESpring_", "Zorvik_LIVESpring_-4", "Zorvik_LIVESpring_ 5", "Zorvik_LIVESpring_2"}, 3},
      {{"42"}, 43},                                     // a name without "_" is its own last part
      {{"Zorvik_LIVESpring_99999999999999999999", "Zorvik_LIVESpring_4"}, 5},  // no overflow
      {{"Zorvik_LIVESpring_2147483647", "Zorvik_LIVESpring_6"}, 7},
  };
  for (const auto& c : cases) {
    std::vector<realtime::RoomInfo> rooms;
    for (const auto& n : c.names) rooms.push_back(Room(n));
    EXPECT_EQ(LobbyManager::NextRoomNumber(rooms), c.next) << ::testing::PrintToString(c.names);
  }
}

TEST(EarlierLobbyRules, FittingRoomsNameThisGameGroupAndCampaign) {
  struct Case {
    const char* room;
    bool fits;
  };
  const Case cases[] = {
      {"Zorvik_LIVESpring_1", true},
      {"Zorvik_LIVESpring Fair_2", true},  // "contains", as the names are matched
      {"Zorvik_LIVEAutumn_1", false},      // another campaign
      {"Zorvik_liveSpring_1", false},      // the group text is upper case in these names
      {"Other_LIVESpring_1", false},       // another game
      {"Zorvik_Live_Spring", false},       // a live lobby room: mixed-case group text
  };
  for (const auto& c : cases)
    EXPECT_EQ(LobbyManager::FitsCurrentGame(c.room, " Live ", " Spring ", " Zorvik "), c.fits) << c.room;
}

TEST(EarlierLobbyRules, OnlyOpenVisibleRoomsBelowTheirLimitTakeAPlayer) {
  struct Case {
    realtime::RoomInfo room;
    bool takes;
  };
  const Case cases[] = {
      {Room("a", 44, 45), true},
      {Room("b", 45, 45), false},
      {Room("c", 1, 1), false},
      {Room("d", 1, 45, false), false},
      {Room("e", 1, 45, true, false), false},
      {Room("f", 3, 0), true},  // no limit
  };
  for (const auto& c : cases) EXPECT_EQ(LobbyManager::CanTakeAPlayer(c.room), c.takes) << c.room.name;
}

TEST(EarlierLobbyRules, StillInsideComparesFullNicknames) {
  const std::vector<std::string> room = {"Ann_a1b2", "Bob_c3d4"};
  struct Case {
    const char* nick;
    bool inside;
  };
  const Case cases[] = {
      {"Ann_a1b2", true},
      {"Ann", false},       // a plain name is not a nickname
      {"Ann_ffff", false},  // another player who typed the same name
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LobbyManager::IsAmongPlayers(c.nick, room), c.inside) << c.nick;
  EXPECT_FALSE(LobbyManager::IsAmongPlayers("", {""}));
}

TEST(EarlierLobbyRules, TheRoomCacheKeepsRoomsThatLaterUpdatesDoNotName) {
  RoomListCache cache;
  auto all = cache.Apply({Room("A_B_1"), Room("A_B_2")});
  ASSERT_EQ(all.size(), 2u);
  // Later updates carry only what changed.
  all = cache.Apply({Room("A_B_2", 3)});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "A_B_1");
  EXPECT_EQ(all[1].playerCount, 3);
  realtime::RoomInfo gone = Room("A_B_1");
  gone.removedFromList = true;
  all = cache.Apply({gone, Room("A_B_3", 1, 45, true, false)});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, "A_B_2");
}

}  // namespace
}  // namespace zorvik
