/*
 * Switches the host-or-join panels and runs one attempt to create a room. The screen methods first
 * clear the inner screens through HideAllHostingScreens and then turn on the one they want.
 * HostRoom starts a coroutine that checks the form, waits until the realtime client is ready,
 * leaves the former room, waits for the lobby and hands the request to LobbyManager2. The waiting
 * screen doubles as shared state: while it is active the attempt counts as running, and hiding it
 * ends the final wait. Failures appear as a text that clears itself after a delay.
 */
#include "online/HostJoinRoomManager.h"

#include <charconv>

#include "engine/Log.h"
#include "engine/Time.h"
#include "net/realtime/Client.h"
#include "online/LobbyManager2.h"
#include "ui/EventSystem.h"

namespace zorvik {

using engine::Log;

engine::Ref<HostJoinRoomManager> HostJoinRoomManager::instance;

namespace {
// Unassigned references are skipped, so the screen methods also work when only some of the panels
// are wired up.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
realtime::Client& RoomClient() { return realtime::Client::Default(); }

// The whole text as a decimal number ("03" is 3); nullopt for anything else.
std::optional<int> WholeNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  int value = 0;
  const char* end = s.data() + s.size();
  // from_chars takes no leading plus, so one is stepped over: "+3" gives 3. It stops at the first
  // character that is not a digit, so "3a" ends before the end of the text and is refused, as is a
  // number too large for int.
  auto [p, ec] = std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), end, value);
  if (ec != std::errc() || p != end) return std::nullopt;
  return value;
}
}  // namespace

void HostJoinRoomManager::Awake() {
  instance = this;
  // The name must match the string that ShowMainHostJoinScreen passes to Invoke.
  RegisterMethod("JoinLobbyIfNotInOne", [this] { JoinLobbyIfNotInOne(); });
}

void HostJoinRoomManager::OnDestroy() {
  // Cleared only if it still points here, so the late destruction of an older component does not
  // drop the reference to a newer one.
  if (instance.get() == this) instance.reset();
}

void HostJoinRoomManager::Update() {
  inRoom = RoomClient().inRoom();
  isConnected = RoomClient().isConnected();
  // Tab moves between the host form's two fields.
  if (!ui::Input::GetKeyDown(ui::Key::Tab) || !roomCreateInputfield || !roomMaxPlayersInputfield) return;
  if (roomCreateInputfield->isFocused()) roomMaxPlayersInputfield->ActivateInputField();
  else if (roomMaxPlayersInputfield->isFocused()) roomCreateInputfield->ActivateInputField();
}

void HostJoinRoomManager::JoinLobbyIfNotInOne() {
  auto& c = RoomClient();
  // Tested when the delayed call fires, because the player may have entered a room or lobby since
  // it was scheduled.
  if (!c.inLobby() && !c.inRoom()) c.joinLobby();
}

void HostJoinRoomManager::ShowMainHostJoinScreen() {
  HideAllHostingScreens();
  SetActive(hostOrJoinRoomCanvas, true);
  SetActive(mainHostJoinScreen, true);
  Invoke("JoinLobbyIfNotInOne", 1.0f);
}

void HostJoinRoomManager::HideMainHostJoinScreen() {
  HideAllHostingScreens();
  SetActive(mainHostJoinScreen, false);
}

void HostJoinRoomManager::ShowHideHostOrJoinRoomCanvas(bool _activeStatus) {
  HideAllHostingScreens();
  SetActive(hostOrJoinRoomCanvas, _activeStatus);
  SetActive(mainHostJoinScreen, _activeStatus);
}

// Leaves hostOrJoinRoomCanvas and the failure text alone; callers that need the canvas switch it
// themselves.
void HostJoinRoomManager::HideAllHostingScreens() {
  SetActive(waitingScreen, false);
  SetActive(mainHostJoinScreen, false);
  SetActive(hostRoomNameInputScreen, false);
  SetActive(availableRoomsListScreen, false);
}

void HostJoinRoomManager::ShowHostRoomNameInputScreen() {
  HideAllHostingScreens();
  SetActive(hostRoomNameInputScreen, true);
  if (roomCreateInputfield) roomCreateInputfield->ActivateInputField();
}

void HostJoinRoomManager::HideHostRoomNameInputScreen() {
  HideAllHostingScreens();
  SetActive(hostRoomNameInputScreen, false);
  // Runs on the lobby manager and is not awaited, so the main screen returns at once while the
  // leave is still going on.
  if (LobbyManager2* lobby = LobbyManager2::Instance.get()) lobby->StartRoutine(lobby->LeaveRoomToJoinNew());
  SetActive(mainHostJoinScreen, true);
}

void HostJoinRoomManager::HostRoom() { StartRoutine(_HostRoom()); }

