// LobbyManager: wake-up, the connection and its callbacks, the form, the room and the way out.
#include "online/LobbyManager.h"

#include <exception>

#include "chat/ChatManager.h"
#include "content/ContentStore.h"
#include "content/UpdateAPIManager.h"
#include "core/Bus.h"
#include "device/Device.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneManager.h"
#include "game/board/ClientManager.h"
#include "game/quiz/SFXManager.h"
#include "online/ReceivedJson.h"
#include "online/ServerManager.h"
#include "online/SpecialClass.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "ui/EventSystem.h"

namespace zorvik {

using engine::Log;
using engine::Preferences;

// Takes a player from the registration form into a room and back, steered by buttons, timers and
// realtime callbacks. Awake registers by name the methods that the repeating checks and the voice
// retry call, so it has to run before them. Creating or joining a room hides the form and shows
// the player list; a failure shows a message for two seconds and then restores the form. Room,
// master and connection state is read from client() when needed, while regBtnPressed,
// m_ShowedIfDisconnected and quitOnce carry what must be remembered between calls.
engine::Ref<LobbyManager> LobbyManager::Instance;

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
std::string FieldText(const engine::Ref<ui::InputField>& f) { return f ? f->text() : std::string(); }
}  // namespace

std::string LobbyManager::CreatedRoomNameForVoice() const {
  // Reads the room the client is in now, not m_CreatedRoomName, and gives an empty string outside
  // a room.
  auto* room = client().currentRoom();
  return room ? SpecialClass::RemoveSpecialCharacters(room->name()) : "";
}

// ---------------------------------------------------------------- lifecycle

void LobbyManager::Awake() {
  // The first instance wins. A duplicate returns before the microphone request and the
  // registrations below.
  if (!Instance) {
    Instance = this;
  } else if (Instance.get() != this) {
    engine::Destroy(this);  // this component only; its object stays
    return;
  }
  RequestMicrophonePermission();
  // These names must match the strings given to InvokeRepeating in Start and to Invoke in
  // ConnectVoiceChat; renaming one side alone breaks the link.
  RegisterMethod("CheckForMasterClient", [this] { CheckForMasterClient(); });
  RegisterMethod("CheckActiveVoiceOnRegistrationForDisabling", [this] { CheckActiveVoiceOnRegistrationForDisabling(); });
  RegisterMethod("ConnectVoiceChat", [this] { ConnectVoiceChat(); });
}

void LobbyManager::Start() {
  if (createRoomBtn)
    createRoomBtn->onClick.AddListener(this, [this] {
      // A second tap while the first one waits would start a second matchmaking beside it.
      if (!IsRoutineRunning("CheckIfStillInside")) StartRoutine("CheckIfStillInside", CheckIfStillInside());
    });
  // First run after 1 s, then every 2 s. OnMasterClientSwitched does not touch the start buttons,
  // so this check is what moves them to a new master.
  InvokeRepeating("CheckForMasterClient", 1.0f, 2.0f);
  InvokeRepeating("CheckActiveVoiceOnRegistrationForDisabling", 3.0f, 1.0f);
}

void LobbyManager::OnDestroy() {
  // Only the registered instance clears the pointer; a destroyed duplicate must not unset the live
  // one.
  if (Instance.get() == this) Instance.reset();
}

void LobbyManager::Update() {
  if (ui::Input::GetKeyDown(ui::Key::Tab)) TabNavBtn();
  // This lobby reacts to a lost connection only once a board game runs.
  if (WatchConnection(client(), connectedOnce, m_ShowedIfDisconnected, BoardGameStarted())) SetActive(disconnectedPopup, true);
}

void LobbyManager::FixedUpdate() {
  CheckForAPISubMenu(client(), playerNameInput.get(), emailInput.get(), divisionInput.get());
  // Recomputed at each fixed step, so a value written to the button's interactable elsewhere lasts
  // only until the next step.
  EnableSubmitButton();
}

// ---------------------------------------------------------------- connection

