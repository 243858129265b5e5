// LobbyManager2: hosting, the room list and joining, entering a room and the players list.
#include <algorithm>

#include "chat/ChatManager.h"
#include "chat/VoiceChatManager.h"

#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "device/Device.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "game/board/ClientManager.h"
#include "game/quiz/SFXManager.h"
#include "online/HostJoinRoomManager.h"
#include "online/LobbyManager2.h"
#include "online/RoomDetails.h"
#include "online/SpecialClass.h"

namespace zorvik {

using engine::Log;

namespace {
// Accepts an unset reference, so a scene may leave out a screen without every caller testing for
// it.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
// May be null, so callers test the result before use.
HostJoinRoomManager* HostJoin() { return HostJoinRoomManager::instance.get(); }
}  // namespace

// Unlike LobbyManager's names, the group keeps its case and the typed part is used untrimmed. With
// the defaults, "Den" becomes "Zorvik_Live_Den".
std::string LobbyManager2::FullRoomName(const std::string& typed) const {
  return TrimWhiteSpace(gameNameForRoom) + "_" + roomGroupText + "_" + typed;
}

// ---------------------------------------------------------------- hosting

void LobbyManager2::SetupNewRoomInfo(CustomRoomInfo info) {
  Log::Info("SetupNewRoomInfo");
  if (device::InternetReachability() == device::NetworkReachability::NotReachable) {
    const std::string text = "Error! Please Check Your Internet Connection...";
    Log::Error(text);
    // Back to the host form with the reason, rather than a waiting screen that never ends.
    if (HostJoinRoomManager* hj = HostJoin()) {
      hj->ShowHostRoomNameInputScreen();
      // Runs on the host screen's manager rather than on this object, and after the form is back,
      // so that the message appears over it.
      hj->StartRoutine(hj->_DisplayRoomFailureMessages(LobbyText("noInternetTxt", text), 5.0f));
    }
    return;
  }
  // Without a parser there is nothing to check and hosting goes on.
  if (UpdateDataParser* parser = UpdateDataParser::Instance.get(); parser && parser->needToCheckAPIData) {
    Log::Error("Playable Data missing Alert!");
    StartRoutine(ShowDataMissingAlert());
    return;
  }
  // Set after both checks, so an attempt stopped above leaves it as it was.
  regBtnPressed = true;
  SetAndSubmitNewPlayerData();
  // The info is not used after this line, so it can be moved into the routine.
  StartRoutine(ValidateRoomNameToCreate(std::move(info)));
}

engine::Routine LobbyManager2::ShowDataMissingAlert() {
  // The two other warnings are put away first, so that the alert is not shown along with them.
  SetActive(warningForUsersFull, false);
  SetActive(errorRoomJoiningMsg, false);
  engine::GameObject* go = dataMissingAlertText ? dataMissingAlertText->gameObject() : nullptr;
  if (go) go->SetActive(true);
  co_await engine::Seconds(2.0f);
  if (go) go->SetActive(false);
}

engine::Routine LobbyManager2::ValidateRoomNameToCreate(CustomRoomInfo info) {
  Log::Info("ValidateRoomNameToCreate");
  // Each attempt starts afresh; a name refused earlier does not block the next one.
  roomAlreadyExists = false;
  info.roomNameFull = FullRoomName(info.roomName);
  for (const auto& room : currentRoomsList) {
    Log::Info("Listed room: " + room.name);
    // Only an exact, case-sensitive match blocks hosting. For "Zorvik_Live_Den", a listed
    // "Zorvik_Live_Den2" is just logged as similar. The list is this device's latest picture, so a
    // room made since then is not seen here.
    if (room.name == info.roomNameFull) {
      roomAlreadyExists = true;
      Log::Error("Room with the same name already exist!!!");
      if (HostJoinRoomManager* hj = HostJoin()) {
        hj->HideWaitingScreen();
        hj->ShowHostRoomNameInputScreen();
        hj->DisplayRoomJoinFailureMessage("Room with the same name already exist!!!");
      }
      // Undoes the mark made in SetupNewRoomInfo(), since this attempt ends without a room.
      regBtnPressed = false;
      co_return;
    }
    if (room.name.find(info.roomNameFull) != std::string::npos) Log::Info("Similar room name: " + room.name);
  }
  co_await CreateRoom(info);
}

engine::Routine LobbyManager2::CreateRoom(CustomRoomInfo info) {
  Log::Info("CreateRoom");
  realtime::RoomOptions options;
  options.maxPlayers = info.playersLimit;
  Log::Info("Creating room " + info.roomNameFull + " for " + std::to_string(info.playersLimit) + " players; " +
            std::to_string(currentRoomsList.size()) + " rooms listed");
  // Counts listed names that contain the new one. An exact match has already been turned away by
  // the validation, so these are longer names: with "Zorvik_Live_Den2" and "Zorvik_Live_Den3"
  // listed, "Den" gets 2 similar rooms and rID "3".
  int similar = 0;
  for (const auto& room : currentRoomsList)
    if (room.name.find(info.roomNameFull) != std::string::npos) ++similar;
  // Stored before the request because OnCreatedRoom() needs them and can run at any time after it.
  gName = TrimWhiteSpace(gameNameForRoom);
  rName = info.roomName;
  rID = std::to_string(1 + similar);
  m_CreatedRoomName = info.roomNameFull;
  co_await PreCheckNetworkStatesBeforeJoining();
  co_await engine::Seconds(1.0f);
  // A true result means the request is on its way. The outcome comes through OnCreatedRoom() or
  // OnCreateRoomFailed().
  if (!client().createRoom(info.roomNameFull, options)) Log::Error("Room creation request refused: " + info.roomNameFull);
}

void LobbyManager2::OnCreatedRoom() {
  Log::Info("OnCreatedRoom");
  if (realtime::Room* room = client().currentRoom()) {
    realtime::Props props;
    props[GAME_NAME_PROP_KEY] = gName;
    props[ROOM_NAME_PROP_KEY] = rName;
    props[ROOM_ID_PROP_KEY] = rID;
    UpdateAPIManager* content = UpdateAPIManager::Instance.get();
    // Falls back to 0 when there is no content manager. The cast fixes the property's type at 32
    // bits, whatever type the campaign number has.
    props["campaign"] = static_cast<int32_t>(content ? content->campaignID : 0);
    room->setCustomProperties(props);
    room->setOpen(true);
    room->setVisible(true);
    // Keys left out of this list stay visible inside the room alone. A property meant for the room
    // list must be named here as well as set above.
    room->setPropertiesListedInLobby({GAME_NAME_PROP_KEY, ROOM_NAME_PROP_KEY, ROOM_ID_PROP_KEY, "campaign"});
  }
  if (SFXManager* sfx = SFXManager::Instance.get()) sfx->ActivateMusicBtn(true);
  Log::Error("Room Created successfully!!!");
  HideRegistrationView();
  SetActive(playersListScreen, true);
  SetActive(apiUpdateBtn, false);
  if (HostJoinRoomManager* hj = HostJoin()) hj->HideWaitingScreen();
  SetActive(regInputFieldHolder, false);
  SetActive(gdprHolder, false);
  SetActive(createRoomBtn, false);
  ConnectRoomChat();
  // The creator starts the waiting timer; a device that joins asks the master for its state in
  // OnJoinedRoom().
  if (ClientManager* cm = ClientManager::Instance.get()) cm->StartTimerOnClient(cm->playersWaitTimeInRoom);
}

void LobbyManager2::ConnectRoomChat() { ConnectRoomChatSafely(); }

engine::Routine LobbyManager2::ShowRoomFailureMsgs(int code, std::string msg) {
  ShowRegistrationView();
  std::string text = msg;
  // Either the code or the wording is enough. Other failures keep the text they came with, which
  // lets _JoinSpecificRoomFromList() pass code 0 with a message of its own.
  if (code == 32765 || msg.find("Game full") != std::string::npos) {
    Log::Error("Room Limit has reached, cannot join this room");
    text = LobbyText("roomFullTxt", "Room Limit has reached, cannot join this room.Try to join or create another room!");
  }
  engine::GameObject* box = roomErrorMsgTextbox ? roomErrorMsgTextbox->gameObject() : nullptr;
  if (roomErrorMsgTextbox) roomErrorMsgTextbox->text = text;
  if (box) box->SetActive(true);
  co_await engine::Seconds(5.0f);
  if (roomErrorMsgTextbox) roomErrorMsgTextbox->text = "";
  if (box) box->SetActive(false);
  // Done after the five seconds, so the message is not cut short and the player ends on the
  // registration view shown at the start.
  if (HostJoinRoomManager* hj = HostJoin()) hj->HideAllHostingScreens();
}

// Reaching the end does not prove that the room and lobby were left, as the waits also stop at the
// deadline. Both waits share it: if the room takes 4 of the 5 seconds, the lobby has 1 left.
engine::Routine LobbyManager2::LeaveRoomToJoinNew() {
  Log::Info("LeaveRoomToJoinNew");
  // The rows go first, so the player cannot pick another room while this one is being left.
  DestroyAllRoomOnLeaving();
  auto& c = client();
  if (c.inRoom()) c.leaveRoom();
  if (c.inLobby()) c.leaveLobby();
  // A leave the service never confirms must not hold the player on a waiting screen.
  const float giveUpAt = engine::Time::unscaledTime() + leaveTimeout;
  while (c.inRoom() && engine::Time::unscaledTime() < giveUpAt) co_await engine::NextFrame();
  Log::Info("Out of the room");
  while (c.inLobby() && engine::Time::unscaledTime() < giveUpAt) co_await engine::NextFrame();
  Log::Info("Out of the lobby");
}

// ---------------------------------------------------------------- room list

void LobbyManager2::UpdateRoomList(const std::vector<realtime::RoomInfo>& rooms) {
  // A newer info replaces the cached one, so rows show the current count and open flag.
  currentRoomsList = cachedRoomList.Apply(rooms);
  for (const auto& r : currentRoomsList) Log::Info("Cached room: " + r.name);
  Log::Info("Rooms on the service: " + std::to_string(client().countOfRooms()));
  Log::Info("Rooms in this update: " + std::to_string(rooms.size()));
  // Old rows are removed before new ones are made, or each update would add a second set.
  DestroyAllRoomOnLeaving();
  HostJoinRoomManager* hj = HostJoin();
  // The list is already stored at this point, so name validation works even without a host screen.
  if (!hj) return;
  // One slot for each listed room, so row i belongs to room i. Skipped rooms keep an empty slot:
  // three rooms with the second closed give row, empty, row.
  hj->allRooms.assign(currentRoomsList.size(), {});
  for (size_t i = 0; i < currentRoomsList.size(); ++i) {
    const auto& r = currentRoomsList[i];
    Log::Error("Room: " + r.name + " open: " + (r.isOpen ? "true" : "false") + " visible: " +
               (r.isVisible ? "true" : "false") + " players: " + std::to_string(r.playerCount));
    // Closed, hidden and empty rooms stay in currentRoomsList, where their names still count as
    // taken, but get no row.
    if (!r.isOpen || !r.isVisible || r.playerCount < 1) continue;
    Log::Error("Added: " + r.name);
    engine::GameObject* row = engine::Instantiate(std::string_view(hj->roomRowTemplate), hj->roomsContentGridObj.get());
    if (!row) continue;
    // Passes the address of the list entry, which ends with the next assignment to
    // currentRoomsList. The rows are destroyed on each update for that reason too.
    if (auto* details = row->GetComponent<RoomDetails>()) details->AssignRoomInfo(&r);
    hj->allRooms[i] = row;
  }
}

void LobbyManager2::DestroyAllRoomOnLeaving() {
  HostJoinRoomManager* hj = HostJoin();
  if (!hj) return;
  for (auto& row : hj->allRooms)
    if (row) engine::Destroy(row.get());
  // Leaves no stale references behind, so calling this twice in a row does no harm.
  hj->allRooms.clear();
}

void LobbyManager2::ReceiveCallForJoiningSpecificRoom(const std::string& _recvdFullRoomName) {
  StartRoutine(_JoinSpecificRoomFromList(_recvdFullRoomName));
}

// Leaves the current room and lobby, makes sure of the connection, then asks to join. The name is
// a copy because the caller's string may belong to a row that is destroyed on the way.
engine::Routine LobbyManager2::_JoinSpecificRoomFromList(std::string name) {
  // Tested before anything is left, so an empty name does not cost the player the current room.
  if (name.empty()) co_return;
  co_await LeaveRoomToJoinNew();
  auto& c = client();
  Log::Info("After Refreshing in Lobby");
  Log::Error(std::string("Connected: ") + (c.isConnected() ? "true" : "false"));
  // The connection may have dropped during the leave. The call returns at once, and the wait below
  // covers the time until the client is ready.
  if (!c.isConnected()) ConnectToMasterServer();
  co_await PreCheckNetworkStatesBeforeJoining();
  if (readinessTimedOut()) {
    // Started on its own rather than awaited, so this routine ends while the message is still
    // showing.
    StartRoutine(ShowRoomFailureMsgs(0, LobbyText("serviceUnavailableTxt", "The game service cannot be reached. Please try again later.")));
    co_return;
  }
  co_await engine::Seconds(1.0f);
  // Sent before the join request, so the player's data is in place when the others see the
  // newcomer.
  SetAndSubmitNewPlayerData();
  // True means the request went out, hence the waiting screen. OnJoinedRoom() takes that screen
  // down on entry, and a refusal comes through OnJoinRoomFailed().
  if (c.joinRoom(name)) {
    Log::Error("Room Joined!!! -> " + name);
    if (HostJoinRoomManager* hj = HostJoin()) {
      hj->HideAllHostingScreens();
      hj->ShowWaitingScreen("Join");
    }
  } else {
    Log::Error("Room Joining Failed!!! -> " + name);
    // The rows are gone already: say so and bring the list back.
    if (HostJoinRoomManager* hj = HostJoin()) {
      hj->DisplayRoomJoinFailureMessage(LobbyText("roomJoinFailedTxt", "Could not join this room. Please try again."));
      // LeaveRoomToJoinNew() gave up the lobby, and the rows come back with the room list update
      // that follows a new lobby join.
      hj->JoinLobbyIfNotInOne();
    }
  }
}

// ---------------------------------------------------------------- entering a room

void LobbyManager2::OnJoinedRoom() {
  // An exception is logged here instead of reaching the network client. The steps after the
  // failing one are then skipped, so their order decides what still works.
  try {
    Log::Info("OnJoinedRoom");
    HideRegistrationView();
    SetActive(playersListScreen, true);
    if (HostJoinRoomManager* hj = HostJoin()) hj->HideWaitingScreen();
    UpdateListOfPlayers();
    if (SFXManager* sfx = SFXManager::Instance.get()) sfx->ActivateMusicBtn(true);
    ClientManager* cm = ClientManager::Instance.get();
    if (cm) cm->AskMasterClientTimerStatus();
    SetActive(apiUpdateBtn, false);
    SetActive(regInputFieldHolder, false);
    SetActive(gdprHolder, false);
    SetActive(createRoomBtn, false);
    // The old login state is cleared before connecting, so voice starts anew for this room.
    ResetVoiceLogin();
    ConnectVoiceChat();
    ConnectRoomChat();
    if (cm) cm->AskMasterClientToGiveRoomName();
    FullRoomCheck();
    if (auto* room = client().currentRoom()) Log::Error("Joined Room: " + room->name());
  } catch (const std::exception& e) {
    Log::Error(std::string("OnJoinedRoom failed: ") + e.what());
  }
}

void LobbyManager2::FullRoomCheck() {
  realtime::Room* room = client().currentRoom();
  if (!room) return;
  // A maximum of 0 is no limit and never closes the room. With 4, the device that enters as fourth
  // closes it, and UpdateRoomList() then drops its row on the other devices.
  if (room->isOpen() && room->maxPlayers() > 0 && room->playerCount() >= room->maxPlayers()) {
    Log::Error("Players Limit Reached -> So closing this room: " + room->name());
    room->setOpen(false);
  } else if (room->isOpen()) {
    Log::Error("Player can still join the room: " + room->name());
  } else {
    Log::Error("Room already closed: " + room->name());
  }
}

void LobbyManager2::ConnectVoiceChat() {
  // Tries again every five seconds until the call reports success. Invoke() finds the method by
  // the name registered in Awake().
  if (!ConnectVoiceForPlayer(m_PlayerName)) Invoke("ConnectVoiceChat", 5.0f);
}

void LobbyManager2::ConnectAltVoiceChat() { Log::Error("ConnectAltVoiceChat"); }

void LobbyManager2::UpdateListOfPlayers() {
  auto& c = client();
  // Stands in for the player list outside a room, so the rows and the in-game list are brought in
  // line with nobody instead of keeping old names.
  const std::vector<realtime::Player> none;
  const auto& players = c.inRoom() ? c.playerList() : none;
  SyncPlayerNameRows(playerNamesGridObj.get(), playerNameRowTemplate, players);
  RefreshInGamePlayersList(c.inRoom(), players);
  // Comes last, so the start button is judged after the lists have been refreshed.
  CheckForStartBtnActivate();
}

}  // namespace zorvik
