#include "content/LobbySide.h"

#include "engine/SceneManager.h"
#include "online/LobbyManager2.h"
#include "scene/MainScene.h"

namespace zorvik {

LobbySide& LobbySide::Get() {
  static LobbySide side;
  return side;
}

void LobbySide::Reset() { *this = LobbySide{}; }

void LobbySide::ConnectToMasterServer() {
  ++connectCalls;
  if (LobbyManager2* lobby = LobbyManager2::Instance.get()) {
    lobby->ConnectToMasterServer();
    lobby->StartRoutine(lobby->ConnectToMasterIfNotConnected());
    return;
  }
  if (connectToMasterServer) connectToMasterServer();
  if (connectToMasterIfNotConnected) connectToMasterIfNotConnected();
}

void LobbySide::ShowHideInternetConnectionCanvas(bool show) {
  if (show) ++internetCanvasShown;
  if (LobbyManager2* lobby = LobbyManager2::Instance.get()) {
    lobby->ShowHideInternetConnectionCanvas(show);
    return;
  }
  if (showHideInternetConnectionCanvas) showHideInternetConnectionCanvas(show);
}

void LobbySide::HideRegFillDataPopupIfShowing() {
  if (LobbyManager2* lobby = LobbyManager2::Instance.get()) {
    if (lobby->registrationDataFillPopup && lobby->registrationDataFillPopup->activeSelf())
      lobby->ShowHideRegFillDataPopup(false);
    return;
  }
  if (regFillDataPopupShowing && regFillDataPopupShowing() && showHideRegFillDataPopup) showHideRegFillDataPopup(false);
}

void LobbySide::RestartScene() {
  if (LobbyManager2* lobby = LobbyManager2::Instance.get()) {
    lobby->RestartScene();
    return;
  }
  if (restartScene) {
    restartScene();
    return;
  }
  engine::SceneManager::LoadScene(kMainSceneName);
}

}  // namespace zorvik
