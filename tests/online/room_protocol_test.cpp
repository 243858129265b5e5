// The room protocol between this device and bots in one room: each remote call with its sender, targets
// and effect; received input that is wrong in every way a peer can send it; the end of a game that follows
// the players still present; and a master switch in the middle of a game.
#include <algorithm>

#include "core/Bus.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "online/LobbyManager2.h"
#include "online/PostDataCtrl.h"
#include "online/ServerManager.h"
#include "rx/MessageBroker.h"
#include "tests/online/OnlineHarness.h"

namespace zorvik::onlinetest {
namespace {

using realtime::Target;
using support::SceneDriver;

class RoomProtocol : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    sub_ = rx::MessageBroker::Default().Receive<RXMsg>().Subscribe([this](const RXMsg& m) { heard.push_back(m.msgID()); });
  }
  void TearDown() override {
    sub_.Dispose();
    OnlineTest::TearDown();
  }
  ClientManager& cm() { return *ClientManager::Instance; }
  Game& game() { return *cm().gameScriptRef; }
  int Heard(MSG_ID id) { return static_cast<int>(std::count(heard.begin(), heard.end(), id)); }
  static int Count(const Peer& p, const std::string& method) {
    int n = 0;
    for (const auto& c : p.calls) n += c.rfind(method + "(", 0) == 0;
    return n;
  }
  static std::string LastText(const Peer& p, const std::string& method) {
    for (size_t i = p.calls.size(); i-- > 0;)
      if (p.calls[i].rfind(method + "(", 0) == 0) return p.texts[i];
    return "<none>";
  }
  // A bot that hears every call of the protocol on both views.
  Peer& Player(const std::string& nick) {
    Peer& p = AddPeer(nick);
    for (const char* m : {"ReceivePlayerPinsColorList", "ReceiveRestartTurnTimerRequest",
                          "ReceiveOpponentAnsweringQuestionStatus", "ReceivePlayerMovedRequest", "ReceiveKillPlayerData",
                          "ReceiveFinishPlayerPositionList", "ReceiveLastPlayerFinishRequest", "LoadBoardGameData",
                          "StartTimerAtNewJoinedUser", "ReceiveRoomName"})
      p.Listen(p.clientView, m);
    for (const char* m : {"ReceivePlayerGameFinishData", "ReceiveFinalScoreFromClient", "ReceiveBoardLoadFromClient",
                          "SendClientRemainingTime", "SendClientRoomName"})
      p.Listen(p.serverView, m);
    return p;
  }
  // Ann hosts, the bots join in order, Ann starts and the boards are set up.
  void StartGame(const std::vector<Peer*>& bots) {
    Register("Ann");
    ASSERT_TRUE(Host("Room1", std::to_string(bots.size() + 1)));
    for (Peer* b : bots) {
      ASSERT_TRUE(b->client->joinRoom("Zorvik_Live_Room1"));
      ASSERT_TRUE(RunUntil([b] { return b->client->inRoom(); }));
    }
    ASSERT_TRUE(RunUntil([&] { return client().currentRoom()->playerCount() == static_cast<int>(bots.size()) + 1; }));
    LobbyManager2::Instance->StartGamePlay();
    Step(1.6);
    ASSERT_TRUE(cm().m_IsGameStarted);
    ASSERT_EQ(game().pinPlayerData.size(), bots.size() + 1);
  }
  // The other devices' boards take the master's colour list; the test plays their part in what follows.
  std::vector<MSG_ID> heard;

 private:
  rx::Subscription sub_;
};

