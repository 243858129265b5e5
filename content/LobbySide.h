#pragma once
// What the content side asks of the lobby (LobbyManager2), which is built beside it. While no lobby
// component exists these stand in: the filter values are the scene's defaults, a restart reloads the main
// scene, and the connection and panel calls are counted so the screens can be checked without a lobby.
#include <functional>
#include <string>

namespace zorvik {

struct LobbySide {
  // LobbyManager2.distributionModel (its enum name) and gameNameForAPIServer.
  std::string distributionModel = "B2C";
  std::string gameNameForAPIServer = "Sablewick";

  std::function<void()> connectToMasterServer;
  // Starts the 0.5 s connection poll.
  std::function<void()> connectToMasterIfNotConnected;
  std::function<void(bool)> showHideInternetConnectionCanvas;
  std::function<bool()> regFillDataPopupShowing;
  std::function<void(bool)> showHideRegFillDataPopup;
  // Leaves the room and lobby, closes chat and voice and reloads the main scene.
  std::function<void()> restartScene;

  int connectCalls = 0;
  int internetCanvasShown = 0;

  static LobbySide& Get();
  void Reset();

  void ConnectToMasterServer();
  void ShowHideInternetConnectionCanvas(bool show);
  void HideRegFillDataPopupIfShowing();
  void RestartScene();
};

}  // namespace zorvik
