/*
 * Declares the component that other online classes reach through its static instance to change
 * screens or report a failed join. Methods returning engine::Routine are coroutines and must be
 * started with StartRoutine or awaited.
 */
#pragma once
// The host-or-join screens: the main choice, the host form, the waiting screen, the room list screen and
// the timed failure message.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Text.h"

namespace zorvik {

class HostJoinRoomManager : public engine::Component {
 public:
  // Set in Awake and reset in OnDestroy, so callers have to test it for null before use.
  static engine::Ref<HostJoinRoomManager> instance;

  engine::Ref<engine::GameObject> hostOrJoinRoomCanvas, mainHostJoinScreen, hostRoomNameInputScreen,
      availableRoomsListScreen, waitingScreen;
  std::string roomRowTemplate;
  engine::Ref<engine::GameObject> roomsContentGridObj;
  engine::Ref<ui::Button> hostRoomBtn, joinRoomBtn;
  std::vector<engine::Ref<engine::GameObject>> allRooms;
  engine::Ref<ui::Text> waitForRoomText, roomJoinFailureText;
  engine::Ref<ui::InputField> roomCreateInputfield, roomMaxPlayersInputfield;
  // Copies of the client's state, refreshed in Update, so they can be a frame old. The coroutines
  // ask the client directly instead.
  bool inRoom = false, isConnected = false;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void ShowMainHostJoinScreen();
  void HideMainHostJoinScreen();
  void ShowHideHostOrJoinRoomCanvas(bool _activeStatus);
  void HideAllHostingScreens();
  void ShowHostRoomNameInputScreen();
  void HideHostRoomNameInputScreen();
  void HostRoom();
  void ShowWaitingScreen(const std::string& msg);
  void HideWaitingScreen();
  void DisplayRoomJoinFailureMessage(const std::string& responseMsg);
  engine::Routine _DisplayRoomFailureMessages(std::string responseMsg, float delay);
  void SkipRoomJoinAndCreation_BackToRegistration();
  void ShowAvailableRoomsScreen();
  void HideAvailableRoomsScreen();
  void JoinLobbyIfNotInOne();

 private:
  // Started through HostRoom, which returns before the attempt has finished.
  engine::Routine _HostRoom();
  engine::Routine ShowAvailableRooms();
};

}  // namespace zorvik
