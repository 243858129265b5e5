/*
 * Carries board events out to the room as remote calls and answers the calls that come back. Bus
 * messages subscribed in Start pass through Send to clientRoomView, while the handlers registered
 * in Awake take in finish records, final scores and requests from other devices. The finishing
 * order lives in ClientManager's winPlayerFinishList, and the final records stay here until one
 * report closes the game through m_IsGameOver. Arriving records and room changes both lead to the
 * same end-of-game tests, so those tests have to tolerate being run repeatedly.
 */
#include "online/ServerManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/Bus.h"
#include "core/BoardPayloads.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/board/ClientManager.h"
#include "json/Json.h"
#include "content/UpdateDataParser.h"
#include "engine/GameObject.h"
#include "online/PostDataCtrl.h"
#include "online/ReceivedJson.h"
#include "online/SpecialClass.h"
#include "online/Timer.h"

namespace zorvik {

using engine::Log;
using realtime::Target;

engine::Ref<ServerManager> ServerManager::Instance;
// Starts with a slash because PostReportData appends it directly to the content host.
std::string ServerManager::sendLinkReport = "/api/v1/session_result";

namespace {
realtime::Client& RoomClient() { return realtime::Client::Default(); }
}  // namespace

std::string ServerManager::roomName() const {
  auto* room = RoomClient().currentRoom();
  return room ? room->name() : "";
}

// Zero outside a room. The count covers players present now, so it falls when someone leaves,
// while entries in the finish list stay.
int ServerManager::RoomPlayerCount() const {
  auto* room = RoomClient().currentRoom();
  return room ? room->playerCount() : 0;
}

void ServerManager::Awake() {
  // A second instance removes its whole game object and returns before registering handlers, so
  // Instance keeps pointing at the first one.
  if (Instance && Instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  auto* view = GetComponent<realtime::NetworkView>();
  // Without a network view on this object no remote call is handled here. Instance is already set
  // by then, and sending still works because it uses the separate clientRoomView.
  if (!view) return;
  RegisterRpc("ReceivePlayerGameFinishData", &ServerManager::ReceivePlayerGameFinishData);
  // The record's sender is who it counts for.
  view->core().AddRpc(this, "ReceiveFinalScoreFromClient",
                      realtime::detail::TypedHandler<std::optional<std::string>>(
                          "ReceiveFinalScoreFromClient",
                          [this](const std::optional<std::string>& text, const realtime::MessageInfo& info) {
                            ReceiveFinalScoreFromClient(text, info);
                          }));
  RegisterRpc("ReceiveBoardLoadFromClient", &ServerManager::ReceiveBoardLoadFromClient);
  RegisterRpc("SendClientRemainingTime", &ServerManager::SendClientRemainingTime);
  RegisterRpc("SendClientRoomName", &ServerManager::SendClientRoomName);
}

void ServerManager::Start() {
  // Kill and move payloads are turned into wire text with ToWire before sending; the colour list
  // already arrives as text, and the two status messages carry no data.
  SubscribeBus(this, BusHandlers()
                         .On<MSG_ID::CC_SEND_MESSAGE_TO_KILL>(
                                          [this](const std::shared_ptr<KillPinData>& k) {
                                            KillOthersPlayerPin(ToWire<MSG_ID::CC_SEND_MESSAGE_TO_KILL>(*k));
                                          })
                         .On<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(
                                         [this](const std::shared_ptr<PlayerMove>& m) {
                                           Log::Error("Inside SendIMove()");
                                           Log::Error("Sending Message to all clients to update the position of "
                                                      "a player in their view");
                                           SendIMoved(ToWire<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(*m));
                                         })
                         .On<MSG_ID::CC_SEND_USER_ANSWERING_A_QUESTION_STATUS>([this] { SendQuestionAskedStatus(); })
                         .On<MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER>([this] { SendRestartTurnTimer(); })
                         .On<MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST>(
                                          [this](const std::shared_ptr<std::string>& colors) {
                                            SendPlayerPinsColorList(*colors);
                                          }));
}

void ServerManager::OnDestroy() {
  // A duplicate destroyed by Awake also gets here, so the reference is cleared only by the
  // instance that holds it.
  if (Instance.get() == this) Instance.reset();
}

// False means the call was not sent. The senders below ignore the result, so a message lost to a
// missing view is logged but not repeated.
bool ServerManager::Send(std::string_view method, Target target) {
  if (!clientRoomView) {
    Log::Error("ServerManager has no room view, " + std::string(method) + " not sent");
    return false;
  }
  return clientRoomView->rpc(method, target);
}

// Calls with arguments land here; a call without any picks the plain overload above. The template
// body sits in this source file, which works because the method is private and used only here.
template <class... A>
bool ServerManager::Send(std::string_view method, Target target, A&&... args) {
  if (!clientRoomView) {
    Log::Error("ServerManager has no room view, " + std::string(method) + " not sent");
    return false;
  }
  return clientRoomView->rpc(method, target, std::forward<A>(args)...);
}

// ---------------------------------------------------------------- senders

void ServerManager::SendPlayerPinsColorList(const std::string& colorJson) {
  Log::Error("Sending Pins Color Data List From Master Client");
  Send("ReceivePlayerPinsColorList", Target::All, colorJson);
}

void ServerManager::SendRestartTurnTimer() {
  Log::Error("Inside Server -> SendRestartTurnTimer()");
  Send("ReceiveRestartTurnTimerRequest", Target::All);
}

void ServerManager::SendQuestionAskedStatus() {
  Log::Error("Inside SendQuestionAskedStatus()");
  Send("ReceiveOpponentAnsweringQuestionStatus", Target::Others);
}

// Moves go to the other devices only, unlike kills, which also go back to the sending device.
void ServerManager::SendIMoved(const std::string& moveJson) { Send("ReceivePlayerMovedRequest", Target::Others, moveJson); }

void ServerManager::KillOthersPlayerPin(const std::string& killJson) {
  Log::Error("Inside Server -> Sending message to other client to kill player");
  Send("ReceiveKillPlayerData", Target::All, killJson);
}

void ServerManager::SendPlayerFinishListToAllClients() {
  ClientManager* cm = ClientManager::Instance.get();
  if (!cm) return;
  Log::Error("Sending Player Finish List to All Clients");
  // Sends the whole list each time rather than the newest entry. IsGameSessionEnded must be set
  // before this call, because the list is written out at this point.
  Send("ReceiveFinishPlayerPositionList", Target::All, json::Write(cm->winPlayerFinishList));
}

void ServerManager::SendLastPlayerToSendFinishData() { Send("ReceiveLastPlayerFinishRequest", Target::All); }

void ServerManager::LoadBoardGameForClients() {
  Log::Error("Starting Board game for all clients");
  Send("LoadBoardGameData", Target::All);
}

void ServerManager::ForwardClientRemainingTime(float remainingTime) {
  Log::Error("ForwardClientRemainingTime");
  const float whole = std::trunc(remainingTime);
  // Converting a float that does not fit an int is undefined, so NaN, infinity and magnitudes from
  // 2.0e9 up become 0. Ordinary values lose their fraction: 12.9 is sent as 12.
  const int seconds = std::isfinite(whole) && std::fabs(whole) < 2.0e9f ? static_cast<int>(whole) : 0;
  Send("StartTimerAtNewJoinedUser", Target::Others, seconds);
}

// ---------------------------------------------------------------- handlers

void ServerManager::ReceivePlayerGameFinishData(std::optional<std::string> finishJson) {
  try {
    if (!finishJson || finishJson->empty()) return;
    auto win = ReadReceived<WinPlayerData>(*finishJson, "Finish record");
    ClientManager* cm = ClientManager::Instance.get();
    if (!win || !cm) return;
    auto& list = cm->winPlayerFinishList;
    PlayerPosData entry;
    entry.playerID = win->winnnerID;
    entry.playerName = win->winnerName;
    entry.playerScores = win->scores;
    // Taken before the entry is added, so the first finisher gets place 1 rather than 0.
    entry.playerPos = static_cast<int>(list.playerData.size()) + 1;
    list.playerData.push_back(entry);
    const int finished = static_cast<int>(list.playerData.size());
    const int count = RoomPlayerCount();
    Log::Error("Room Player Count : " + std::to_string(count) + "\tFinished Players : " + std::to_string(finished));
    // Greater-or-equal, because finishers who have left still count in the list but no longer in
    // the room.
    list.IsGameSessionEnded = finished >= count;
    Log::Error("Sending Player Finish List to -> SendPlayerFinishListToAllClients()");
    SendPlayerFinishListToAllClients();
    // Remembering the room count keeps the request from going out twice for the same count. A
    // changed count lets it go out again.
    if (count == finished + 1 && lastPlayerRequestAt_ != count) {
      lastPlayerRequestAt_ = count;
      Log::Error("Last Player Remaining");
      SendLastPlayerToSendFinishData();
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("ReceivePlayerGameFinishData failed: ") + e.what());
  }
}

// Takes one parsed record per sender, tidies it, stores it and then tests whether the report is
// due. Exceptions end here as log lines instead of reaching the remote-call dispatcher.
void ServerManager::ReceiveFinalScoreFromClient(std::optional<std::string> userJson,
                                                const realtime::MessageInfo& info) {
  try {
    if (!userJson) return;
    auto user = ReadReceived<User>(*userJson, "Final player record");
    if (!user) return;
    if (m_IsGameOver) {
      // One report per game: a record after it went out would post the game a second time.
      Log::Info("Report already posted for this game; late record kept out of it");
      return;
    }
    // Senders are told apart by sequence number rather than by nickname or by anything written in
    // the record, so two players with the same name both count.
    const int sender = info.sender.seq;
    if (std::find(recordSenders_.begin(), recordSenders_.end(), sender) != recordSenders_.end()) {
      Log::Info("Second final record from " + info.sender.nickName + " kept out of the report");
      return;
    }
    // The sender is marked only after parsing, so an unreadable record does not block a good one
    // sent later. The mark is never removed, so a sender counts once for the life of this object.
    recordSenders_.push_back(sender);
    // Only a record that parsed counts, so the report never goes out with a player missing.
    ++m_TotalFinalPlayersScoreSubmitted;
    Log::Error("Email received form client -------- " + user->userEmail.value_or("") + " ----------------");
    // Cuts the name at its first underscore for the report: "player_12" becomes "player".
    if (user->username) user->username = ShownNickName(*user->username);
    if (user->scores < 0) user->scores = 0;
    AllUsersDataList.push_back(*user);
    Log::Error("<---------------- Total No of Players Submitted Scores: " +
               std::to_string(m_TotalFinalPlayersScoreSubmitted) + "\t Current Room Player Count: " +
               std::to_string(RoomPlayerCount()) + " ---------------->");
    // Has to come after the sender is marked and the record stored, since the test reads both
    // lists.
    TryPostReport();
  } catch (const std::exception& e) {
    Log::Error(std::string("ReceiveFinalScoreFromClient failed: ") + e.what());
  }
}

// Compares the players present with the senders on record. If players 1, 2 and 4 are in the room
// and records came from 1, 2 and 3, player 4 still holds the report back, while player 3 may have
// left.
void ServerManager::TryPostReport() {
  if (m_IsGameOver || AllUsersDataList.empty()) return;
  auto& client = RoomClient();
  // The loop below passes when there are no players to check, so being outside a room must not
  // reach it.
  if (!client.inRoom()) return;
  // Players who finished and left are in the list already; players who left unfinished never send one.
  for (const auto& p : client.playerList())
    if (std::find(recordSenders_.begin(), recordSenders_.end(), p.seq) == recordSenders_.end()) return;
  if (!client.isMasterClient()) {
    // Marking the game settled here keeps this device from posting the same game again if it
    // becomes master later.
    m_IsGameOver = true;
    Log::Info("Every final record is in; the master client posts the report");
    return;
  }
  Log::Error("<---------------- Posting Report ----------------> ");
  // m_IsGameOver must still be false at this point: PostReportData sets it itself and returns at
  // once when it finds it set.
  PostReportData();
}

void ServerManager::ReceiveBoardLoadFromClient() {
  ClientManager* cm = ClientManager::Instance.get();
  // One board per game: a second start would set the board up twice on every device.
  if (cm && cm->m_IsGameStarted) {
    Log::Error("Board game already started, start request ignored");
    return;
  }
  LoadBoardGameForClients();
}

// Passes on the time left on the Timer that sits on ClientManager's object. Without a
// ClientManager or a Timer nothing is sent.
void ServerManager::SendClientRemainingTime() {
  Timer* timer = ClientManager::Instance ? ClientManager::Instance->GetComponent<Timer>() : nullptr;
  if (!timer) return;
  ForwardClientRemainingTime(timer->remaingTime);
}

void ServerManager::SendClientRoomName(std::optional<std::string> askerNickName) {
  try {
    // Only the master answers, so a question that reaches several devices gets a single reply.
    if (!RoomClient().isMasterClient()) return;
    // The room's own name: the same on the creator, and still right after the master role moved.
    const std::string name = roomName();
    // The reply goes to all other devices and carries the asker's nickname, or an empty string
    // when none was given.
    Send("ReceiveRoomName", Target::Others, name, askerNickName.value_or(""));
    // The call above skips this device, so the master updates its own chat channel directly.
    if (ClientManager* cm = ClientManager::Instance.get()) cm->UpdateChatChannel(name);
  } catch (const std::exception& e) {
    Log::Error(std::string("SendClientRoomName failed: ") + e.what());
  }
}

void ServerManager::PostReportData() {
  Log::Error("POSTREPORTDATA 0000");
  // One report per game: later records would post the same game again.
  if (m_IsGameOver) return;
  // Set before the request is created, so another call cannot start a second report while this one
  // is under way.
  m_IsGameOver = true;
  auto* post = engine::GameObject::Create("PostReportData")->AddComponent<PostDataCtrl>();
  post->CreateUserReports();
  post->POST(UpdateDataParser::ContentHost() + sendLinkReport);
}

void ServerManager::RecheckGameEndOnMaster() {
  try {
    ClientManager* cm = ClientManager::Instance.get();
    auto& client = RoomClient();
    if (!cm || !cm->m_IsGameStarted) return;
    // Runs before the master check because each device has to settle the report for itself; the
    // finishing order below is the master's business alone.
    TryPostReport();
    if (!client.isMasterClient()) return;
    const int count = RoomPlayerCount();
    auto& list = cm->winPlayerFinishList;
    // Who of the players still here has no place yet (player numbers are positions in the list taken at the
    // start of the game).
    int unfinished = 0;
    // Index i belongs to player number i + 1. With three starters, if player 1 has a place, player
    // 2 has left and player 3 is still playing, unfinished is 1 and the last-player request goes
    // out. Once player 3 has a place it is 0 and the session ends.
    for (size_t i = 0; i < cm->InGamePlayersList.size(); ++i) {
      const std::string& nick = cm->InGamePlayersList[i];
      bool present = false;
      for (const auto& p : client.playerList()) present = present || p.nickName == nick;
      bool placed = false;
      for (const auto& e : list.playerData) placed = placed || e.playerID == static_cast<int>(i) + 1;
      if (present && !placed) ++unfinished;
    }
    // The list must hold at least one finisher, so departures alone do not end the game here. The
    // flag test keeps a repeated check from announcing the end again.
    if (!list.playerData.empty() && unfinished == 0 && !list.IsGameSessionEnded) {
      list.IsGameSessionEnded = true;
      SendPlayerFinishListToAllClients();
    } else if (!list.playerData.empty() && unfinished == 1 && lastPlayerRequestAt_ != count) {
      // Shares its marker with ReceivePlayerGameFinishData, so whichever path asks first silences
      // the other for that room count.
      lastPlayerRequestAt_ = count;
      Log::Error("Last Player Remaining");
      SendLastPlayerToSendFinishData();
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("RecheckGameEndOnMaster failed: ") + e.what());
  }
}

// Started under a name because StopTimer finds the routine by that same string.
void ServerManager::StartTimer() { StartRoutine("_StartQuestionTimer", _StartQuestionTimer()); }
void ServerManager::StopTimer() { StopRoutine("_StartQuestionTimer"); }

engine::Routine ServerManager::_StartQuestionTimer() {
  float left = 20.0f;
  while (left > 0) {
    left -= engine::Time::deltaTime();
    // Yielding on each pass lets the engine advance; without it the whole countdown would run
    // inside a single frame.
    co_await engine::NextFrame();
  }
}

}  // namespace zorvik
