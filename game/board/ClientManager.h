#pragma once
// The room component's board side: the set-up when a game starts, the presence check, the players panel,
// and the board's handling of the calls the other devices send (moves, colours, the finishing list).
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BoardPayloads.h"
#include "core/BoardRecords.h"
#include "engine/Component.h"
#include "core/User.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/realtime/Network.h"
#include "ui/Text.h"

namespace zorvik {

class Game;

class ClientManager : public realtime::NetworkBehaviour {
 public:
  static engine::Ref<ClientManager> Instance;

  engine::Ref<Game> gameScriptRef;
  engine::Ref<ui::Text> modeText;
  engine::Ref<ui::Text> playerCountText;
  std::vector<std::string> lp;
  std::vector<std::string> InGamePlayersList;
  engine::Ref<engine::GameObject> boardGameHolder;
  engine::Ref<engine::GameObject> boardGameCanvas;
  engine::Ref<engine::GameObject> playerPinsObj;
  std::string pinTemplate;  // template name of a pin object
  engine::Ref<engine::GameObject> myPinSpawnPosObj;
  std::vector<ActivePlayerData> activePlayerList;
  std::vector<text::Color> pinColorCodeList;
  std::vector<engine::Ref<engine::GameObject>> listOfPins;
  FinishPlayerData winPlayerFinishList;
  // players panel
  engine::Ref<engine::GameObject> allPlayerListPanel;
  std::string playerListRowTemplate;
  engine::Ref<engine::GameObject> allPlayerListGridObj;
  bool isPlayerDataAddedInList = false;
  std::string spawnedName;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnNetworkSerializeView(realtime::Stream&, const realtime::MessageInfo&) override {}

  // Set-up for the room's player count (an int); anything else is ignored, and so is a second set-up.
  void SetupBoardGameData(const std::any& num);
  engine::Routine EnableBoardGameUI();
  engine::Routine CreatePlayersData(int totalPlayers);
  void GenerateColorHexaCode();
  void InstantiatePins();
  void SendPinColorData();
  engine::Routine RelocatePins();
  void CheckActivePlayerCount();
  void RemoveGameLeftPlayerData(const ActivePlayerData* leftPlayerData);
  void ShowAllPlayersList(bool _statusActive);

  // --- calls from the other devices (the room layer hands their texts over) ---
  void ReceivePlayerMovedRequest(const std::string& moveJson);
  void ReceivePlayerPinsColorList(const std::string& colorJson);
  void ReceiveFinishPlayerPositionList(const std::string& finishJson);
  void ReceiveLastPlayerFinishRequest();
  void ReceiveKillPlayerData(const std::string& killJson);

  // --- the room protocol (online/ClientManagerRoom.cpp) ---
  engine::Ref<realtime::NetworkView> serverRoomView;
  engine::Ref<engine::GameObject> askStartGameGO;
  int playersWaitTimeInRoom = 90;
  // Set on every device when the board starts; a second start is refused from then on.
  bool m_IsGameStarted = false;
  // The channel the room chat takes (the room's name once the master answered).
  std::string chatChannelName;
  const User& m_Player() const { return *m_Player_; }

  void SendIFinishedGame(const WinPlayerData& data);
  // After a master switch: a finish the old master never placed (it left with the record unread) goes to
  // the new master again.
  void ResendFinishIfUnplaced();
  void SendFinalUserDataToServer(const User& user);
  void SendServerToLoadBoardGame();
  void AskMasterClientTimerStatus();
  void AskMasterClientToGiveRoomName();
  void StartTimerOnClient(int time);
  void StopTimerOnClient();
  void StartTimerAtNewJoinedUser(int time);
  void TimerFinish();
  void AskToStartGameOnMasterClient();
  void WaitMoreOnContinue(bool val);
  void LoadBoardGameData();
  void ReceiveRestartTurnTimerRequest();
  // Publishes the answering notice naming the call's sender.
  void ReceiveOpponentAnsweringQuestionStatus(const std::string& answeringNickName);
  void ReceiveRoomName(std::optional<std::string> roomName, std::optional<std::string> nickName);
  void UpdateChatChannel(const std::string& name);

  // The own player number from the room list: the full network nickname first (unique by its suffix),
  // the typed name only when the nickname is not listed. 0 when not found.
  static int FindOwnNumber(const std::vector<std::string>& roomList, const std::string& ownNickName,
                           const std::string& typedName);

 private:
  std::optional<WinPlayerData> sentFinish_;  // this device's own finish record, once sent
  bool setUp_ = false;
  engine::GameObject* MakePinObject(int number);
  void RegisterRoomCalls();
  void SubscribeRoomBus();
  std::shared_ptr<User> m_Player_ = std::make_shared<User>();
  engine::EventHandlerId timerFinishedId_{};
  bool timerJoined_ = false;
};

// One bright, saturated pin colour (see PinColors.h).
text::Color RandomPinColor();

}  // namespace zorvik
