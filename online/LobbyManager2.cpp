// LobbyManager2: wake-up, start-up wiring, the connection to the realtime service and its callbacks.
#include "online/LobbyManager2.h"

#include <exception>

#include "device/Device.h"
#include "engine/Log.h"
#include "ui/EventSystem.h"
#include "engine/Time.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/loaders/UITextHolder.h"
#include "online/HostJoinRoomManager.h"
#include "online/ReceivedJson.h"
#include "online/ServerManager.h"
#include "online/SpecialClass.h"

namespace zorvik {

using engine::Log;

// Awake() claims this for the first live object and OnDestroy() clears it only when it still
// points at the object being destroyed, so a discarded duplicate cannot wipe out the survivor.
engine::Ref<LobbyManager2> LobbyManager2::Instance;

// The fallback covers two cases: there is no text holder yet, or the holder returns an empty text
// for the identifier. Callers therefore get an empty string only if their own fallback is empty.
std::string LobbyText(const std::string& identifier, const std::string& fallback) {
  std::string text;
  if (UITextHolder* h = UITextHolder::Instance.get()) text = h->GetUITextByIndentifier(identifier);
  return text.empty() ? fallback : text;
}

// Reads the room the client is really in, not m_CreatedRoomName, which is written before a room
// exists. Outside a room the result is an empty string.
std::string LobbyManager2::CreatedRoomNameForVoice() const {
  auto* room = client().currentRoom();
  return room ? SpecialClass::RemoveSpecialCharacters(room->name()) : "";
}

void LobbyManager2::Awake() {
  if (!Instance) {
    Instance = this;
  } else if (Instance.get() != this) {
    // A second lobby removes its whole game object and returns before the registrations below, so
    // it neither asks for the microphone nor registers methods.
    engine::Destroy(gameObject());
    return;
  }
  RequestMicrophonePermission();
  // Start() and ConnectVoiceChat() schedule these three by name, so each string must stay equal to
  // the one used there. Renaming a method means changing both places.
  RegisterMethod("CheckForMasterClient", [this] { CheckForMasterClient(); });
  RegisterMethod("CheckActiveVoiceOnRegistrationForDisabling", [this] { CheckActiveVoiceOnRegistrationForDisabling(); });
  RegisterMethod("ConnectVoiceChat", [this] { ConnectVoiceChat(); });
}

void LobbyManager2::Start() {
  // This routine watches and logs but sends no connect request itself.
  StartRoutine(ConnectToMasterIfNotConnected());
  InvokeRepeating("CheckForMasterClient", 1.0f, 2.0f);
  InvokeRepeating("CheckActiveVoiceOnRegistrationForDisabling", 3.0f, 1.0f);
}

void LobbyManager2::OnDestroy() {
  if (Instance.get() == this) Instance.reset();
}

void LobbyManager2::Update() {
  if (ui::Input::GetKeyDown(ui::Key::Tab)) TabNavBtn();
  // OnDisconnected() sets m_ShowedIfDisconnected, so the watch is handed that state on the next
  // frame.
  WatchConnection(client(), connectedOnce, m_ShowedIfDisconnected, true);
}

void LobbyManager2::FixedUpdate() {
  CheckForAPISubMenu(client(), playerNameInput.get(), emailInput.get(), divisionInput.get());
  EnableSubmitButton();
}

// ---------------------------------------------------------------- connection

void LobbyManager2::ConnectToMasterServer() {
  auto& c = client();
  c.settings().enableLobbyStatistics = true;
  // Holds what the request call returned. The connection itself is reported later, through
  // OnConnectedToMaster().
  m_IsConnecting = c.connectUsingSettings();
  c.automaticallySyncScene = true;
  c.gameVersion = gameVersion;
  c.setKeepAliveInBackground(5);
  // OnDisconnected() shows this button again, so it is hidden while a fresh attempt is under way.
  if (reconnectBtnGO) reconnectBtnGO->SetActive(false);
}

engine::Routine LobbyManager2::ConnectToMasterIfNotConnected() {
  while (!client().isConnected()) {
    Log::Info("Waiting for the connection to the realtime service");
    co_await engine::Seconds(0.5f);
  }
}

void LobbyManager2::CreateConnection() {
  // A live connection is left alone. Unlike ConnectToMasterServer(), this sets neither the game
  // version nor the other options and does not touch the reconnect button.
  if (!client().isConnected()) client().connectUsingSettings();
}

void LobbyManager2::ShowHideInternetConnectionCanvas(bool _activeStatus) {
  if (!noInternetPanel) return;
  if (_activeStatus) {
    noInternetPanel->SetActive(true);
    return;
  }
  // Before hiding, the panel's first grandchild is scaled to zero. Both child counts are tested
  // first, since either level may be empty. The showing branch above does not restore the scale.
  if (noInternetPanel->childCount() > 0 && noInternetPanel->GetChild(0)->childCount() > 0)
    if (auto* rt = ui::RectTransform::Of(noInternetPanel->GetChild(0)->GetChild(0))) rt->localScale = {0, 0, 0};
  noInternetPanel->SetActive(false);
}

void LobbyManager2::ShowRoomConnectionLostPopup() {
  if (roomConnectionLostPopup) roomConnectionLostPopup->SetActive(true);
}

// The end of this routine does not by itself mean success: it also ends when time runs out, and
// readinessTimedOut() tells the two apart.
engine::Routine LobbyManager2::PreCheckNetworkStatesBeforeJoining() {
  auto& c = client();
  Log::Info("---- PreCheckNetworkStatesBeforeJoining ----");
  Log::Info(std::string("Ready: ") + (c.isConnectedAndReady() ? "true" : "false") + "\tState: " +
            std::string(realtime::ToString(c.clientState())));
  // Cleared at every start, so a timeout from an earlier wait is not taken for the result of this
  // one.
  readinessTimedOut_ = false;
  // Unscaled time keeps the limit in real seconds even when the game clock is slowed or stopped.
  // With the default 15, a wait begun at 100 gives up from 115 on.
  const float giveUpAt = engine::Time::unscaledTime() + readinessTimeout;
  // Any one of the three signs is enough. The lambda asks the client afresh on each pass instead
  // of keeping an old answer.
  auto ready = [&c] {
    return c.isConnectedAndReady() || c.inLobby() || c.clientState() == realtime::ClientState::JoinedLobby;
  };
  while (!ready()) {
    // Tested after ready(), so a client that becomes ready in the very frame the limit passes
    // still counts as ready.
    if (engine::Time::unscaledTime() >= giveUpAt) {
      readinessTimedOut_ = true;
      Log::Error("The realtime service did not become ready in time");
      co_return;
    }
    co_await engine::NextFrame();
  }
  Log::Info(std::string("Ready: ") + (c.isConnectedAndReady() ? "true" : "false") + "\tState: " +
            std::string(realtime::ToString(c.clientState())));
}

// ---------------------------------------------------------------- callbacks

void LobbyManager2::OnLeftRoom() {
  Guarded("OnLeftRoom", [] { EndBoardGameOnRoomLeft(); });
}

void LobbyManager2::OnMasterClientSwitched(const realtime::Player& newMaster) {
  Guarded("OnMasterClientSwitched", [&] {
    Log::Error("Master client switched");
    Log::Error("New master client: " + newMaster.nickName);
    // Either manager may be absent, so each is tested on its own. The finish is resent before the
    // game end is rechecked.
    if (ClientManager* cm = ClientManager::Instance.get()) cm->ResendFinishIfUnplaced();
    if (ServerManager* sm = ServerManager::Instance.get()) sm->RecheckGameEndOnMaster();
  });
}

void LobbyManager2::OnJoinedLobby() { Log::Error("------------------ Joined Lobby Successfully!!! ------------------"); }

void LobbyManager2::OnDisconnected(realtime::DisconnectCause cause) {
  Guarded("OnDisconnected", [&] {
    // These switches mirror OnConnectedToMaster(): the popup shown here is hidden there, while the
    // waiting sign goes off in both, as either callback ends the wait.
    if (reconnectBtnGO) reconnectBtnGO->SetActive(true);
    if (disconnectedPopup) disconnectedPopup->SetActive(true);
    if (waitingForConnection) waitingForConnection->SetActive(false);
    Log::Warning("OnDisconnected with reason " + std::string(realtime::ToString(cause)));
    m_ShowedIfDisconnected = true;
    client().leaveRoom();
  });
}

void LobbyManager2::OnPlayerLeftRoom(const realtime::Player& player) {
  Guarded("OnPlayerLeftRoom", [&] {
    Log::Error("Player left the room: " + player.nickName);
    // A departure can change whether the game is over, hence the recheck.
    if (ServerManager* sm = ServerManager::Instance.get()) sm->RecheckGameEndOnMaster();
  });
}

void LobbyManager2::OnConnectedToMaster() {
  Guarded("OnConnectedToMaster", [&] {
    Log::Error("Connected to the master server");
    if (disconnectedPopup) disconnectedPopup->SetActive(false);
    if (createJoinRoomScreen) createJoinRoomScreen->SetActive(true);
    if (waitingForConnection) waitingForConnection->SetActive(false);
    auto& c = client();
    // Connecting leads straight on to a lobby: a membership still held is given up first, then a
    // join is requested.
    if (c.inLobby()) c.leaveLobby();
    c.joinLobby();
  });
}

void LobbyManager2::OnLobbyStatisticsUpdate(const std::vector<realtime::LobbyStats>& lobbies) { LogLobbyStatistics(lobbies); }

void LobbyManager2::OnCreateRoomFailed(int code, const std::string& message) {
  Guarded("OnCreateRoomFailed", [&] {
    Log::Error("Room Creation Failed !!! " + message);
    // Both failure callbacks end in the same routine, which picks the wording and takes the
    // message away again.
    StartRoutine(ShowRoomFailureMsgs(code, message));
  });
}

void LobbyManager2::OnJoinRoomFailed(int code, const std::string& message) {
  Guarded("OnJoinRoomFailed", [&] {
    // joinRoom() returning true means no more than that the request went out. A refusal by the
    // service arrives here, after the waiting screen is already up.
    Log::Error("Room Joining Failed: " + std::to_string(code) + " " + message);
    StartRoutine(ShowRoomFailureMsgs(code, message));
  });
}

void LobbyManager2::OnRoomListUpdate(const std::vector<realtime::RoomInfo>& rooms) {
  Guarded("OnRoomListUpdate", [&] { UpdateRoomList(rooms); });
}

void LobbyManager2::OnPlayerEnteredRoom(const realtime::Player& player) {
  Guarded("OnPlayerEnteredRoom", [&] {
    Log::Error("Player entered the room: " + player.nickName);
    // Rebuilds the name rows and then rechecks the start button.
    UpdateListOfPlayers();
  });
}

}  // namespace zorvik
