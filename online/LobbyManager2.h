/*
 * Declares the lobby object that takes a player from the registration form through the connection
 * into a room and out again. Requests to the realtime service go out from routines, and their
 * results come back later through the On... callbacks, so fields such as gName and
 * m_CreatedRoomName carry data from the one to the other. Hosting runs from SetupNewRoomInfo()
 * through name validation and CreateRoom() to OnCreatedRoom(); joining runs from
 * ReceiveCallForJoiningSpecificRoom() to OnJoinedRoom(). Both paths wait in
 * PreCheckNetworkStatesBeforeJoining() before their request. The room list is shared: each update
 * refreshes currentRoomsList, which hosting then searches for a taken name.
 */
#pragma once
// The live lobby: the device's one contact with the realtime service. Registration form, connection and
// lobby, hosting, the room list and joining, the players list, start, leave, restart and quit.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "net/realtime/Network.h"
#include "online/CustomRoomInfo.h"
#include "online/LobbyShared.h"
#include "ui/Layout.h"
#include "ui/InputField.h"
#include "ui/Text.h"

namespace zorvik {

enum class DistributionModel : int { B2B = 0, B2C = 1 };

class LobbyManager2 : public realtime::CallbackBehaviour {
 public:
  static engine::Ref<LobbyManager2> Instance;

  // OnCreatedRoom() writes the room's properties under these keys and also lists them for the
  // lobby. Devices exchange the strings themselves, so a changed key is not found by a device that
  // still uses the old one.
  static constexpr const char* GAME_NAME_PROP_KEY = "GN";
  static constexpr const char* ROOM_NAME_PROP_KEY = "RN";
  static constexpr const char* ROOM_ID_PROP_KEY = "RID";
  // Anchored at both ends, so the whole text must match. Before the sign stand dotted words, a
  // single letter, or two or more word characters: "a" passes there, "7" does not. After it comes
  // either four numbers from 0 to 255 or a name whose parts start with a letter and have at least
  // two characters, with an ending of two to four letters.
  static constexpr const char* MatchEmailPatternText =
      "^(([\\w-]+\\.)+[\\w-]+|([a-zA-Z]{1}|[\\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\\.([0-1]?[0-9]{1,2}|"
      "25[0-5]|2[0-4][0-9])\\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|"
      "([a-zA-Z]+[\\w-]+\\.)+[a-zA-Z]{2,4})$";

  // --- connection (scene) ---
  std::string gameVersion = "1";
  bool connectedOnce = false;
  // Set by OnDisconnected() and handed, with connectedOnce, to the connection watch in Update().
  bool m_ShowedIfDisconnected = false;
  // The return value of the latest request in ConnectToMasterServer(). CreateConnection() does not
  // update it.
  bool m_IsConnecting = false;
  engine::Ref<engine::GameObject> reconnectBtnGO;
  engine::Ref<engine::GameObject> disconnectedPopup;
  // Switched off on connecting and on disconnecting alike, since either one settles the wait.
  engine::Ref<engine::GameObject> waitingForConnection;
  engine::Ref<engine::GameObject> createJoinRoomScreen;
  engine::Ref<engine::GameObject> noInternetPanel;
  engine::Ref<engine::GameObject> roomConnectionLostPopup;
  std::string gameNameForAPIServer = "Sablewick";
  DistributionModel distributionModel = DistributionModel::B2C;
  // Longest waits on the service before the player is told and the routine gives up.
  float readinessTimeout = 15.0f;
  // One limit in unscaled seconds for leaving the room and the lobby together, not for each of
  // them.
  float leaveTimeout = 5.0f;

  // --- registration form ---
  engine::Ref<ui::InputField> playerNameInput, emailInput, divisionInput;
  engine::Ref<ui::Text> invalidTxt;
  engine::Ref<engine::GameObject> regInputFieldHolder, gdprHolder, apiUpdateBtn, createRoomBtn;
  engine::Ref<engine::GameObject> playersListScreen, registrationDataFillPopup;
  // Turned on once a hosting attempt passes its first checks and off again when the chosen room
  // name is already taken.
  bool regBtnPressed = false;
  std::string m_PlayerName, m_PlayerEmail, m_PlayerAge, m_PlayerDivision;
  const std::string& PlayerName() const { return m_PlayerName; }
  const std::string& PlayerEmail() const { return m_PlayerEmail; }
  const std::string& PlayerAge() const { return m_PlayerAge; }
  const std::string& PlayerDivision() const { return m_PlayerDivision; }