void LobbyManager::ConnectToMasterServer() {
  auto& c = client();
  c.settings().enableLobbyStatistics = true;
  m_IsConnecting = c.connectUsingSettings();
  c.automaticallySyncScene = true;
  c.gameVersion = gameVersion;
  c.setKeepAliveInBackground(5);
}

engine::Routine LobbyManager::ConnectToMasterIfNotConnected() {
  // Polls every half second with no time limit and does not connect by itself;
  // ConnectToMasterServer or CreateConnection has to have started the attempt.
  while (!client().isConnected()) {
    Log::Info("Waiting for the connection to the realtime service");
    co_await engine::Seconds(0.5f);
  }
}

void LobbyManager::CreateConnection() {
  // OnConnectedToMaster and OnDisconnected are the callbacks that hide this again.
  SetActive(waitingForConnection, true);
  if (!client().isConnected()) client().connectUsingSettings();
}

void LobbyManager::ShowHideInternetConnectionCanvas(bool _activeStatus) {
  if (!noInternetPanel) return;
  // Before hiding, the first child of the panel's first child is scaled to zero, so the next
  // showing finds it at that size. The count checks come first because GetChild(0) is called on
  // both levels.
  if (!_activeStatus && noInternetPanel->childCount() > 0 && noInternetPanel->GetChild(0)->childCount() > 0)
    if (auto* rt = ui::RectTransform::Of(noInternetPanel->GetChild(0)->GetChild(0))) rt->localScale = {0, 0, 0};
  noInternetPanel->SetActive(_activeStatus);
}

void LobbyManager::ShowRoomConnectionLostPopup() { SetActive(roomConnectionLostPopup, true); }

// ---------------------------------------------------------------- form

void LobbyManager::SetPlayerName(const std::string& value) {
  m_PlayerName = value;
  Log::Error("Current name value " + value);
  client().localPlayer().setNickName(value);
}

void LobbyManager::CheckIfCanLoadUserRegData() {
  // Saved data stored as empty text counts as none. Unlike LobbyManager2, this offer does not
  // depend on a stored campaign list.
  const bool offer = Preferences::GetInt("isInitialData", 0) != 0 && !Preferences::GetString("SavedRegFillData").empty();
  ShowHideRegFillDataPopup(offer);
}

void LobbyManager::ShowHideRegFillDataPopup(bool _activeStatus) {
  UpdateAPIManager* content = UpdateAPIManager::Instance.get();
  // During a download a request to show becomes a hide, while a request to hide passes unchanged.
  const bool busy = content && content->isDownloadingNow;
  SetActive(registrationDataFillPopup, _activeStatus && !busy);
}

void LobbyManager::UserRegistrationDataSelectionBtnClick(bool isExistingUser) {
  ShowHideRegFillDataPopup(false);
  if (isExistingUser) FillFormFromSaved(playerNameInput.get(), emailInput.get(), divisionInput.get(), gdprHolder.get());
}

bool LobbyManager::HasAllInputFields() {
  // Without an email field the form never counts as complete and the button stays off. A missing
  // name or division field is instead read as empty text and left to FormIsComplete.
  if (!emailInput) return false;
  return FormIsComplete(FieldText(playerNameInput), FieldText(emailInput), FieldText(divisionInput), invalidTxt.get());
}

void LobbyManager::EnableSubmitButton() {
  if (createRoomBtn)
    createRoomBtn->interactable = HasAllInputFields() && !regBtnPressed && ConsentIsTicked(gdprHolder.get());
}

void LobbyManager::TabNavBtn() { TabToNextField(playerNameInput.get(), emailInput.get(), divisionInput.get()); }

void LobbyManager::ShowRegistrationView() {
  engine::GameObject* button = createRoomBtn ? createRoomBtn->gameObject() : nullptr;
  // A press remembered from the last attempt would otherwise keep EnableSubmitButton from turning
  // the button on.
  regBtnPressed = false;
  SetActive(playersListScreen, false);
  SetActive(regInputFieldHolder, true);
  SetActive(gdprHolder, true);
  SetActive(apiSettingBtn, true);
  if (button) button->SetActive(true);
}

