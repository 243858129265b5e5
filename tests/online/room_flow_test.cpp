// Hosting, the room list and joining, the countdown, start and leave, in the real main scene against a live
// realtime server, with bots as the other devices.
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/loaders/UITextHolder.h"
#include "online/HostJoinRoomManager.h"
#include "online/LobbyManager2.h"
#include "online/RoomDetails.h"
#include "online/Timer.h"
#include "tests/online/OnlineHarness.h"

namespace zorvik::onlinetest {
namespace {

using support::SceneDriver;

// The path of the one failure label that both the host form and a full row in the room list write
// to, so the tests read every such refusal from here.
constexpr const char* kFailure = "HostOrJoinRoomCanvas/RoomJoinFailureText";

class RoomFlow : public OnlineTest {
 protected:
  ClientManager& cm() { return *ClientManager::Instance; }
  // Compares the whole recorded call, arguments and brackets included, so a call without arguments
  // has to be given as "LoadBoardGameData()".
  bool Has(const Peer& p, const std::string& call) {
    return std::find(p.calls.begin(), p.calls.end(), call) != p.calls.end();
  }
  // Counts the calls that begin with the prefix. A bare method name counts it with any arguments,
  // while "StartTimerAtNewJoinedUser(2)" counts only restarts that carry a 2.
  int Count(const Peer& p, const std::string& prefix) {
    int n = 0;
    for (const auto& c : p.calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // Row texts of the room list: "name count/limit" per shown row.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    // Slots in allRooms can be null or hold a row that is no longer alive, and both are passed
    // over, so the size of the result is the number of rows that really exist.
    for (auto& row : HostJoinRoomManager::instance->allRooms)
      if (row && row->IsAlive())
        if (auto* d = row->GetComponent<RoomDetails>())
          out.push_back(d->roomNameText->text + " " + d->playersInRoomText->text);
    // Sorting makes the comparison independent of the order in which the lobby reported the rooms.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Returns once the bot is inside its own room, so the room exists before the test goes on. Tests
  // keep the returned reference while they add more peers, which relies on the harness not moving
  // the peers it already holds.
  Peer& HostingBot(const std::string& nick, const std::string& room, int limit) {
    Peer& p = AddPeer(nick);
    p.client->createRoom(room, {limit, true, true});
    // This has to be EXPECT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a reference.
    EXPECT_TRUE(RunUntil([&p] { return p.client->inRoom(); }));
    return p;
  }
};

TEST_F(RoomFlow, HostFormRefusesBadInputThenCreatesTheRoomWithItsProperties) {
  Register("Ann");
  ASSERT_TRUE(driver.Tap("HostOrJoinRoomCanvas/MainHostJoinScreen/HostRoomBtn"));
  driver.Frames(2);
  auto* hj = HostJoinRoomManager::instance.get();
  struct Case {
    const char* name;
    const char* limit;
    const char* id;
    const char* shown;
  };
  // One blank field each way, the numbers just outside 1 to 4, and text that is not a number. The
  // last three share one message.
  const Case refused[] = {
      {"", "2", "fillAllRequiredFieldsTxt", "Please fill all the required fields"},
      {"Room1", "", "fillAllRequiredFieldsTxt", "Please fill all the required fields"},
      {"Room1", "0", "enterValidPlayersRoomLimitTxt", "Players should be less then or equal to 4"},
      {"Room1", "5", "enterValidPlayersRoomLimitTxt", "Players should be less then or equal to 4"},
      {"Room1", "two", "enterValidPlayersRoomLimitTxt", "Players should be less then or equal to 4"},
  };
  for (const auto& c : refused) {
    hj->roomCreateInputfield->SetText(c.name);
    hj->roomMaxPlayersInputfield->SetText(c.limit);
    ASSERT_TRUE(driver.Tap("HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn"));
    driver.Frames(1);
    EXPECT_TRUE(SceneDriver::IsActive(kFailure)) << c.name << "/" << c.limit;
    EXPECT_EQ(SceneDriver::TextOf(kFailure), LobbyText(c.id, c.shown)) << c.name << "/" << c.limit;
    EXPECT_TRUE(SceneDriver::IsActive("HostOrJoinRoomCanvas/HostRoomNameInputScreen"));
    // The message has to be gone before the next case. Otherwise the visible check of the next
    // round could pass on the message left by this one.
    Step(4.1);
    EXPECT_FALSE(SceneDriver::IsActive(kFailure));
  }
  EXPECT_FALSE(client().inRoom());

  // The watcher enters the lobby before the room is made; its recorded events are searched further
  // down for the new room's entry.
  Peer& watcher = AddPeer("Bob_b1");
  watcher.client->joinLobby();
  hj->roomCreateInputfield->SetText("Room1");
  hj->roomMaxPlayersInputfield->SetText("02");  // a leading zero reads as its number
  ASSERT_TRUE(driver.Tap("HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn"));
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }, 8.0));
  // currentRoom() is dereferenced here, which is why the wait for inRoom() above is an ASSERT.
  realtime::Room& room = *client().currentRoom();
  EXPECT_EQ(room.name(), "Zorvik_Live_Room1");
  EXPECT_EQ(room.maxPlayers(), 2);
  EXPECT_TRUE(client().isMasterClient());
  // The properties may arrive after the join itself. Waiting for all four keeps the at() calls
  // below from throwing on a key that is not there yet.
  ASSERT_TRUE(RunUntil([&] { return room.customProperties().size() == 4; }));
  EXPECT_EQ(std::get<std::string>(room.customProperties().at("GN")), "Zorvik");
  EXPECT_EQ(std::get<std::string>(room.customProperties().at("RN")), "Room1");
  EXPECT_EQ(std::get<std::string>(room.customProperties().at("RID")), "1");
  // Only the type is checked, not the value: std::holds_alternative fails if the number was stored
  // as another type, such as a string.
  EXPECT_TRUE(std::holds_alternative<int32_t>(room.customProperties().at("campaign")));
  EXPECT_EQ(LobbyManager2::Instance->CreatedRoomName(), "Zorvik_Live_Room1");
  // The waiting room with the countdown and the master's start button.
  Step(1.2);
  EXPECT_TRUE(SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen"));
  EXPECT_EQ(SceneDriver::TextOf("WaitingRoomCanvas/PlayersListScreen/RoomNameText"), "Room1");
  const float left = Timer::Instance->remaingTime;
  EXPECT_GT(left, 80.0f);
  // The countdown starts at 90 seconds, so after a step of 1.2 it can be at most 88.8. The lower
  // bound of 80 leaves room for the time spent in the waits above.
  EXPECT_LT(left, 89.0f);
  // The label shows whole seconds cut off, not rounded: 88.8 reads "88". The value is taken once
  // into left so that both checks look at the same moment.
  EXPECT_EQ(SceneDriver::TextOf("WaitingRoomCanvas/PlayersListScreen/TimerText"), std::to_string(static_cast<int>(left)));
  EXPECT_TRUE(SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen/StartGameBtn"));
  EXPECT_FALSE(SceneDriver::IsActive("HostOrJoinRoomCanvas/WaitingScreen"));
  // The lobby lists it for everyone else.
  EXPECT_TRUE(RunUntil([&] {
    for (const auto& e : watcher.recorder.events)
      if (e.find("Zorvik_Live_Room1 1/2 open visible") != std::string::npos) return true;
    return false;
  }));

  // The same name again is refused before anything is sent.
  Peer& other = AddPeer("Cy_c1");
  other.client->joinLobby();
  ASSERT_TRUE(RunUntil([&] { return other.client->inLobby(); }));
  realtime::RoomInfo listed;
  listed.name = "Zorvik_Live_Room2";
  listed.maxPlayers = 2;
  listed.playerCount = 1;
  // The entry goes straight into the cached list, so the name check meets a taken name without a
  // second real room being hosted.
  LobbyManager2::Instance->currentRoomsList.push_back(listed);
  CustomRoomInfo dup;
  // The form passes the typed name, while the list holds the full one. "Room2" has to be
  // recognised as "Zorvik_Live_Room2" for the refusal to happen.
  dup.roomName = "Room2";
  dup.playersLimit = 2;
  // The waiting screen is put up first, as after a tap on create, so the check below shows that
  // the refusal leads back to the host form.
  hj->ShowWaitingScreen("Create");
  LobbyManager2::Instance->StartRoutine(LobbyManager2::Instance->ValidateRoomNameToCreate(dup));
  driver.Frames(1);
  EXPECT_EQ(SceneDriver::TextOf(kFailure), "Room with the same name already exist!!!");
  EXPECT_TRUE(SceneDriver::IsActive("HostOrJoinRoomCanvas/HostRoomNameInputScreen"));
  EXPECT_TRUE(LobbyManager2::Instance->roomAlreadyExists);
}

TEST_F(RoomFlow, EnteringDevicesAskTheMasterForItsTimeAndTheRoomName) {
  Register("Ann");
  ASSERT_TRUE(Host("Room1", "3"));
  Step(10.0);  // the master's countdown is at 80 now
  Peer& bob = AddPeer("Bob_b1");
  // The bots start listening before they join, so that no answer sent after they enter is missed.
  bob.Listen(bob.clientView, "StartTimerAtNewJoinedUser");
  bob.Listen(bob.clientView, "ReceiveRoomName");
  Peer& cy = AddPeer("Cy_c1");
  cy.Listen(cy.clientView, "StartTimerAtNewJoinedUser");
  cy.Listen(cy.clientView, "ReceiveRoomName");
  // Cy joins before Bob although Bob was added first, and each join is awaited. That fixes the
  // join order as Ann, Cy, Bob, which the players list is checked against.
  ASSERT_TRUE(cy.client->joinRoom("Zorvik_Live_Room1"));
  ASSERT_TRUE(RunUntil([&] { return cy.client->inRoom(); }));
  ASSERT_TRUE(bob.client->joinRoom("Zorvik_Live_Room1"));
  ASSERT_TRUE(RunUntil([&] { return bob.client->inRoom(); }));
  // Bob enters as every device does: the remaining time, then the room name for the chat.
  bob.client->rpc(2, "SendClientRemainingTime", realtime::Target::MasterClient);
  bob.client->rpc(2, "SendClientRoomName", realtime::Target::MasterClient, "Bob_b1");
  // Only Bob asks, yet both bots must end up with two calls, because the master's answers go to
  // every other device in the room and not just to the one that asked.
  ASSERT_TRUE(RunUntil([&] { return bob.calls.size() == 2 && cy.calls.size() == 2; }));
  // Every device but the master restarts from the master's whole seconds.
  EXPECT_EQ(bob.calls[0], cy.calls[0]);
  // 90 less the 10 seconds stepped is 80, and the frames run while the bots join can take it just
  // below, where the whole seconds read 79.
  EXPECT_TRUE(bob.calls[0] == "StartTimerAtNewJoinedUser(79)" || bob.calls[0] == "StartTimerAtNewJoinedUser(80)")
      << bob.calls[0];
  EXPECT_EQ(bob.calls[1], "ReceiveRoomName(\"Zorvik_Live_Room1\", \"Bob_b1\")");
  EXPECT_EQ(cy.calls[1], bob.calls[1]);
  EXPECT_EQ(cm().chatChannelName, "Zorvik_Live_Room1");
  // The players list shows the typed names in join order, and feeds the board's list.
  Step(2.1);
  EXPECT_EQ(SceneDriver::TextOf("WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid"), "Ann");
  auto& grid = SceneDriver::Require("WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid");
  ASSERT_EQ(grid.childCount(), 3);
  // The list shows the nickname without its suffix, "Cy" for "Cy_c1", while InGamePlayersList
  // below keeps the full nicknames.
  EXPECT_EQ(SceneDriver::TextOf(*grid.GetChild(1)), "Cy");
  EXPECT_EQ(SceneDriver::TextOf(*grid.GetChild(2)), "Bob");
  EXPECT_EQ(cm().InGamePlayersList,
            (std::vector<std::string>{client().localPlayer().nickName(), "Cy_c1", "Bob_b1"}));
  // The master's own countdown went on.
  const int shown = std::stoi(SceneDriver::TextOf("WaitingRoomCanvas/PlayersListScreen/TimerText"));
  // 90 less 10 and less 2.1 is 77.9, which shows as 77 or lower once the waits are counted.
  EXPECT_LE(shown, 78);
}

TEST_F(RoomFlow, CountdownAsksTheMasterToStartOrWaitAndTheBoardStartsOnce) {
  Register("Ann");
  // Shortens the wait from its usual length to two seconds; the bot then hears this same 2 as the
  // argument of each restart.
  cm().playersWaitTimeInRoom = 2;
  ASSERT_TRUE(Host("Room1", "2"));
  Peer& bob = AddPeer("Bob_b1");
  bob.Listen(bob.clientView, "StartTimerAtNewJoinedUser");
  bob.Listen(bob.clientView, "LoadBoardGameData");
  ASSERT_TRUE(bob.client->joinRoom("Zorvik_Live_Room1"));
  ASSERT_TRUE(RunUntil([&] { return bob.client->inRoom(); }));
  const char* popup = "WaitingRoomCanvas/AskStartGamePopup";
  // Counted from here on every device: waiting more restarts the countdown everywhere.
  cm().WaitMoreOnContinue(true);
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "StartTimerAtNewJoinedUser(2)") == 1; }));
  // 1.9 seconds is just short of the two and the next 0.3 takes it to 2.2, so the popup is pinned
  // to the end of the countdown from both sides.
  Step(1.9);
  EXPECT_FALSE(SceneDriver::IsActive(popup));
  Step(0.3);
  ASSERT_TRUE(SceneDriver::IsActive(popup));
  ASSERT_TRUE(driver.Tap(std::string(popup) + "/Panel/WaitMoreBtn"));
  EXPECT_FALSE(SceneDriver::IsActive(popup));
  EXPECT_TRUE(Timer::Instance->IsCounting());
  // A second restart with the full 2 shows that the tap on wait more went out to the other device
  // and did not only restart the local countdown.
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "StartTimerAtNewJoinedUser(2)") == 2; }));
  Step(2.2);
  ASSERT_TRUE(SceneDriver::IsActive(popup));
  ASSERT_TRUE(driver.Tap(std::string(popup) + "/Panel/StartNowBtn"));
  ASSERT_TRUE(RunUntil([&] { return Has(bob, "LoadBoardGameData()"); }));
  EXPECT_TRUE(cm().m_IsGameStarted);
  // Starting closes and hides the room, so nobody can join or find it while the game runs.
  EXPECT_FALSE(client().currentRoom()->isOpen());
  EXPECT_FALSE(client().currentRoom()->isVisible());
  EXPECT_FALSE(Timer::Instance->IsCounting());
  Step(1.5);
  EXPECT_TRUE(SceneDriver::IsActive("MyKestoCanvas"));
  EXPECT_EQ(cm().gameScriptRef->pinPlayerData.size(), 2u);
  // Bob starts answering on his device: this board names Bob (the call's sender), not its own player.
  bob.client->rpc(1, "ReceiveOpponentAnsweringQuestionStatus", realtime::Target::Others);
  auto* status = cm().gameScriptRef->manager->turnStatusText.get();
  ASSERT_NE(status, nullptr);
  const std::string answering = "Bob " + UITextHolder::TextOf("opponentAnsweringText");
  EXPECT_TRUE(RunUntil([&] { return status->text == answering; })) << status->text;
  // Start again from every door: nothing is set up twice and nothing more is sent.
  LobbyManager2::Instance->StartGamePlay();
  cm().WaitMoreOnContinue(false);
  cm().LoadBoardGameData();
  bob.client->rpc(2, "ReceiveBoardLoadFromClient", realtime::Target::MasterClient);
  Step(0.5);
  // The condition is never true, so this simply runs for 0.3 seconds and its result is ignored. It
  // gives an unwanted second start time to reach Bob before the calls are counted.
  RunUntil([] { return false; }, 0.3);
  EXPECT_EQ(Count(bob, "LoadBoardGameData"), 1);
  EXPECT_EQ(cm().gameScriptRef->pinPlayerData.size(), 2u);
  EXPECT_FALSE(SceneDriver::IsActive(popup));
  auto* start = SceneDriver::Require("WaitingRoomCanvas/PlayersListScreen/StartGameBtn").GetComponent<ui::Button>();
  // Lets the waiting room run on for a while, so that a later update that made the button usable
  // again would show.
  Step(2.1);
  EXPECT_FALSE(start->interactable);
}

