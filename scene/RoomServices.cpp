// The components of the online side that have no screen of their own.
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "net/realtime/Network.h"
#include "online/LobbyManager2.h"
#include "online/ServerManager.h"
#include "online/Timer.h"
#include "scene/LobbyScreens.h"

namespace zorvik {
namespace {

// Until the start-up content check is in the scene, it is this component that makes the first connection,
// at the moment the check would (two seconds after start).
class StartupConnect : public engine::Component {
 public:
  float delay = 2.0f;
  void Start() override { StartRoutine(ConnectLater()); }

 private:
  engine::Routine ConnectLater() {
    co_await engine::Seconds(delay);
    if (LobbyManager2* lobby = LobbyManager2::Instance.get()) {
      lobby->ConnectToMasterServer();
      StartRoutine(lobby->ConnectToMasterIfNotConnected());
    }
  }
};

}  // namespace

void BuildRoomServices() {
  auto* lobbyObj = engine::GameObject::Create("LobbyManager");
  lobbyObj->AddComponent<LobbyManager2>();
  lobbyObj->AddComponent<StartupConnect>();

  auto* serverObj = engine::GameObject::Create("ServerManager");
  auto* serverView = serverObj->AddComponent<realtime::NetworkView>(kServerManagerViewId);
  auto* server = serverObj->AddComponent<ServerManager>();

  engine::GameObject* cmObj = engine::GameObject::Find("ClientManager");
  ClientManager* cm = cmObj ? cmObj->GetComponent<ClientManager>() : nullptr;
  if (!cm) {
    engine::Log::Error("Room services: the scene has no ClientManager");
    return;
  }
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
}

}  // namespace zorvik
