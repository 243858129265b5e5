// LobbyManager2: the master client's start, the leave back to the form, restart and quit.
#include "chat/ChatManager.h"
#include "chat/VoiceChatManager.h"
#include "core/Bus.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "game/board/ClientManager.h"
#include "game/quiz/SFXManager.h"
#include "online/LobbyManager2.h"
#include "ui/Button.h"

namespace zorvik {

using engine::Log;


// Decides who sees and can press the start buttons, and runs the ways out of a room: back to the
// form, a scene restart or quitting. Visibility follows the master role, while interactability
// also depends on the connection, the room and whether the board has started. Restart and quit
// share the one-shot flag restartOnce, so whichever comes first blocks the other.
void LobbyManager2::CheckForMasterClient() {
  for (const auto& b : startGameBtn)
    if (b) b->SetActive(false);
  if (client().isMasterClient())
    for (const auto& b : startGameBtn)
      if (b) b->SetActive(true);
  UpdateListOfPlayers();
}

void LobbyManager2::CheckForStartBtnActivate() {
  auto& c = client();
  if (!c.isConnected() || !c.inRoom() || BoardGameStarted()) {
    SetButtonsInteractable(startGameBtn, false);
    return;
  }
  // A connected client in a room that is not the master keeps its buttons' state as it was;
  // CheckForMasterClient hides them there anyway.
  if (c.isMasterClient()) SetButtonsInteractable(startGameBtn, true);
}

void LobbyManager2::StartGamePlay() { StartGameInRoom(client(), true, startGameBtn); }

engine::Routine LobbyManager2::LeaveRoomAndLobby_RedirectToRegistration() {
  Log::Error("Inside LeaveRoomAndLobby_RedirectToRegistration()");
  DisconnectVoiceChat();
  auto& c = client();
  if (c.isConnected()) {
    if (c.inRoom()) c.leaveRoom();
    if (c.inLobby()) c.leaveLobby();
    // Unscaled time keeps the limit working while game time is paused. With a leaveTimeout of 5, a
    // wait begun at 12 s ends by about 17 s, or earlier once room and lobby are left or the
    // connection drops.
    const float giveUpAt = engine::Time::unscaledTime() + leaveTimeout;
    while ((c.inRoom() || c.inLobby()) && c.isConnected() && engine::Time::unscaledTime() < giveUpAt)
      co_await engine::NextFrame();
    Log::Error(std::string("In room: ") + (c.inRoom() ? "true" : "false") + "\tIn lobby: " +
               (c.inLobby() ? "true" : "false"));
  }
  // Reached after a confirmed leave, after the timeout and without a connection alike, so the form
  // comes back in each case.
  if (ChatManager* chat = ChatManager::Instance.get()) chat->DisconnectChat();
  if (ClientManager* cm = ClientManager::Instance.get()) cm->StopTimerOnClient();
  ShowRegistrationView();
  if (SFXManager* sfx = SFXManager::Instance.get()) sfx->ActivateMusicBtn(false);
}

void LobbyManager2::DisconnectVoiceChat() { DisconnectVoice(); }

void LobbyManager2::CheckActiveVoiceOnRegistrationForDisabling() { DisconnectVoiceOutsideRoom(client()); }

void LobbyManager2::RestartScene() {
  if (!restartOnce) return;
  // Cleared before the routine starts, so a second tap during the wait cannot begin another
  // disconnect.
  restartOnce = false;
  StartRoutine(DisconnectAndLoad(false));
}

void LobbyManager2::QuitApplication() {
  if (!restartOnce) return;
  restartOnce = false;
  StartRoutine(DisconnectAndLoad(true));
}

engine::Routine LobbyManager2::DisconnectAndLoad(bool isQuitting) {
  co_await LeaveThenReloadOrQuit(client(), isQuitting, true, leaveTimeout);
}

void LobbyManager2::ShowHideExperiencePopup(bool _activeStatus) {
  if (headsetExperienceNotePopupGO) headsetExperienceNotePopupGO->SetActive(_activeStatus);
}

}  // namespace zorvik