TEST_F(RoomFlow, RoomListRowsFollowTheLatestInfoAndARowJoins) {
  Peer& host = HostingBot("Bo_b1", "Zorvik_Live_Bots", 3);
  HostingBot("Od_o1", "Odd", 2);           // a name of fewer parts than this game makes
  // With a limit of 1 the host alone fills the room, so its row reads "1/1" and can be used for
  // the refusal below.
  HostingBot("Fu_f1", "Zorvik_Live_Full", 1);
  HostingBot("Ex_e1", "Zorvik_Live_Two_Parts_More", 4);
  Register("Ann");
  ASSERT_TRUE(driver.Tap("HostOrJoinRoomCanvas/MainHostJoinScreen/JoinRoomBtn"));
  ASSERT_TRUE(RunUntil([this] { return Rows().size() == 4; }));
  // A row shows the third and fourth parts of the name at most: "Zorvik_Live_Two_Parts_More"
  // becomes "Two_Parts". A name with fewer parts, such as "Odd", is shown whole.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Bots 1/3", "Full 1/1", "Odd 1/2", "Two_Parts 1/4"}));
  // A newer count replaces the cached one.
  Peer& joiner = AddPeer("Jo_j1");
  ASSERT_TRUE(joiner.client->joinRoom("Zorvik_Live_Bots"));
  ASSERT_TRUE(RunUntil([this] {
    auto r = Rows();
    return std::find(r.begin(), r.end(), "Bots 2/3") != r.end();
  }));
  // A full row refuses at once and says why.
  for (auto& row : HostJoinRoomManager::instance->allRooms) {
    // Rows are found by the full room name, since the label holds only the shortened one.
    if (row && row->GetComponent<RoomDetails>()->fullRoomName == "Zorvik_Live_Full") {
      ASSERT_TRUE(driver.Tap(*row->FindChild("JoinBtn")));
    }
  }
  driver.Frames(1);
  EXPECT_EQ(SceneDriver::TextOf(kFailure),
            LobbyText("roomFullTxt", "Room Limit has reached, cannot join this room. Try to join or create another room!"));
  EXPECT_FALSE(client().inRoom());
  // A hidden room leaves the list.
  host.client->currentRoom()->setVisible(false);
  ASSERT_TRUE(RunUntil([this] { return Rows().size() == 3; }));
  host.client->currentRoom()->setVisible(true);
  // The row has to be back before the loop below looks for it. The rows are searched again rather
  // than kept from before, as the old one left the list with the hidden room.
  ASSERT_TRUE(RunUntil([this] { return Rows().size() == 4; }));
  for (auto& row : HostJoinRoomManager::instance->allRooms) {
    if (row && row->GetComponent<RoomDetails>()->fullRoomName == "Zorvik_Live_Bots") {
      ASSERT_TRUE(driver.Tap(*row->FindChild("JoinBtn")));
    }
  }
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }, 8.0));
  EXPECT_EQ(client().currentRoom()->name(), "Zorvik_Live_Bots");
  Step(0.2);
  EXPECT_TRUE(SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen"));
  // Bo who hosts, Jo who joined earlier and this device make three, which also fills the room's
  // limit of 3.
  EXPECT_EQ(ClientManager::Instance->InGamePlayersList.size(), 3u);
}