TEST_F(RoomProtocol, EachCallGoesToItsTargetsAndDoesItsPart) {
  Peer& bob = Player("Bob_b1");
  StartGame({&bob});
  // 11 and 1: the start reached Bob and so did the master's colours, which are Ann's own too.
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "ReceivePlayerPinsColorList") == 1; }));
  EXPECT_EQ(Count(bob, "LoadBoardGameData"), 1);
  EXPECT_EQ(cm().pinColorCodeList.size(), 2u);
  EXPECT_NE(LastText(bob, "ReceivePlayerPinsColorList").find("\"colorDataListHolder\""), std::string::npos);

  // 2, 3, 4, 5 from this device's bus: All reaches Bob (and runs here), Others only Bob.
  const int ownAsked = Heard(MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS);
  PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER>(nullptr);
  PublishBus<MSG_ID::CC_SEND_USER_ANSWERING_A_QUESTION_STATUS>(nullptr);
  PlayerMove move;
  move.playerID = 1;
  move.pinID = 1;
  move.startMoveIndex = 7;
  move.endMoveIndex = 13;
  PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(nullptr, move);
  KillPinData kill;
  kill.playerIDToKill = 2;
  kill.pinKilledIndex = 7;
  const int ownKilled = Heard(MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED);
  PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_KILL>(nullptr, kill);
  EXPECT_EQ(Heard(MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED), ownKilled + 1);  // All: here at once
  EXPECT_EQ(Heard(MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS), ownAsked);  // Others: not here
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "ReceiveKillPlayerData") == 1; }));
  EXPECT_EQ(Count(bob, "ReceiveRestartTurnTimerRequest"), 1);
  EXPECT_EQ(Count(bob, "ReceiveOpponentAnsweringQuestionStatus"), 1);
  EXPECT_EQ(LastText(bob, "ReceivePlayerMovedRequest"),
            R"({"playerID":1,"pinID":1,"startMoveIndex":7,"endMoveIndex":13,"isJump":false})");
  EXPECT_EQ(LastText(bob, "ReceiveKillPlayerData").rfind(R"({"playerIDToKill":2,"pinKilledIndex":7,)", 0), 0u);

  // Bob's calls to this device: a move walks his pin out of its home, the answering status becomes bus 45.
  bob.client->rpc(1, "ReceivePlayerMovedRequest", Target::Others,
                  R"({"playerID":2,"pinID":1,"startMoveIndex":1,"endMoveIndex":1,"isJump":false})");
  bob.client->rpc(1, "ReceiveOpponentAnsweringQuestionStatus", Target::Others);
  ASSERT_TRUE(RunUntil([&] { return game().pinPlayerData[1].pinIndex == 1; }));
  ASSERT_TRUE(RunUntil([&] { return Heard(MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS) == ownAsked + 1; }));

  // 6, 7, 8: Bob finishes first; the master lists him, tells everyone, and asks the last player to finish,
  // which is this device: its own finish closes the list.
  bob.client->rpc(2, "ReceivePlayerGameFinishData", Target::MasterClient,
                  R"({"winnnerID":2,"winnerName":"Bob","isGameLeft":false,"scores":2631.579})");
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "ReceiveFinishPlayerPositionList") == 2; }));
  EXPECT_EQ(Count(bob, "ReceiveLastPlayerFinishRequest"), 1);
  std::vector<std::string> lists;
  for (size_t i = 0; i < bob.calls.size(); ++i)
    if (bob.calls[i].rfind("ReceiveFinishPlayerPositionList(", 0) == 0) lists.push_back(bob.texts[i]);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0],
            R"({"playerData":[{"playerID":2,"playerPos":1,"playerName":"Bob","playerScores":2631.579}],"IsGameSessionEnded":false})");
  EXPECT_NE(lists[1].find(R"("playerID":1,"playerPos":2,"playerName":"Ann")"), std::string::npos) << lists[1];
  EXPECT_NE(lists[1].find(R"("IsGameSessionEnded":true)"), std::string::npos);
  EXPECT_TRUE(game().isMyGameOver);
  EXPECT_TRUE(game().endGameSession);

  // 9: the final records; the report goes out once one per player is in.
  ServerManager& sm = *ServerManager::Instance;
  ASSERT_TRUE(RunUntil([&] { return sm.m_TotalFinalPlayersScoreSubmitted >= 1; }, 8.0));  // this device's own
  // A record that does not parse is not a player's: it neither counts nor sends the report early.
  bob.client->rpc(2, "ReceiveFinalScoreFromClient", Target::MasterClient, R"({"scores":"high"})");
  bob.client->rpc(2, "ReceiveFinalScoreFromClient", Target::MasterClient,
                  R"({"username":"Bob_x","userInternalName":"Bob_b1","userEmail":"bob@example.org","scores":-3})");
  ASSERT_TRUE(RunUntil([&] { return sm.AllUsersDataList.size() == 2; }));
  EXPECT_EQ(sm.m_TotalFinalPlayersScoreSubmitted, 2);
  const User& collected = sm.AllUsersDataList.back();
  EXPECT_EQ(collected.username, "Bob");
  EXPECT_EQ(collected.scores, 0.0f);
  EXPECT_EQ(sm.AllUsersDataList.front().username, "Ann");
  EXPECT_TRUE(sm.m_IsGameOver);
  EXPECT_NE(engine::GameObject::Find("PostReportData"), nullptr);

  // A late record after the report went out posts nothing more: one report per game.
  bob.client->rpc(2, "ReceiveFinalScoreFromClient", Target::MasterClient,
                  R"({"username":"Bob_x","userInternalName":"Bob_b1","userEmail":"bob@example.org","scores":9})");
  ASSERT_TRUE(RunUntil([] {
    for (const auto& l : engine::Log::Captured())
      if (l.text.find("late record kept out of it") != std::string::npos) return true;
    return false;
  }));
  EXPECT_EQ(sm.AllUsersDataList.size(), 2u);
  int reportObjects = 0;
  for (auto* post : engine::FindObjectsOfType<PostDataCtrl>()) reportObjects += post->name() == "PostReportData";
  EXPECT_EQ(reportObjects, 1);
}