  // --- rooms ---
  std::string gameNameForRoom = "Zorvik";
  // The second part of every full room name, shared by every device of one deployment.
  std::string roomGroupText = "Live";
  // Merges each update of the service into what is known so far. currentRoomsList receives the
  // merged result, not the bare update.
  RoomListCache cachedRoomList;
  // Replaced as a whole on every update, so a pointer to one of its entries is good only until the
  // next update.
  std::vector<realtime::RoomInfo> currentRoomsList;
  engine::Ref<ui::GridLayoutGroup> playerNamesGridObj;
  std::string playerNameRowTemplate;
  std::vector<engine::Ref<engine::GameObject>> startGameBtn;
  // CreateRoom() fills this before the service has confirmed anything, so a value here does not
  // prove that the room exists.
  std::string m_CreatedRoomName;
  // Kept from the room request until OnCreatedRoom() publishes them as properties. The callback
  // brings no room data of its own, so they must be set before the request.
  std::string gName, rName, rID;
  // Reset at the start of each name validation, so it describes the latest attempt.
  bool roomAlreadyExists = false;
  engine::Ref<ui::Text> dataMissingAlertText;
  engine::Ref<engine::GameObject> warningForUsersFull, errorRoomJoiningMsg;
  engine::Ref<ui::Text> roomErrorMsgTextbox;
  engine::Ref<ui::Text> errorRoomJoiningMsgText;
  engine::Ref<engine::GameObject> headsetExperienceNotePopupGO;
  bool restartOnce = true;

  const std::string& CreatedRoomName() const { return m_CreatedRoomName; }
  void SetCreatedRoomName(std::string name) { m_CreatedRoomName = std::move(name); }
  std::string CreatedRoomNameForVoice() const;

  // --- lifecycle ---
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // --- connection ---
  void ConnectToMasterServer();
  // Polls twice a second and ends as soon as the client is connected. It has no time limit.
  engine::Routine ConnectToMasterIfNotConnected();
  void CreateConnection();
  void ShowHideInternetConnectionCanvas(bool _activeStatus);
  void ShowRoomConnectionLostPopup();
  // Ends when the client can take a room request, or after readinessTimeout (readinessTimedOut() then).
  engine::Routine PreCheckNetworkStatesBeforeJoining();
  // Speaks of the latest wait alone. Read it right after awaiting the check, because the next call
  // clears it.
  bool readinessTimedOut() const { return readinessTimedOut_; }

  // --- registration form ---
  void CheckIfCanLoadUserRegData();
  void ShowHideRegFillDataPopup(bool _activeStatus);
  void UserRegistrationDataSelectionBtnClick(bool isExistingUser);
  void ShowHostOrJoinScreenBtnClick();
  void SetAndSubmitNewPlayerData();
  void ShowRegistrationView();
  void HideRegistrationView();
  void SetPlayerName(const std::string& value);
  void RequiredStepToCheckNameScreen();
  bool HasAllInputFields();
  void EnableSubmitButton();
  void TabNavBtn();
  bool ConsentTicked() const;

  // --- hosting ---
  void SetupNewRoomInfo(CustomRoomInfo info);
  // The info is taken by value because the routine suspends and may outlive the caller's object.
  engine::Routine ValidateRoomNameToCreate(CustomRoomInfo info);
  engine::Routine CreateRoom(CustomRoomInfo info);
  engine::Routine LeaveRoomToJoinNew();
  // Writes the same field as SetCreatedRoomName(), so the later call of either wins over the name
  // that CreateRoom() stored.
  void UpdateChannelName(const std::string& cName) { m_CreatedRoomName = cName; }
  void ConnectRoomChat();
  std::string FullRoomName(const std::string& typed) const;
  engine::Routine ShowRoomFailureMsgs(int code, std::string msg);
  engine::Routine ShowDataMissingAlert();

  // --- room list and joining ---
  void ReceiveCallForJoiningSpecificRoom(const std::string& _recvdFullRoomName);
  // Its own copy of the name matters: the routine destroys the room rows before it uses the name.
  engine::Routine _JoinSpecificRoomFromList(std::string name);
  // Removes the rows on this device's screen. The rooms on the service are untouched.
  void DestroyAllRoomOnLeaving();
  void UpdateListOfPlayers();
  // Schedules itself again after a failed attempt, so one call is enough to keep trying.
  void ConnectVoiceChat();
  void ConnectAltVoiceChat();

  // --- start, leave, restart, quit ---
  void CheckForMasterClient();
  void CheckForStartBtnActivate();
  void StartGamePlay();
  engine::Routine LeaveRoomAndLobby_RedirectToRegistration();
  void DisconnectVoiceChat();
  void CheckActiveVoiceOnRegistrationForDisabling();
  void RestartScene();
  void QuitApplication();
  engine::Routine DisconnectAndLoad(bool isQuitting);
  void ShowHideExperiencePopup(bool _activeStatus);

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
  void UpdateRoomList(const std::vector<realtime::RoomInfo>& rooms);
  void FullRoomCheck();
  // Private, so that outside code can read the outcome but not alter it.
  bool readinessTimedOut_ = false;
};

// The interface text of an identifier, or the fallback when it has none.
std::string LobbyText(const std::string& identifier, const std::string& fallback);

}  // namespace zorvik
