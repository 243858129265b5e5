#include "content/LobbySide.h"

#include "engine/SceneManager.h"
#include "scene/MainScene.h"

namespace zorvik {

LobbySide& LobbySide::Get() {
  static LobbySide side;
  return side;
}

void LobbySide::Reset() { *this = LobbySide{}; }

void LobbySide::ConnectToMasterServer() {
  ++connectCalls;
  if (connectToMasterServer) connectToMasterServer();
  if (connectToMasterIfNotConnected) connectToMasterIfNotConnected();
}

void LobbySide::ShowHideInternetConnectionCanvas(bool show) {
  if (show) ++internetCanvasShown;
  if (showHideInternetConnectionCanvas) showHideInternetConnectionCanvas(show);
}

void LobbySide::HideRegFillDataPopupIfShowing() {
  if (regFillDataPopupShowing && regFillDataPopupShowing() && showHideRegFillDataPopup) showHideRegFillDataPopup(false);
}

void LobbySide::RestartScene() {
  if (restartScene) {
    restartScene();
    return;
  }
  engine::SceneManager::LoadScene(kMainSceneName);
}

}  // namespace zorvik