TEST_F(RoomProtocol, WhateverAPeerSendsIsLoggedAndChangesNothing) {
  Peer& bob = Player("Bob_b1");
  StartGame({&bob});
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "ReceivePlayerPinsColorList") == 1; }));
  const auto colours = cm().pinColorCodeList;
  const auto finish = cm().winPlayerFinishList;
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  struct Bad {
    int view;
    const char* method;
    Target target;
    realtime::Args args;
  };
  const Bad bad[] = {
      {1, "ReceivePlayerMovedRequest", Target::Others, {std::string("{not json")}},
      {1, "ReceivePlayerMovedRequest", Target::Others, {std::string(R"({"playerID":9,"startMoveIndex":3})")}},
      {1, "ReceivePlayerMovedRequest", Target::Others, {std::string(R"({"playerID":2,"startMoveIndex":5000})")}},
      {1, "ReceivePlayerMovedRequest", Target::Others, {std::string(R"({"playerID":"two"})")}},
      {1, "ReceivePlayerMovedRequest", Target::Others, {int32_t{5}}},
      {1, "ReceivePlayerMovedRequest", Target::Others, {realtime::Value{}}},
      {1, "ReceivePlayerMovedRequest", Target::Others, {deep}},
      {1, "ReceivePlayerPinsColorList", Target::Others, {std::string("[1,2")}},
      {1, "ReceiveFinishPlayerPositionList", Target::Others, {std::string(R"({"playerData":[{"playerID":"4"}]})")}},
      {1, "ReceiveKillPlayerData", Target::Others, {std::string("")}},
      {1, "ReceiveKillPlayerData", Target::Others, {deep}},
      {1, "StartTimerAtNewJoinedUser", Target::Others, {std::string("90")}},
      {1, "ReceiveRoomName", Target::Others, {int32_t{1}}},
      {1, "NoSuchCall", Target::Others, {}},
      {2, "ReceivePlayerGameFinishData", Target::MasterClient, {std::string("{")}},
      {2, "ReceivePlayerGameFinishData", Target::MasterClient, {deep}},
      {2, "ReceiveFinalScoreFromClient", Target::MasterClient, {std::string(R"({"scores":"high"})")}},
      {2, "SendClientRoomName", Target::MasterClient, {int32_t{3}, int32_t{4}}},
      {7, "ReceivePlayerMovedRequest", Target::Others, {std::string("{}")}},
  };
  for (const auto& b : bad) bob.client->rpcArgs(b.view, b.method, b.target, b.args);
  bob.client->rpc(1, "ReceiveRestartTurnTimerRequest", Target::Others);  // a good call after them all
  ASSERT_TRUE(RunUntil([] {
    for (const auto& l : engine::Log::Captured())
      if (l.text.find("Inside ClientManager -> ReceiveRestartTurnTimerRequest()") != std::string::npos) return true;
    return false;
  }));
  EXPECT_EQ(cm().pinColorCodeList, colours);
  EXPECT_EQ(cm().winPlayerFinishList, finish);
  EXPECT_EQ(game().pinPlayerData[1].pinIndex, 0);
  EXPECT_TRUE(client().inRoom());
  EXPECT_EQ(ServerManager::Instance->AllUsersDataList.size(), 0u);
}