TEST_F(RoomFlow, AJoinTheServiceRefusesReturnsToTheFormWithItsMessage) {
  HostingBot("Fu_f1", "Zorvik_Live_Full", 1);
  Register("Ann");
  // Calls the join directly instead of tapping a row, because a full row refuses by itself and the
  // request would never get as far as the service.
  LobbyManager2::Instance->ReceiveCallForJoiningSpecificRoom("Zorvik_Live_Full");
  ASSERT_TRUE(RunUntil([] { return SceneDriver::IsActive("RegistrationCanvas/RoomErrorMsg"); }, 8.0));
  EXPECT_EQ(SceneDriver::TextOf("RegistrationCanvas/RoomErrorMsg"),
            LobbyText("roomFullTxt", "Room Limit has reached, cannot join this room.Try to join or create another room!"));
  EXPECT_TRUE(SceneDriver::IsActive("RegistrationCanvas/RegInputFieldHolder"));
  // Waits until the message has gone. Without this the next wait would end at once on the old
  // message, before the second refusal had arrived.
  Step(5.1);
  EXPECT_FALSE(SceneDriver::IsActive("RegistrationCanvas/RoomErrorMsg"));
  // No bot hosts a room of this name, so the refusal is for a missing room and has to carry a
  // different message from the full one.
  LobbyManager2::Instance->ReceiveCallForJoiningSpecificRoom("Zorvik_Live_Gone");
  ASSERT_TRUE(RunUntil([] { return SceneDriver::IsActive("RegistrationCanvas/RoomErrorMsg"); }, 8.0));
  EXPECT_EQ(SceneDriver::TextOf("RegistrationCanvas/RoomErrorMsg"), "Game does not exist");
}

