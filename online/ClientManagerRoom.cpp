// ClientManager's side of the room protocol: the calls this device sends to the master client, the calls it
// handles from the ServerManager of whichever device sent them, and the waiting-room countdown hooks.
#include <exception>
#include <functional>

#include "chat/ChatManager.h"
#include "core/Bus.h"
#include "device/Device.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "json/Json.h"
#include "online/LobbyManager2.h"
#include "online/ReceivedJson.h"
#include "online/ServerManager.h"
#include "online/Timer.h"

namespace zorvik {

using engine::Log;
using realtime::Target;

namespace {

realtime::Client& RoomClient() { return realtime::Client::Default(); }

// A received text goes to its handler only within the size and nesting caps; nothing it holds can throw out
// of the handler.
void HandleText(const char* method, const std::optional<std::string>& text,
                const std::function<void(const std::string&)>& handler) {
  try {
    if (!text) return;
    // The size is tested first, so an oversized text is rejected without being scanned for depth.
    // A text exactly at either cap still passes.
    if (text->size() > kMaxReceivedJsonBytes || JsonNestingDepth(*text, kMaxReceivedJsonDepth) > kMaxReceivedJsonDepth) {
      Log::Error(std::string(method) + " ignored: the received text is too long or nested too deep");
      return;
    }
    handler(*text);
  } catch (const std::exception& e) {
    Log::Error(std::string(method) + " failed: " + e.what());
  }
}

}  // namespace

// Binds each call name to a member function on this object's NetworkView. The names are matched as
// strings, so renaming one means changing its sender too. Without a view nothing is registered.
void ClientManager::RegisterRoomCalls() {
  auto* view = GetComponent<realtime::NetworkView>();
  if (!view) return;
  engine::Ref<realtime::NetworkView> viewRef(view);
  // The registered handlers hold a plain pointer to this object, so they are removed by owner when
  // it is destroyed. The Ref covers the case where the view is gone first.
  AddDestroyAction([this, viewRef] {
    if (auto* v = viewRef.get()) v->core().RemoveOwner(this);
  });
  using TextHandler = void (ClientManager::*)(const std::string&);
  // The stored handler keeps the method name as a bare pointer for its log lines, so pass string
  // literals, which live for the whole program.
  auto text = [this, view](const char* method, TextHandler fn) {
    realtime::RegisterRpcFunction<std::optional<std::string>>(
        view->core(), this, method,
        std::function<void(std::optional<std::string>)>([this, method, fn](std::optional<std::string> t) {
          HandleText(method, t, [this, fn](const std::string& s) { (this->*fn)(s); });
        }));
  };
  text("ReceivePlayerPinsColorList", &ClientManager::ReceivePlayerPinsColorList);
  text("ReceivePlayerMovedRequest", &ClientManager::ReceivePlayerMovedRequest);
  text("ReceiveKillPlayerData", &ClientManager::ReceiveKillPlayerData);
  text("ReceiveFinishPlayerPositionList", &ClientManager::ReceiveFinishPlayerPositionList);
  auto plain = [this, view](const char* method, void (ClientManager::*fn)()) {
    realtime::RegisterRpcFunction<>(view->core(), this, method, std::function<void()>([this, method, fn] {
                                      Guarded(method, [&] { (this->*fn)(); });
                                    }));
  };
  plain("ReceiveRestartTurnTimerRequest", &ClientManager::ReceiveRestartTurnTimerRequest);
  // The notice carries nothing; who is answering is the call's sender.
  view->core().AddRpc(this, "ReceiveOpponentAnsweringQuestionStatus",
                      realtime::detail::TypedHandler<>("ReceiveOpponentAnsweringQuestionStatus",
                                                       [this](const realtime::MessageInfo& info) {
                                                         Guarded("ReceiveOpponentAnsweringQuestionStatus", [&] {
                                                           ReceiveOpponentAnsweringQuestionStatus(info.sender.nickName);
                                                         });
                                                       }));
  plain("ReceiveLastPlayerFinishRequest", &ClientManager::ReceiveLastPlayerFinishRequest);
  plain("LoadBoardGameData", &ClientManager::LoadBoardGameData);
  realtime::RegisterRpcFunction<int>(view->core(), this, "StartTimerAtNewJoinedUser",
                                     std::function<void(int)>([this](int seconds) {
                                       Guarded("StartTimerAtNewJoinedUser", [&] { StartTimerAtNewJoinedUser(seconds); });
                                     }));
  realtime::RegisterRpcFunction<std::optional<std::string>, std::optional<std::string>>(
      view->core(), this, "ReceiveRoomName",
      std::function<void(std::optional<std::string>, std::optional<std::string>)>(
          [this](std::optional<std::string> room, std::optional<std::string> nick) {
            Guarded("ReceiveRoomName", [&] { ReceiveRoomName(room, nick); });
          }));
}

void ClientManager::SubscribeRoomBus() {
  device::SetSleepTimeout(device::kNeverSleep);
  SubscribeBus(this, BusHandlers()
                         .On<MSG_ID::SEND_ADDED_USER_FINAL_DATA>(
                                   [this](const std::shared_ptr<User>& u) { SendFinalUserDataToServer(*u); })
                         .On<MSG_ID::CC_ADD_NEW_USER>([this](const std::shared_ptr<User>& u) { m_Player_ = u; })
                         .On<MSG_ID::CC_LOAD_BOARD_GAME>([this] { SendServerToLoadBoardGame(); })
                         .On<MSG_ID::CC_SEND_GAMEOVER_MESSAGE>(
                                            [this](const std::shared_ptr<WinPlayerData>& w) { SendIFinishedGame(*w); }));
}

void ClientManager::OnEnable() {
  // The flag keeps it to one timer subscription however often OnEnable runs, so the single stored
  // id is enough for OnDisable to undo it.
  if (timerJoined_) return;
  timerJoined_ = true;
  timerFinishedId_ = Timer::timerFinished.Subscribe(this, [this] { TimerFinish(); });
}

void ClientManager::OnDisable() {
  if (!timerJoined_) return;
  timerJoined_ = false;
  Timer::timerFinished.Unsubscribe(timerFinishedId_);
}

// ---------------------------------------------------------------- senders

void ClientManager::SendIFinishedGame(const WinPlayerData& data) {
  Log::Error("Inside -> SendIFinishedGame");
  Log::Error("Sending message of finishing game to master client to wait for the position of the player");
  // Kept before the view is checked, so ResendFinishIfUnplaced still has the result to send even
  // when no call could go out here.
  sentFinish_ = data;
  if (serverRoomView) serverRoomView->rpc("ReceivePlayerGameFinishData", Target::MasterClient, ToWire<MSG_ID::CC_SEND_GAMEOVER_MESSAGE>(data));
}

// Repeats this device's finish to the current master unless it is already placed. It does nothing
// before a finish was sent, outside a started game, or when winPlayerFinishList already holds the
// winner's id, so a placed player is not reported again.
void ClientManager::ResendFinishIfUnplaced() {
  if (!sentFinish_ || !m_IsGameStarted) return;
  for (const auto& e : winPlayerFinishList.playerData)
    if (e.playerID == sentFinish_->winnnerID) return;
  Log::Error("Own finish not placed by the old master, sent to the new one");
  if (serverRoomView)
    serverRoomView->rpc("ReceivePlayerGameFinishData", Target::MasterClient,
                        ToWire<MSG_ID::CC_SEND_GAMEOVER_MESSAGE>(*sentFinish_));
}

void ClientManager::SendFinalUserDataToServer(const User& user) {
  Log::Error("Inside SendFinalUserDataToServer -> ClientManager");
  const std::string text = ToWire<MSG_ID::SEND_ADDED_USER_FINAL_DATA>(user);
  Log::Error("SendFinalUserDataToServer -> For Sending User Final Data : " + text);
  // To every device, not only the master: a new master after a switch must hold the records sent before.
  if (serverRoomView) serverRoomView->rpc("ReceiveFinalScoreFromClient", Target::All, text);
}

void ClientManager::SendServerToLoadBoardGame() {
  // Only asks the master; the board on this device is set up when the LoadBoardGameData call
  // arrives.
  if (serverRoomView) serverRoomView->rpc("ReceiveBoardLoadFromClient", Target::MasterClient);
}

void ClientManager::AskMasterClientTimerStatus() {
  Log::Error("AskMasterClientTimerStatus");
  if (serverRoomView) serverRoomView->rpc("SendClientRemainingTime", Target::MasterClient);
}

// Sends the own nickname along because ReceiveRoomName accepts a room name only when the nickname
// beside it is this device's.
void ClientManager::AskMasterClientToGiveRoomName() {
  if (serverRoomView)
    serverRoomView->rpc("SendClientRoomName", Target::MasterClient, RoomClient().localPlayer().nickName());
}

// ---------------------------------------------------------------- countdown

void ClientManager::StartTimerOnClient(int time) {
  if (Timer* t = GetComponent<Timer>()) t->StartTimer(time);
}

void ClientManager::StopTimerOnClient() {
  if (Timer* t = GetComponent<Timer>()) t->StopTimer();
}

void ClientManager::StartTimerAtNewJoinedUser(int time) {
  // The countdown is over for good once the board runs.
  if (m_IsGameStarted) return;
  StartTimerOnClient(time);
}

void ClientManager::TimerFinish() {
  // The countdown can end on any device, but only the master is asked whether to start, and not
  // once the board is running.
  if (RoomClient().isMasterClient() && !m_IsGameStarted) AskToStartGameOnMasterClient();
}

void ClientManager::AskToStartGameOnMasterClient() {
  if (askStartGameGO) askStartGameGO->SetActive(true);
}

// Answers the dialog opened by TimerFinish. True starts another full wait here and forwards the
// same number of seconds through the ServerManager; when that wait ends, the dialog opens again.
// False starts the game through the lobby. The dialog closes either way.
void ClientManager::WaitMoreOnContinue(bool val) {
  if (askStartGameGO) askStartGameGO->SetActive(false);
  if (val) {
    StartTimerOnClient(playersWaitTimeInRoom);
    if (ServerManager* sm = ServerManager::Instance.get())
      sm->ForwardClientRemainingTime(static_cast<float>(playersWaitTimeInRoom));
  } else if (LobbyManager2* lobby = LobbyManager2::Instance.get()) {
    lobby->StartGamePlay();
  }
}

// ---------------------------------------------------------------- handlers

void ClientManager::LoadBoardGameData() {
  // A repeated start must stop here, since going on would rebuild the player list and set up the
  // board again in the middle of a game.
  if (m_IsGameStarted) {
    Log::Error("Board game already started, second start ignored");
    return;
  }
  // Set before the rest of the setup, because this flag is what makes TimerFinish and
  // StartTimerAtNewJoinedUser stand down. A late countdown call then neither reopens the start
  // dialog nor restarts the timer.
  m_IsGameStarted = true;
  StopTimerOnClient();
  if (askStartGameGO) askStartGameGO->SetActive(false);
  auto& client = RoomClient();
  auto* room = client.currentRoom();
  // Without a current room the count is 0 and the setup still runs with it.
  const int count = room ? room->playerCount() : 0;
  // The board's player numbers come from this list; it is taken now, with the count, and kept for the game.
  InGamePlayersList.clear();
  // The order of playerList is kept, so a player's place here decides the number on the board.
  for (const auto& p : client.playerList()) InGamePlayersList.push_back(p.nickName);
  // The count travels as an int inside std::any, so the receiver has to cast it to exactly int;
  // another integer type would not match.
  SetupBoardGameData(std::any(count));
}

void ClientManager::ReceiveRestartTurnTimerRequest() {
  Log::Error("Inside ClientManager -> ReceiveRestartTurnTimerRequest()");
}

void ClientManager::ReceiveOpponentAnsweringQuestionStatus(const std::string& answeringNickName) {
  PublishBus<MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS>(this, std::string(answeringNickName));
}

void ClientManager::ReceiveRoomName(std::optional<std::string> roomName, std::optional<std::string> nickName) {
  // Drops an answer meant for another player, as well as one without a nickname. Past this check,
  // a missing room name is passed on as an empty channel name.
  if (!nickName || *nickName != RoomClient().localPlayer().nickName()) return;
  UpdateChatChannel(roomName.value_or(""));
}

void ClientManager::UpdateChatChannel(const std::string& name) {
  // Stored before the chat is looked up, so the channel name is kept even when there is no
  // ChatManager to tell.
  chatChannelName = name;
  Log::Info("Room chat channel: " + name);
  if (ChatManager* chat = ChatManager::Instance.get()) chat->UpdateChannelName(name);
}

}  // namespace zorvik