TEST_F(RoomProtocol, TheEndFollowsThePlayersStillPresentWhenOthersLeave) {
  Peer& bob = Player("Bob_b1");
  Peer& cy = Player("Cy_c1");
  StartGame({&bob, &cy});
  // Bob finishes: two remain, nobody is asked yet.
  bob.client->rpc(2, "ReceivePlayerGameFinishData", Target::MasterClient,
                  R"({"winnnerID":2,"winnerName":"Bob","isGameLeft":false,"scores":100})");
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "ReceiveFinishPlayerPositionList") == 1; }));
  EXPECT_EQ(Count(bob, "ReceiveLastPlayerFinishRequest"), 0);
  // Cy leaves: this device is the last one playing, so it is asked to finish and the game ends for all.
  cy.client->leaveRoom();
  ASSERT_TRUE(RunUntil([&] { return Count(bob, "ReceiveFinishPlayerPositionList") == 2; }, 8.0));
  EXPECT_EQ(Count(bob, "ReceiveLastPlayerFinishRequest"), 1);
  EXPECT_NE(LastText(bob, "ReceiveFinishPlayerPositionList").find(R"("IsGameSessionEnded":true)"), std::string::npos);
  EXPECT_TRUE(game().isMyGameOver);
}

TEST_F(RoomProtocol, AMasterSwitchMidGameLetsTheGameGoOnToItsEnd) {
  Peer& host = Player("Bo_b1");
  host.client->createRoom("Zorvik_Live_Bots", {2, true, true});
  ASSERT_TRUE(RunUntil([&] { return host.client->inRoom(); }));
  Register("Ann");
  LobbyManager2::Instance->ReceiveCallForJoiningSpecificRoom("Zorvik_Live_Bots");
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }, 8.0));
  EXPECT_FALSE(client().isMasterClient());
  // The bot master starts the game as the lobby would.
  host.client->rpc(1, "LoadBoardGameData", Target::All);
  ASSERT_TRUE(RunUntil([&] { return cm().m_IsGameStarted; }));
  Step(1.6);
  ASSERT_EQ(game().pinPlayerData.size(), 2u);
  EXPECT_EQ(game().OwnNumber(), 2);
  host.client->rpc(2, "ReceivePlayerGameFinishData", Target::MasterClient,
                   R"({"winnnerID":1,"winnerName":"Bo","isGameLeft":false,"scores":10})");
  host.client->rpc(1, "ReceiveFinishPlayerPositionList", Target::All,
                   R"({"playerData":[{"playerID":1,"playerPos":1,"playerName":"Bo","playerScores":10}],"IsGameSessionEnded":false})");
  ASSERT_TRUE(RunUntil([&] { return cm().winPlayerFinishList.playerData.size() == 1; }));
  // The master leaves: this device takes over with the finish list it holds, and is the last one playing.
  host.client->leaveRoom();
  ASSERT_TRUE(RunUntil([this] { return client().isMasterClient(); }, 8.0));
  ASSERT_TRUE(RunUntil([&] { return cm().winPlayerFinishList.playerData.size() == 2; }, 8.0));
  EXPECT_TRUE(game().isMyGameOver);
  EXPECT_TRUE(game().endGameSession);
  EXPECT_EQ(cm().winPlayerFinishList.playerData[1].playerID, 2);
  EXPECT_EQ(cm().winPlayerFinishList.playerData[1].playerPos, 2);
  EXPECT_TRUE(cm().winPlayerFinishList.IsGameSessionEnded);
}