void LobbyManager::HideRegistrationView() {
  if (createRoomBtn) createRoomBtn->gameObject()->SetActive(false);
  SetActive(playersListScreen, false);
  SetActive(regInputFieldHolder, false);
  SetActive(gdprHolder, false);
  SetActive(apiSettingBtn, false);
}

// ---------------------------------------------------------------- room

void LobbyManager::UpdateListOfPlayers() {
  auto& c = client();
  // A named local, because players may be bound to it by reference and is used until the end of
  // this method. Outside a room both list updates below thus get an empty list.
  const std::vector<realtime::Player> none;
  const auto& players = c.inRoom() ? c.playerList() : none;
  const bool arabic = ContentStore::SelectedLanguage() == "ar";
  // The callback captures locals by reference, so it is valid only during this call and must not
  // be stored. It attaches the translator only for Arabic, and only to rows that have a "nameText"
  // child with a Text component.
  SyncPlayerNameRows(playerNamesGridObj.get(), playerNameRowTemplate, players, [&](engine::GameObject* row) {
    if (!arabic || !arabicTranslatorCtrlRef) return;
    if (engine::GameObject* name = row->FindChild("nameText"))
      if (auto* t = name->GetComponent<ui::Text>()) arabicTranslatorCtrlRef->AttachAutoUpd(t, false);
  });
  RefreshInGamePlayersList(c.inRoom(), players);
  // Ties the start buttons to the list, so players entering and the repeating master check also
  // refresh whether a start is possible.
  CheckForStartBtnActivate();
}

void LobbyManager::CheckForMasterClient() {
  const bool master = client().isMasterClient();
  // This sets visibility only; whether a visible button can be pressed is decided through
  // UpdateListOfPlayers in CheckForStartBtnActivate.
  for (const auto& b : startGameBtn)
    if (b) b->SetActive(master);
  UpdateListOfPlayers();
}

void LobbyManager::CheckForStartBtnActivate() {
  auto& c = client();
  // Without a connection the room counts as null, which turns the buttons off. One player is
  // enough for a start, and the master role is not tested here because CheckForMasterClient hides
  // the buttons on other clients.
  realtime::Room* room = c.isConnected() ? c.currentRoom() : nullptr;
  // Once the board runs, a second start would set it up again on every device.
  SetButtonsInteractable(startGameBtn, room && room->playerCount() > 0 && !BoardGameStarted());
}

void LobbyManager::StartGamePlay() {
  StartGameInRoom(client(), false, startGameBtn);  // closed, but still listed
}

engine::Routine LobbyManager::ShowJoiningRoomFailed() {
  // The other message goes first, so this one does not appear on top of a "room full" warning
  // still showing.
  SetActive(warningForUsersFull, false);
  SetActive(errorRoomJoiningMsg, true);
  co_await engine::Seconds(2.0f);
  SetActive(errorRoomJoiningMsg, false);
  ShowRegistrationView();
  // Holds only until FixedUpdate calls EnableSubmitButton, which decides again from the fields and
  // the consent.
  if (createRoomBtn) createRoomBtn->interactable = true;
}

engine::Routine LobbyManager::ShowPlayersAreFull() {
  SetActive(errorRoomJoiningMsg, false);
  SetActive(warningForUsersFull, true);
  co_await engine::Seconds(2.0f);
  SetActive(warningForUsersFull, false);
  ShowRegistrationView();
  if (createRoomBtn) createRoomBtn->interactable = true;
}

void LobbyManager::OnCreateOrJoinRoomFailed() {
  Log::Error("Room Joining Failed !!!");
  StartRoutine(ShowJoiningRoomFailed());
}

engine::Routine LobbyManager::LeaveRoomAndLobby_RedirectToRegistration() {
  Log::Error("Inside LeaveRoomAndLobby_RedirectToRegistration()");
  DisconnectVoiceChat();
  auto& c = client();
  // Without a connection there is nothing to leave, and control goes straight to the chat, timer
  // and form steps below.
  if (c.isConnected()) {
    if (c.inRoom()) c.leaveRoom();
    if (c.inLobby()) c.leaveLobby();
    // Kept as this lobby always did: the service applies a leave only at its next pump.
    if (c.inRoom() || c.inLobby()) co_return;
  }
  if (ChatManager* chat = ChatManager::Instance.get()) chat->DisconnectChat();
  if (ClientManager* cm = ClientManager::Instance.get()) cm->StopTimerOnClient();
  ShowRegistrationView();
  if (SFXManager* sfx = SFXManager::Instance.get()) sfx->ActivateMusicBtn(false);
}

