/*
 * Passes requests from the content screens to the live lobby, looking the lobby up afresh on each
 * call. Without a lobby the two name queries give fixed defaults, a restart loads the main scene,
 * and the connection and popup calls show nothing.
 */
#include "content/LobbySide.h"

#include "engine/Component.h"
#include "engine/SceneManager.h"
#include "online/LobbyManager2.h"
#include "scene/MainScene.h"

namespace zorvik::lobby_side {

std::string DistributionModelName() {
  const auto* lobby = LobbyManager2::Instance.get();
  if (!lobby) return "B2C";
  return lobby->distributionModel == DistributionModel::B2B ? "B2B" : "B2C";
}

std::string GameNameForAPIServer() {
  const auto* lobby = LobbyManager2::Instance.get();
  return lobby ? lobby->gameNameForAPIServer : "Sablewick";
}

namespace {
int connectRequests = 0;
}  // namespace

int ConnectRequests() { return connectRequests; }

// The request is counted before the lobby is looked up, so it counts even without one. The poll
// runs as a routine of owner, not of the lobby.
void Connect(engine::Component& owner) {
  ++connectRequests;
  auto* lobby = LobbyManager2::Instance.get();
  if (!lobby) return;
  lobby->ConnectToMasterServer();
  owner.StartRoutine(lobby->ConnectToMasterIfNotConnected());
}

void ShowInternetConnectionCanvas() {
  if (auto* lobby = LobbyManager2::Instance.get()) lobby->ShowHideInternetConnectionCanvas(true);
}

void HideRegFillDataPopup() {
  auto* lobby = LobbyManager2::Instance.get();
  if (!lobby) return;
  if (auto* popup = lobby->registrationDataFillPopup.get(); popup && popup->activeSelf())
    lobby->ShowHideRegFillDataPopup(false);
}

void RestartScene() {
  if (auto* lobby = LobbyManager2::Instance.get()) {
    lobby->RestartScene();
    return;
  }
  engine::SceneManager::LoadScene(kMainSceneName);
}

}  // namespace zorvik::lobby_side
