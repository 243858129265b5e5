// The components of the online side that have no screen of their own.
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "net/realtime/Network.h"
#include "online/LobbyManager2.h"
#include "online/PostOfflineDataCtrl.h"
#include "online/SaveStatsOffline.h"
#include "online/ServerManager.h"
#include "online/Timer.h"
#include "scene/LobbyScreens.h"

namespace zorvik {

// Creates the objects that the screen builders look up by name, so it must run before them. The
// scene must already hold a ClientManager.
void BuildRoomServices() {
  auto* lobbyObj = engine::GameObject::Create("LobbyManager");
  lobbyObj->AddComponent<LobbyManager2>();
  engine::GameObject::Create("PostOfflineDataCtrl")->AddComponent<PostOfflineDataCtrl>();
  engine::GameObject::Create("SaveStatsOffline")->AddComponent<SaveStatsOffline>();

  auto* serverObj = engine::GameObject::Create("ServerManager");
  auto* serverView = serverObj->AddComponent<realtime::NetworkView>(kServerManagerViewId);
  auto* server = serverObj->AddComponent<ServerManager>();

  engine::GameObject* cmObj = engine::GameObject::Find("ClientManager");
  ClientManager* cm = cmObj ? cmObj->GetComponent<ClientManager>() : nullptr;
  // Returning here leaves the lobby, offline and server objects in place, but no Timer is added
  // and the two network views stay unlinked.
  if (!cm) {
    engine::Log::Error("Room services: the scene has no ClientManager");
    return;
  }
  // The waiting room later finds this Timer through the ClientManager's own components, so it must
  // sit on that object.
  cmObj->AddComponent<Timer>();
  cm->serverRoomView = serverView;
  server->clientRoomView = cmObj->GetComponent<realtime::NetworkView>();
}

void BuildLobbyScreens() {
  BuildRoomServices();
  BuildSplashScreen(BuildRegistrationScreen());
  BuildHostJoinScreen();
  BuildWaitingRoomScreen();
  BuildConnectionPopup();
  BuildWaitingForConnection();
  BuildRoomConnectionLostPopup();
  BuildHeadsetNotePopup();
  BuildNoInternetPanel();
}

}  // namespace zorvik
