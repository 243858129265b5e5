#pragma once
// The room component's board side: the set-up when a game starts, the presence check, the players panel,
// and the board's handling of the calls the other devices send (moves, colours, the finishing list).
#include <any>
#include <string>
#include <vector>

#include "core/BoardPayloads.h"
#include "core/BoardRecords.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

namespace zorvik {

class Game;

class ClientManager : public engine::Component {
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
  void OnDestroy() override;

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

  // The own player number from the room list: the full network nickname first (unique by its suffix),
  // the typed name only when the nickname is not listed. 0 when not found.
  static int FindOwnNumber(const std::vector<std::string>& roomList, const std::string& ownNickName,
                           const std::string& typedName);

 private:
  bool setUp_ = false;
  engine::GameObject* MakePinObject(int number);
};

// A random opaque colour: hue, saturation and value each uniform in [0, 1].
text::Color RandomPinColor();

}  // namespace zorvik