TEST_F(RoomProtocol, TheReportWaitsForEveryPlayerStillHereAndKeepsThoseWhoLeft) {
  Peer& bob = Player("Bob_b1");
  Peer& cy = Player("Cy_c1");
  StartGame({&bob, &cy});
  ServerManager& sm = *ServerManager::Instance;
  auto record = [](Peer& p, const std::string& name) {
    p.client->rpc(2, "ReceiveFinalScoreFromClient", Target::All,
                  R"({"username":")" + name + R"(","userEmail":")" + name + R"(@example.org","scores":10})");
  };
  // Bob finishes, sends his record and goes; Cy's record makes as many records as players here, but this
  // device has not sent its own yet.
  record(bob, "Bob_b1");
  ASSERT_TRUE(RunUntil([&] { return sm.AllUsersDataList.size() == 1; }));
  bob.client->leaveRoom();
  ASSERT_TRUE(RunUntil([&] { return client().playerList().size() == 2; }));
  record(cy, "Cy_c1");
  ASSERT_TRUE(RunUntil([&] { return sm.AllUsersDataList.size() == 2; }));
  Step(0.5);
  EXPECT_FALSE(sm.m_IsGameOver) << "not posted without this device's record";
  EXPECT_EQ(engine::GameObject::Find("PostReportData"), nullptr);
  PublishBus<MSG_ID::SEND_ADDED_USER_FINAL_DATA>(nullptr, User("Ann", "ann@example.com", 0));
  ASSERT_TRUE(RunUntil([&] { return sm.m_IsGameOver; }));
  std::vector<std::string> names;
  for (const auto& u : sm.AllUsersDataList) names.push_back(u.username.value_or(""));
  EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Cy", "Ann"}));
  EXPECT_NE(engine::GameObject::Find("PostReportData"), nullptr);
}

// Bo hosts and masters a room of three; this device joins second, Cy third; Bo starts the game.
class MasterSwitchReport : public RoomProtocol {
 protected:
  void StartUnderBo() {
    bo = &Player("Bo_b1");
    bo->client->createRoom("Zorvik_Live_Bots", {3, true, true});
    ASSERT_TRUE(RunUntil([&] { return bo->client->inRoom(); }));
    Register("Ann");
    LobbyManager2::Instance->ReceiveCallForJoiningSpecificRoom("Zorvik_Live_Bots");
    ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }, 8.0));
    cy = &Player("Cy_c1");
    ASSERT_TRUE(cy->client->joinRoom("Zorvik_Live_Bots"));
    ASSERT_TRUE(RunUntil([&] { return cy->client->inRoom() && client().playerList().size() == 3; }));
    bo->client->rpc(1, "LoadBoardGameData", Target::All);
    ASSERT_TRUE(RunUntil([&] { return cm().m_IsGameStarted; }));
    Step(1.6);
    ASSERT_EQ(game().OwnNumber(), 2);
  }
  // A bot's final record, sent as every device sends its own.
  static void SendRecord(Peer& p, const std::string& name, int scores) {
    p.client->rpc(2, "ReceiveFinalScoreFromClient", Target::All,
                  R"({"username":")" + name + R"(","userEmail":")" + name + R"(@example.org","scores":)" +
                      std::to_string(scores) + "}");
  }
  static int ReportObjects() {
    int n = 0;
    for (auto* post : engine::FindObjectsOfType<PostDataCtrl>()) n += post->name() == "PostReportData";
    return n;
  }
  std::vector<std::string> Collected() {
    std::vector<std::string> names;
    for (const auto& u : ServerManager::Instance->AllUsersDataList) names.push_back(u.username.value_or(""));
    return names;
  }
  Peer* bo = nullptr;
  Peer* cy = nullptr;
};