TEST_F(RoomFlow, LeavingTheRoomStopsTheCountdownAndShowsTheFormAgain) {
  Register("Ann");
  ASSERT_TRUE(Host("Room1", "2"));
  Step(1.0);
  // The countdown has to be running before the leave, or finding it stopped afterwards would prove
  // nothing.
  ASSERT_TRUE(Timer::Instance->IsCounting());
  bool finished = false;
  auto id = Timer::timerFinished.Subscribe([&] { finished = true; });
  ASSERT_TRUE(driver.Tap("WaitingRoomCanvas/PlayersListScreen/LeaveRoomBtn"));
  ASSERT_TRUE(RunUntil([] { return SceneDriver::IsActive("RegistrationCanvas/RegInputFieldHolder"); }, 6.0));
  EXPECT_FALSE(client().inRoom());
  EXPECT_FALSE(Timer::Instance->IsCounting());
  EXPECT_FALSE(SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen"));
  // The lobby's master handling takes it back into the lobby by itself.
  EXPECT_TRUE(RunUntil([this] { return client().inLobby(); }));
  // Two seconds is far too short for a full countdown to run out, so finished could only become
  // true if leaving itself raised the event.
  Step(2.0);
  EXPECT_FALSE(finished);
  // timerFinished is static and outlives the test, while the handler refers to the local flag, so
  // the subscription is dropped before the flag goes out of scope.
  Timer::timerFinished.Unsubscribe(id);
}

}  // namespace
}  // namespace zorvik::onlinetest