void LobbyManager::RestartScene() {
  if (!quitOnce) return;
  // Cleared before the routine starts, so further taps while the disconnect is waiting do nothing.
  quitOnce = false;
  StartRoutine(DisconnectAndLoad(false));
}

engine::Routine LobbyManager::DisconnectAndLoad(bool isQuitting) {
  co_await LeaveThenReloadOrQuit(client(), isQuitting, false, leaveTimeout);
}

void LobbyManager::ShowHideExperiencePopup(bool _activeStatus) { SetActive(headsetExperienceNotePopupGO, _activeStatus); }

// The routine takes obj by value so that its frame keeps its own Ref across the wait; a reference
// parameter could dangle by the time the object is switched off.
engine::Routine LobbyManager::EnableDisableObject(engine::Ref<engine::GameObject> obj, float time) {
  SetActive(obj, true);
  co_await engine::Seconds(time);
  SetActive(obj, false);
}

void LobbyManager::ShowTestAd() { Log::Error("Calling Test Ads"); }

// ---------------------------------------------------------------- voice (as in the live lobby)

void LobbyManager::DisconnectVoiceChat() { DisconnectVoice(); }

void LobbyManager::CheckActiveVoiceOnRegistrationForDisabling() { DisconnectVoiceOutsideRoom(client()); }

void LobbyManager::ConnectVoiceChat() {
  // Each failed attempt schedules the next one 5 s later, and a success ends the chain.
  // m_PlayerName is read anew each time, so a name set in the meantime is used.
  if (!ConnectVoiceForPlayer(m_PlayerName)) Invoke("ConnectVoiceChat", 5.0f);
}

void LobbyManager::ConnectAltVoiceChat() { Log::Error("ConnectAltVoiceChat"); }

// ---------------------------------------------------------------- callbacks

void LobbyManager::OnLeftRoom() {
  Guarded("OnLeftRoom", [] { EndBoardGameOnRoomLeft(); });
}

void LobbyManager::OnMasterClientSwitched(const realtime::Player& newMaster) {
  Guarded("OnMasterClientSwitched", [&] {
    Log::Error("Master client switched");
    Log::Error("New master client: " + newMaster.nickName);
    // OnPlayerLeftRoom makes the same call, so the end of the game is looked at again both when
    // the master changes and when a player drops out.
    if (ServerManager* sm = ServerManager::Instance.get()) sm->RecheckGameEndOnMaster();
  });
}

void LobbyManager::OnCreateRoomFailed(int code, const std::string& message) {
  Guarded("OnCreateRoomFailed", [&] {
    Log::Error("Room Creation Failed !!! " + std::to_string(code) + " " + message);
    StartRoutine(ShowJoiningRoomFailed());
  });
}

void LobbyManager::OnJoinRoomFailed(int code, const std::string& message) {
  Guarded("OnJoinRoomFailed", [&] {
    Log::Error("Room Joining Failed: " + std::to_string(code) + " " + message);
    StartRoutine(ShowJoiningRoomFailed());
  });
}

void LobbyManager::OnCreatedRoom() {
  Guarded("OnCreatedRoom", [&] {
    Log::Info("OnCreatedRoom");
    if (realtime::Room* room = client().currentRoom()) {
      UpdateAPIManager* content = UpdateAPIManager::Instance.get();
      // The room carries the campaign id as a 32-bit integer, or 0 when there is no
      // UpdateAPIManager. Listing the property in the next step exposes it in the lobby, so
      // clients can read it without joining.
      room->setCustomProperties({{"campaign", static_cast<int32_t>(content ? content->campaignID : 0)}});
      room->setPropertiesListedInLobby({"campaign"});
    }
    Log::Error("Room Created successfully!!!");
    HideRegistrationView();
    SetActive(playersListScreen, true);
    if (SFXManager* sfx = SFXManager::Instance.get()) sfx->ActivateMusicBtn(true);
    // The creator starts the waiting timer itself, whereas OnJoinedRoom asks the master client for
    // the timer's status.
    if (ClientManager* cm = ClientManager::Instance.get()) cm->StartTimerOnClient(cm->playersWaitTimeInRoom);
    ConnectRoomChat();
  });
}