TEST_F(MasterSwitchReport, TheNewMasterReportsEveryFinishedPlayerOnce) {
  StartUnderBo();
  // Cy and then Bo finish and send their records; Bo, the master, leaves before this device is done.
  bo->client->rpc(1, "ReceiveFinishPlayerPositionList", Target::All,
                  R"({"playerData":[{"playerID":3,"playerPos":1,"playerName":"Cy","playerScores":50},)"
                  R"({"playerID":1,"playerPos":2,"playerName":"Bo","playerScores":40}],"IsGameSessionEnded":false})");
  SendRecord(*cy, "Cy_c1", 50);
  SendRecord(*cy, "Cy_c1", 99);  // sent twice: counted once
  ASSERT_TRUE(RunUntil([&] { return engine::Log::Contains("Second final record from Cy_c1"); }));
  SendRecord(*bo, "Bo_b1", 40);
  ASSERT_TRUE(RunUntil([&] { return Collected().size() == 2 && cm().winPlayerFinishList.playerData.size() == 2; }));
  EXPECT_EQ(ReportObjects(), 0) << "this device has not finished yet";
  bo->client->leaveRoom();
  ASSERT_TRUE(RunUntil([this] { return client().isMasterClient(); }, 8.0));
  // As the master it asks itself, the last player, to finish; its own record completes the report.
  ASSERT_TRUE(RunUntil([&] { return ReportObjects() == 1; }, 8.0));
  EXPECT_TRUE(game().isMyGameOver);
  EXPECT_EQ(Collected(), (std::vector<std::string>{"Cy", "Bo", "Ann"}));
  EXPECT_EQ(ServerManager::Instance->AllUsersDataList[0].scores, 50.0f);
  Step(1.0);
  EXPECT_EQ(ReportObjects(), 1);
}

TEST_F(MasterSwitchReport, AFinishTheOldMasterNeverPlacedGoesToTheNewOne) {
  StartUnderBo();
  // This device finishes as the board does; Bo, the master, leaves without placing it.
  game().isMyGameOver = true;
  WinPlayerData win;
  win.winnnerID = 2;
  win.winnerName = "Ann";
  win.scores = 120;
  PublishBus<MSG_ID::CC_SEND_GAMEOVER_MESSAGE>(nullptr, win);
  ASSERT_TRUE(RunUntil([&] { return Count(*bo, "ReceivePlayerGameFinishData") == 1; }));
  EXPECT_TRUE(cm().winPlayerFinishList.playerData.empty());
  bo->client->leaveRoom();
  ASSERT_TRUE(RunUntil([this] { return client().isMasterClient(); }, 8.0));
  // Placed by the new master (this device), which then asks Cy, the last one playing, to finish.
  ASSERT_TRUE(RunUntil([&] { return Count(*cy, "ReceiveLastPlayerFinishRequest") == 1; }, 8.0));
  ASSERT_EQ(cm().winPlayerFinishList.playerData.size(), 1u);
  EXPECT_EQ(cm().winPlayerFinishList.playerData[0].playerID, 2);
  EXPECT_EQ(cm().winPlayerFinishList.playerData[0].playerPos, 1);
  EXPECT_NE(LastText(*cy, "ReceiveFinishPlayerPositionList").find(R"("playerName":"Ann")"), std::string::npos);
  EXPECT_EQ(Count(*cy, "ReceiveFinishPlayerPositionList"), 1) << "placed once";
}

TEST_F(MasterSwitchReport, AReportTheOldMasterPostedIsNotPostedAgain) {
  StartUnderBo();
  SendRecord(*cy, "Cy_c1", 50);
  SendRecord(*bo, "Bo_b1", 40);
  ASSERT_TRUE(RunUntil([&] { return Collected().size() == 2; }));
  // This device's own record completes the set while Bo is master: Bo posts, this device only notes it.
  PublishBus<MSG_ID::SEND_ADDED_USER_FINAL_DATA>(nullptr, User("Ann", "ann@example.com", 0));
  ASSERT_TRUE(RunUntil([&] { return Collected().size() == 3; }));
  EXPECT_TRUE(ServerManager::Instance->m_IsGameOver);
  EXPECT_EQ(ReportObjects(), 0) << "only the master posts";
  ASSERT_TRUE(RunUntil([&] { return Count(*bo, "ReceiveFinalScoreFromClient") == 3; })) << "every device hears every record";
  bo->client->leaveRoom();
  ASSERT_TRUE(RunUntil([this] { return client().isMasterClient(); }, 8.0));
  Step(2.5);
  EXPECT_EQ(ReportObjects(), 0) << "the game's report was the old master's";
}

}  // namespace
}  // namespace zorvik::onlinetest
