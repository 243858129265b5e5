#pragma once
// The content side's calls into the lobby (LobbyManager2), checked for a live lobby. Without one (a scene of
// the content screens alone) the filter takes the scene's defaults and a restart reloads the main scene.
#include <string>

namespace engine {
class Component;
}

namespace zorvik::lobby_side {

// LobbyManager2.distributionModel by its name ("B2B", "B2C") and gameNameForAPIServer.
std::string DistributionModelName();
std::string GameNameForAPIServer();

// ConnectToMasterServer, then the connection poll started as a routine of `owner`.
void Connect(engine::Component& owner);
// How many times the content side has asked the lobby to connect since the program started.
int ConnectRequests();
void ShowInternetConnectionCanvas();
// Hides the saved-registration popup when it is showing.
void HideRegFillDataPopup();
void RestartScene();

}  // namespace zorvik::lobby_side