// Bad input or a service that is not ready ends the attempt with the form still on screen. Once
// the waiting screen has replaced the form, a failed lobby join has to bring it back.
engine::Routine HostJoinRoomManager::_HostRoom() {
  Log::Info("_HostRoom");
  const std::string name = roomCreateInputfield ? roomCreateInputfield->text() : "";
  const std::string limitText = roomMaxPlayersInputfield ? roomMaxPlayersInputfield->text() : "";
  if (name.empty() || limitText.empty()) {
    StartRoutine(_DisplayRoomFailureMessages(LobbyText("fillAllRequiredFieldsTxt", "Please fill all the required fields"), 4.0f));
    co_return;
  }
  const auto limit = WholeNumber(limitText);
  // "03" passes as 3, while "0" and "5" are refused. The range also keeps the later cast to
  // uint8_t free of loss.
  if (!limit || *limit < 1 || *limit > 4) {
    StartRoutine(_DisplayRoomFailureMessages(
        LobbyText("enterValidPlayersRoomLimitTxt", "Players should be less then or equal to 4"), 4.0f));
    co_return;
  }
  LobbyManager2* lobby = LobbyManager2::Instance.get();
  if (!lobby) co_return;
  auto& c = RoomClient();
  Log::Error(std::string("Connected: ") + (c.isConnected() ? "true" : "false"));
  if (!c.isConnected()) lobby->ConnectToMasterServer();
  // The routine returns no result; it leaves the outcome in readinessTimedOut(), which must be
  // read right after it.
  co_await lobby->PreCheckNetworkStatesBeforeJoining();
  if (lobby->readinessTimedOut()) {
    StartRoutine(_DisplayRoomFailureMessages(
        LobbyText("serviceUnavailableTxt", "The game service cannot be reached. Please try again later."), 5.0f));
    co_return;
  }
  CustomRoomInfo info;
  info.roomName = name;
  info.playersLimit = static_cast<std::uint8_t>(*limit);
  HideAllHostingScreens();
  // Must follow HideAllHostingScreens, which would switch the waiting screen off again.
  ShowWaitingScreen("Create");
  // Awaited here, since the lobby check below depends on the state the leave ends in.
  co_await lobby->LeaveRoomToJoinNew();
  Log::Error(std::string("Connected: ") + (c.isConnected() ? "true" : "false") + " In room: " +
             (c.inRoom() ? "true" : "false") + " In lobby: " + (c.inLobby() ? "true" : "false"));
  if (!c.inLobby()) c.joinLobby();
  // A new deadline, separate from the one in the readiness check. Unscaled time keeps it running
  // even if the game's time scale is zero.
  const float giveUpAt = engine::Time::unscaledTime() + lobby->readinessTimeout;
  while (!c.inLobby()) {
    // A lost connection ends the wait early instead of using up the whole timeout.
    if (engine::Time::unscaledTime() >= giveUpAt || !c.isConnected()) {
      ShowHostRoomNameInputScreen();
      StartRoutine(_DisplayRoomFailureMessages(
          LobbyText("serviceUnavailableTxt", "The game service cannot be reached. Please try again later."), 5.0f));
      co_return;
    }
    co_await engine::NextFrame();
  }
  lobby->SetupNewRoomInfo(info);
  // Ends in the room, or once the attempt was given up (the waiting screen went away).
  while (!c.inRoom() && waitingScreen && waitingScreen->activeSelf()) co_await engine::NextFrame();
  if (auto* room = c.currentRoom()) Log::Info("Hosting ended in room " + room->name());
}

void HostJoinRoomManager::ShowWaitingScreen(const std::string& msg) {
  SetActive(waitingScreen, true);
  // Just "Join" and "Create" select a text of their own; other values leave the identifier empty.
  // LobbyText supplies "Waiting.." when the lookup yields nothing.
  const std::string id = msg == "Join" ? "pleaseWaitRoomJoiningTxt" : msg == "Create" ? "pleaseWaitRoomCreatingTxt" : "";
  if (waitForRoomText) waitForRoomText->text = LobbyText(id, "Waiting..");
}

void HostJoinRoomManager::HideWaitingScreen() {
  // Also releases _HostRoom, whose last loop runs only while this screen is active.
  SetActive(waitingScreen, false);
  if (waitForRoomText) waitForRoomText->text = "";
}

void HostJoinRoomManager::DisplayRoomJoinFailureMessage(const std::string& responseMsg) {
  StartRoutine(_DisplayRoomFailureMessages(responseMsg, 5.0f));
}

// The message is taken by value because the coroutine goes on after the caller's string may be
// gone.
engine::Routine HostJoinRoomManager::_DisplayRoomFailureMessages(std::string responseMsg, float delay) {
  engine::GameObject* go = roomJoinFailureText ? roomJoinFailureText->gameObject() : nullptr;
  if (roomJoinFailureText) roomJoinFailureText->text = responseMsg;
  if (go) go->SetActive(true);
  co_await engine::Seconds(delay);
  if (roomJoinFailureText) roomJoinFailureText->text = "";
  if (go) go->SetActive(false);
}

void HostJoinRoomManager::SkipRoomJoinAndCreation_BackToRegistration() {
  HideWaitingScreen();
  HideAllHostingScreens();
  if (LobbyManager2* lobby = LobbyManager2::Instance.get())
    lobby->StartRoutine(lobby->LeaveRoomAndLobby_RedirectToRegistration());
}

void HostJoinRoomManager::ShowAvailableRoomsScreen() {
  HideAllHostingScreens();
  SetActive(availableRoomsListScreen, true);
  StartRoutine(ShowAvailableRooms());
}

void HostJoinRoomManager::HideAvailableRoomsScreen() {
  SetActive(availableRoomsListScreen, false);
  if (LobbyManager2* lobby = LobbyManager2::Instance.get()) lobby->StartRoutine(lobby->LeaveRoomToJoinNew());
  SetActive(mainHostJoinScreen, true);
}

engine::Routine HostJoinRoomManager::ShowAvailableRooms() {
  auto& c = RoomClient();
  if (c.inRoom()) c.leaveRoom();
  // Waits at most five seconds for the room to be left, then asks for the lobby either way. The
  // room list itself arrives through LobbyManager2::OnRoomListUpdate.
  const float giveUpAt = engine::Time::unscaledTime() + 5.0f;
  while (c.inRoom() && engine::Time::unscaledTime() < giveUpAt) co_await engine::NextFrame();
  if (!c.inLobby()) c.joinLobby();
  Log::Info("Left Room & Join Lobby -> Inside ShowAvailable Rooms (Refresh LobbyRoomList)");
}

}  // namespace zorvik
