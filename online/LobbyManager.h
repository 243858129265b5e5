#pragma once
// The earlier lobby: one button that joins a fitting room of this game and campaign or creates the next
// numbered one. The running game uses LobbyManager2; this one starts no connection of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "net/realtime/Network.h"
#include "online/LobbyShared.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Layout.h"
#include "ui/Text.h"

namespace zorvik {

class ArabicTranslatorCtrl;

class LobbyManager : public realtime::CallbackBehaviour {
 public:
  enum class DistributionModel : int { B2B = 0, B2C = 1 };

  static engine::Ref<LobbyManager> Instance;

  // --- connection (scene) ---
  std::string gameVersion = "1";
  bool connectedOnce = false;
  bool m_ShowedIfDisconnected = false;
  bool m_IsConnecting = false;
  engine::Ref<engine::GameObject> disconnectedPopup;
  engine::Ref<engine::GameObject> waitingForConnection;
  engine::Ref<engine::GameObject> createJoinRoomScreen;
  engine::Ref<engine::GameObject> noInternetPanel;
  engine::Ref<engine::GameObject> roomConnectionLostPopup;
  std::string gameNameForAPIServer = "Dravo-Zorvik";
  DistributionModel distributionModel = DistributionModel::B2C;
  float leaveTimeout = 5.0f;  // longest wait for the service to confirm a leave before the reload

  // --- form ---
  engine::Ref<ui::InputField> playerNameInput, emailInput, divisionInput;
  engine::Ref<ui::Text> invalidTxt;
  engine::Ref<engine::GameObject> regInputFieldHolder, gdprHolder, apiSettingBtn;
  engine::Ref<ui::Button> createRoomBtn;  // the one create-or-join button
  engine::Ref<engine::GameObject> playersListScreen, registrationDataFillPopup;
  bool regBtnPressed = false;
  std::string m_PlayerName, m_PlayerEmail, m_PlayerAge, m_PlayerDivision;
  const std::string& PlayerName() const { return m_PlayerName; }
  const std::string& PlayerEmail() const { return m_PlayerEmail; }
  const std::string& PlayerAge() const { return m_PlayerAge; }
  const std::string& PlayerDivision() const { return m_PlayerDivision; }

  // --- rooms ---
  std::string gameNameForRoom = "Zorvik";
  std::string roomGroupText = "Live";  // the deployment's group text, as the live lobby has it
  uint8_t maxAllowedPlayersPerRoom = 45;
  RoomListCache cachedRoomList;
  std::vector<realtime::RoomInfo> currentRoomsList;
  std::vector<realtime::RoomInfo> allRoomsOfCurrentGame;
  int totalPlayersInCurrenGameRooms = 0;
  bool isRoomJoined = false;
  bool isRoomDenied = false;
  std::string m_CreatedRoomName;
  std::vector<std::string> m_PlayersListName;  // nicknames of players who entered; nothing reads it
  engine::Ref<ui::GridLayoutGroup> playerNamesGridObj;
  std::string playerNameRowTemplate;
  std::vector<engine::Ref<engine::GameObject>> startGameBtn;
  engine::Ref<engine::GameObject> dataMissingAlert;
  engine::Ref<engine::GameObject> warningForUsersFull, errorRoomJoiningMsg;
  engine::Ref<engine::GameObject> headsetExperienceNotePopupGO;
  engine::Ref<ArabicTranslatorCtrl> arabicTranslatorCtrlRef;
  std::vector<engine::Ref<engine::GameObject>> rootObjects;  // not read
  bool quitOnce = true;

  const std::string& CreatedRoomName() const { return m_CreatedRoomName; }
  std::string CreatedRoomNameForVoice() const;

  // --- lifecycle ---
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // --- connection ---
  void ConnectToMasterServer();
  engine::Routine ConnectToMasterIfNotConnected();
  void CreateConnection();
  void ShowHideInternetConnectionCanvas(bool _activeStatus);
  void ShowRoomConnectionLostPopup();

  // --- form ---
  void SetPlayerName(const std::string& value);
  void CheckIfCanLoadUserRegData();
  void ShowHideRegFillDataPopup(bool _activeStatus);
  void UserRegistrationDataSelectionBtnClick(bool isExistingUser);
  bool HasAllInputFields();
  void EnableSubmitButton();
  void TabNavBtn();
  void ShowRegistrationView();
  void HideRegistrationView();

  // --- matchmaking ---
  // The button's entry: 3 s later, unless this device is among the room's players already, the
  // create-or-join below.
  engine::Routine CheckIfStillInside();
  void CreateNewRoom();
  void TryToCreateARoom();
  void CheckToCreateOrJoinRoom();
  void CheckAvailableRoomsList();
  void TryToJoinAvailableRooms();
  void CreateRoom();
  std::string CreateRoomName();

  // The pieces of the matchmaking that depend on nothing but their input.
  static bool IsAmongPlayers(const std::string& nickName, const std::vector<std::string>& inGamePlayers);
  static bool FitsCurrentGame(const std::string& roomName, const std::string& groupText,
                              const std::string& campaign, const std::string& gameNameForRoom);
  static bool CanTakeAPlayer(const realtime::RoomInfo& room);
  // 1 + the largest whole number ending a listed name after its last "_"; 1 without one.
  static int NextRoomNumber(const std::vector<realtime::RoomInfo>& rooms);

  // --- room ---
  void UpdateListOfPlayers();
  void CheckForMasterClient();
  void CheckForStartBtnActivate();
  void StartGamePlay();
  engine::Routine ShowJoiningRoomFailed();
  engine::Routine ShowPlayersAreFull();
  void OnCreateOrJoinRoomFailed();
  engine::Routine LeaveRoomAndLobby_RedirectToRegistration();
  void RestartScene();
  engine::Routine DisconnectAndLoad(bool isQuitting);
  void ShowHideExperiencePopup(bool _activeStatus);
  engine::Routine EnableDisableObject(engine::Ref<engine::GameObject> obj, float time);
  void ShowTestAd();

  // --- voice ---
  void DisconnectVoiceChat();
  void CheckActiveVoiceOnRegistrationForDisabling();
  void ConnectVoiceChat();
  void ConnectAltVoiceChat();

  // --- realtime callbacks ---
  void OnLeftRoom() override;
  void OnMasterClientSwitched(const realtime::Player& newMaster) override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnCreatedRoom() override;
  void OnJoinedLobby() override;
  void OnDisconnected(realtime::DisconnectCause cause) override;
  void OnRoomListUpdate(const std::vector<realtime::RoomInfo>& rooms) override;
  void OnJoinedRoom() override;
  void OnPlayerEnteredRoom(const realtime::Player& player) override;
  void OnPlayerLeftRoom(const realtime::Player& player) override;
  void OnConnectedToMaster() override;
  void OnLobbyStatisticsUpdate(const std::vector<realtime::LobbyStats>& lobbies) override;

 private:
  void ConnectRoomChat();
};

}  // namespace zorvik
