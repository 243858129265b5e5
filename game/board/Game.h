#pragma once
// The board controller: dice, move decision, pin walks, finishing visuals, end panel, leaving.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/BoardPayloads.h"
#include "core/BoardRecords.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "media/Audio.h"
#include "media/Texture.h"
#include "net/realtime/Network.h"
#include "ui/Animator.h"
#include "ui/Graphic.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

namespace zorvik {

class Win;
class Kill;
class Manager;
class Player;

class Game : public realtime::NetworkBehaviour {
 public:
  // The first live board controller.
  static engine::Ref<Game> instance;

  engine::Ref<Win> win;
  engine::Ref<Kill> kill;
  engine::Ref<Manager> manager;
  PlayerPinsData currentPlayerPinsIndex;
  std::vector<PinPlayers> pinPlayerData;
  ui::Vector3 pinNormalScale{1, 1, 1};
  ui::Vector3 pinSelectedScale{1.25f, 1.25f, 1.25f};
  bool canBounceDice = true;
  bool initial = false;
  bool verif = false;
  bool firstTurnTime = true;
  engine::Ref<engine::GameObject> Dice;
  engine::Ref<engine::GameObject> dicePosHolder;
  engine::Ref<engine::GameObject> diceHolderInnerCircleObj;
  engine::Ref<ui::Image> diceFace;
  std::vector<std::shared_ptr<media::Sprite>> diceImagesList;
  int facedice = 1;
  int playerNumInList = 0;
  int startingDiceFaceID = 3;
  engine::Ref<engine::GameObject> wayPointList;
  engine::Ref<engine::GameObject> targetWayPoint;
  int showAdAtTurn = 5;
  int turnCounterForAds = 0;
  bool isMyGameOver = false;
  bool overOnce = true;
  bool endSessionOnce = true;
  bool sessionTimeOut = false;
  bool endGameSession = false;
  bool isGamePlayStarted = false;
  std::vector<bool> pinAddedUnderChildList;
  std::string leaderboardRowTemplate;  // template name of a leaderboard row
  engine::Ref<engine::GameObject> playerLeaderboardGridObj;
  engine::Ref<engine::GameObject> shareBtn;
  engine::Ref<engine::GameObject> gameQuitBtn;
  engine::Ref<engine::GameObject> starSheetObj;
  engine::Ref<engine::GameObject> endSessionUIObj;
  engine::Ref<engine::GameObject> rulesTutorialHolder;
  engine::Ref<engine::GameObject> winMedalPosObj;
  std::vector<std::shared_ptr<media::Sprite>> winPosMedalSprite;  // gold, silver, bronze
  engine::Ref<ui::Text> finalResultTextbox;
  engine::Ref<ui::Text> startNewGameTextbox;
  engine::Ref<ui::Text> playerNameTextbox;
  engine::Ref<media::AudioSource> audioDICE;
  engine::Ref<media::AudioSource> audioJump;
  engine::Ref<media::AudioSource> audioJump1;
  engine::Ref<media::AudioSource> gameWinAudio;
  engine::Ref<engine::GameObject> myTargetPosition;
  int normalDiceRange = 0;
  int homeDiceRange = 3;
  bool testMode = false;
  int homeTurnCounter = 0;
  bool quitOnce = true;

  // A move is earned only by a correct answer to the question of this roll.
  bool questionPending = false;
  bool moveEarned = false;
  // Local walks in progress: while one runs, the die stays locked.
  int localWalksRunning = 0;
  // Longest wait for the room to be left before the reload goes on anyway.
  float leaveRoomTimeout = 5.0f;
  // Random integer in [lo, hi); tests may script it.
  std::function<int(int lo, int hi)> randomRange;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnNetworkSerializeView(realtime::Stream&, const realtime::MessageInfo&) override {}

  // --- board model ---
  int BlockCount() const;
  engine::GameObject* Block(int position) const;  // position 1..N, else null
  int OwnNumber() const;                           // 0 while unknown
  PinPlayers* Record(int index);                   // index = number - 1; null when out of range
  void AssignPinColors();
  void AssignPinsData();
  void ShowHideRules(bool show);

  // --- dice ---
  void DiceRollButtonClick();
  engine::Routine DelayDice();
  engine::Routine ShuffleDiceFaceImage(float i);
  void SendMessageToAskQuestion();
  void ShuffleItems();
  engine::Routine WaitBeforeTurnChange();
  void VisualizeOpponentDiceFace(int diceFaceID);

  // --- walks ---
  int MovePlayerPin(int x, engine::GameObject* y, int w, bool isJumpAction, int jumpToIndexDiff);
  // A walk that ends before its last step (stopped, or an exception in a step) gives its count back and
  // hands the turn on, so the die is never left locked.
  void OwnWalkEndedEarly(bool countReturned);
  engine::Routine DelayPinJump(int x, engine::GameObject* currentPlayer, int playerID, bool isJump,
                               int jumpToIndexDiff);
  int MoveOtherPlayersPin(int pinIndexVal, engine::GameObject* pinObj, int pinColorID, int pinUpdateIndex,
                          bool isJump);
  engine::Routine MyDelayJumpMove(int currentPinIndexVal, engine::GameObject* pinObj, int targetPinIndex,
                                  int pinID, bool isJump);
  void EnableHandAnim(int _playerID);
  void EnableHighLighter(int plID);
  void DisablePinHighlighter(int plID);
  void automatiquescale(int plID);
  // Puts a pin on block p (1..N).
  void PlacePin(engine::GameObject* pin, int position, bool own);

  // --- pins set-up ---
  engine::Routine SetPlayerPinsBtnReferences();

  // --- end of the game ---
  void VisualizePlayerPositions();
  engine::Routine ShowSessionEndPanel();
  engine::Routine GenerateLeaderboardUserData();
  void SendUserDataToClientManager();
  void LeaveCurrentRoomGame();
  void GoBackToRegistration();
  void QuitApplicationBtnClick();
  engine::Routine DisconnectAndLoad(bool isQuitting);
  void EndGameSession();
  void ResetGameSession();

  // "mm:ss" of a play time; minutes keep counting past the hour.
  static std::string FormatPlayTime(long long totalSeconds);

 private:
  int Random(int lo, int hi);
  engine::Routine OpponentFaceDraws(float x);
  engine::Routine OpponentFaceFix(int diceFaceID);
  // Remote walks of one pin run one after another, in arrival order: a move and its jump can arrive
  // close together, and two walks at once would pull the pin back and forth.
  struct RemoteWalk {
    int from = 0, to = 0;
    bool isJump = false;
    bool placeOnly = false;  // leaving home: straight onto block `to`
  };
  void QueueRemoteWalk(int pinID, engine::GameObject* pinObj, const RemoteWalk& walk);
  engine::Routine RunRemoteWalks(int pinID, engine::Ref<engine::GameObject> pin);
  std::map<int, std::deque<RemoteWalk>> remoteWalks_;
  std::mt19937 rng_{std::random_device{}()};
};

}  // namespace zorvik