void LobbyManager::ConnectRoomChat() { ConnectRoomChatSafely(); }

void LobbyManager::OnJoinedLobby() { Log::Error("------------------ Joined Lobby Successfully!!! ------------------"); }

void LobbyManager::OnDisconnected(realtime::DisconnectCause cause) {
  Guarded("OnDisconnected", [&] {
    SetActive(waitingForConnection, false);
    // Shown on this callback whether or not a board runs; the board condition belongs to the check
    // polled in Update.
    SetActive(disconnectedPopup, true);
    Log::Warning("OnDisconnected with reason " + std::string(realtime::ToString(cause)));
    // Update passes this same flag to WatchConnection, so the polled check knows that the loss was
    // already reported.
    m_ShowedIfDisconnected = true;
    client().leaveRoom();
  });
}

void LobbyManager::OnRoomListUpdate(const std::vector<realtime::RoomInfo>& rooms) {
  Guarded("OnRoomListUpdate", [&] {
    // The service sends only the rooms that changed: without the cache, rooms listed earlier could
    // neither be joined nor counted for the next number.
    currentRoomsList = cachedRoomList.Apply(rooms);
    Log::Info("Rooms on the service: " + std::to_string(client().countOfRooms()));
    Log::Info("Rooms in this update: " + std::to_string(rooms.size()) + ", listed: " +
              std::to_string(currentRoomsList.size()));
  });
}

void LobbyManager::OnJoinedRoom() {
  Guarded("OnJoinedRoom", [&] {
    Log::Info("OnJoinedRoom");
    HideRegistrationView();
    SetActive(playersListScreen, true);
    if (SFXManager* sfx = SFXManager::Instance.get()) sfx->ActivateMusicBtn(true);
    UpdateListOfPlayers();
    ClientManager* cm = ClientManager::Instance.get();
    if (cm) cm->AskMasterClientTimerStatus();
    // Must come before ConnectVoiceChat; in the other order the login just begun for this room
    // would be reset.
    ResetVoiceLogin();
    ConnectVoiceChat();
    ConnectRoomChat();
    if (cm) cm->AskMasterClientToGiveRoomName();
    if (auto* room = client().currentRoom()) Log::Error("Joined Room: " + room->name());
  });
}

void LobbyManager::OnPlayerEnteredRoom(const realtime::Player& player) {
  Guarded("OnPlayerEnteredRoom", [&] {
    Log::Error("Player entered the room: " + player.nickName);
    m_PlayersListName.push_back(player.nickName);
    UpdateListOfPlayers();
  });
}

void LobbyManager::OnPlayerLeftRoom(const realtime::Player& player) {
  Guarded("OnPlayerLeftRoom", [&] {
    Log::Error("Player left the room: " + player.nickName);
    // The name list is not refreshed here; the CheckForMasterClient run every two seconds brings
    // it up to date.
    if (ServerManager* sm = ServerManager::Instance.get()) sm->RecheckGameEndOnMaster();
  });
}

void LobbyManager::OnConnectedToMaster() {
  Guarded("OnConnectedToMaster", [&] {
    Log::Error("Connected to the master server");
    SetActive(waitingForConnection, false);
    SetActive(createJoinRoomScreen, true);
    // Logs only what the joinLobby call returned; the actual arrival in the lobby is reported by
    // OnJoinedLobby.
    Log::Error(client().joinLobby() ? "Lobby Joinned!@!" : "Lobby not joined!");
    Log::Error("Lobby Joining Status Here");
  });
}

void LobbyManager::OnLobbyStatisticsUpdate(const std::vector<realtime::LobbyStats>& lobbies) { LogLobbyStatistics(lobbies); }

}  // namespace zorvik
