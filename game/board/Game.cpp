/*
 * Runs the own player's turn, replays the other players' moves and closes the game. A roll leads
 * to a question or a turn change; a correct answer earns the move, MovePlayerPin starts the walk,
 * and the end of the walk goes to the win check or the next turn. The flags canBounceDice, verif,
 * questionPending and moveEarned hold the state between these steps, which run as timed routines.
 * Remote pins have one queue each, so their walks follow one another. Update watches the end flags
 * and starts the closing steps once.
 */
#include "game/board/Game.h"

#include <algorithm>
#include <cmath>

#include "core/Bus.h"
#include "core/QuestionRecvFormat.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Preferences.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "chat/ChatManager.h"
#include "chat/VoiceChatManager.h"
#include "chat/VoiceLanNetworkManager.h"
#include "game/board/BoardPieces.h"
#include "game/board/ClientManager.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#include "game/board/Win.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuizMngr.h"
#include "game/quiz/SFXManager.h"
#include "net/realtime/Client.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "ui/Layout.h"
#include "ui/Button.h"
#include "ui/ScrollRect.h"

namespace zorvik {

// Held by the first instance to wake and cleared by that same instance in OnDestroy.
engine::Ref<Game> Game::instance;

namespace {
using engine::Log;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

ui::RectTransform* RectOf(engine::GameObject* go) { return go ? ui::RectTransform::Of(go) : nullptr; }

}  // namespace

// ---------------------------------------------------------------- lifecycle

void Game::Awake() {
  if (!instance) instance = this;
  // Both names are used as text by Invoke further down and have to match it exactly.
  RegisterMethod("GoBackToRegistration", [this] { GoBackToRegistration(); });
  RegisterMethod("ResetGameSession", [this] { ResetGameSession(); });
  if (isMyGameOver || sessionTimeOut) {
    Log::Error("Game woke with a stale session, resetting it");
    ResetGameSession();
  }
}

void Game::Start() {
  // Marks that no roll has been judged yet; DelayDice treats the first one apart and takes the
  // turn for the own player there.
  initial = false;
  if (Dice && dicePosHolder)
    if (auto* rt = RectOf(Dice.get())) rt->SetPosition(RectOf(dicePosHolder.get())->position());
  if (Dice) diceFace = Dice->GetComponent<ui::Image>();
  // The starting face may be out of range of the image list; the die then keeps the sprite it has.
  if (diceFace && startingDiceFaceID >= 0 && startingDiceFaceID < static_cast<int>(diceImagesList.size()))
    diceFace->sprite = diceImagesList[startingDiceFaceID];
  if (QuizMngr* quiz = QuizMngr::Instance.get()) quiz->gameStartTime = std::chrono::system_clock::now();
  // The presence check of ClientManager does nothing until this is set.
  isGamePlayStarted = true;
  if (rulesTutorialHolder) rulesTutorialHolder->SetActive(true);
}

void Game::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void Game::Update() {
  // endGameSession stays true once set, so the second flag keeps the panel from being started
  // again on the next frame.
  if (endGameSession && endSessionOnce) {
    endSessionOnce = false;
    StartRoutine(ShowSessionEndPanel());
  }
  if (isMyGameOver) {
    // The same one-time guard for the final user data. The die is hidden by its own test, so it
    // goes away again if something shows it later.
    if (overOnce) {
      overOnce = false;
      SendUserDataToClientManager();
    }
    if (Dice && Dice->activeSelf()) {
      Log::Error("My Game is Over!");
      Dice->SetActive(false);
    }
  }
  if (auto* cm = ClientManager::Instance.get())
    if (cm->myPinSpawnPosObj)
      if (PinPlayers* own = Record(OwnNumber() - 1)) {
        // The spawn marker is visible while the own pin has not entered the board. Comparing first
        // avoids a SetActive call on each frame.
        const bool atHome = own->pinIndex == 0;
        if (cm->myPinSpawnPosObj->activeSelf() != atHome) cm->myPinSpawnPosObj->SetActive(atHome);
      }
}

// ---------------------------------------------------------------- board model

int Game::BlockCount() const { return wayPointList ? wayPointList->childCount() : 0; }

// Positions count from 1 and children from 0. Positions off the board give null, which PlacePin
// ignores.
engine::GameObject* Game::Block(int position) const {
  if (!wayPointList || position < 1 || position > wayPointList->childCount()) return nullptr;
  return wayPointList->GetChild(position - 1);
}

// 0 stands for an unknown player. Record(0 - 1) is then null, so callers need no test of their own
// for it.
int Game::OwnNumber() const {
  Player* p = manager ? manager->player.get() : nullptr;
  return p ? p->pl_ID : 0;
}

// Takes a 0-based index, one less than the player number. The pointer leads into pinPlayerData, so
// look the record up again after a wait instead of keeping it.
PinPlayers* Game::Record(int index) {
  if (index < 0 || index >= static_cast<int>(pinPlayerData.size())) return nullptr;
  return &pinPlayerData[index];
}

void Game::AssignPinColors() {
  Log::Error("Inside Assigning Pin Colors");
  ClientManager* cm = ClientManager::Instance.get();
  if (!cm) return;
  const auto& colors = cm->pinColorCodeList;
  // Stops at the shorter list. The call can be repeated freely, which matters because colours may
  // arrive before or after the pins exist.
  for (int i = 0; i < static_cast<int>(pinPlayerData.size()) && i < static_cast<int>(colors.size()); ++i) {
    PinPlayers& rec = pinPlayerData[i];
    // Late colours reach the records too (the players panel draws them).
    rec.pinColor = colors[i];
    engine::GameObject* pin = rec.pinToMove.get();
    if (!pin) continue;
    auto* details = pin->GetComponent<PinButtonDetails>();
    if (!details || !details->ringInsideFillerImg) continue;
    details->ringInsideFillerImg->color = colors[i];
    if (auto* hl = pin->FindChild("highlighter"))
      if (auto* img = hl->GetComponent<ui::Image>()) img->color = colors[i];
    // The own colour also goes to the ring around the die, so the player can tell which pin is
    // theirs.
    if (i == OwnNumber() - 1) {
      details->thisPinBtnColor = colors[i];
      if (diceHolderInnerCircleObj)
        if (auto* img = diceHolderInnerCircleObj->GetComponent<ui::Image>()) img->color = colors[i];
    }
  }
}

void Game::AssignPinsData() {
  currentPlayerPinsIndex.playerID = OwnNumber();
  PinPlayers* own = Record(OwnNumber() - 1);
  currentPlayerPinsIndex.pinsID = own ? own->pinIndex : 0;
}

void Game::ShowHideRules(bool show) {
  if (rulesTutorialHolder) rulesTutorialHolder->SetActive(show);
}

// The upper bound is excluded: Random(0, 6) gives 0 to 5. An empty range gives lo, and a replaced
// source is clamped into the same range so that indexes built on it stay valid.
int Game::Random(int lo, int hi) {
  if (hi <= lo) return lo;
  if (randomRange) return std::clamp(randomRange(lo, hi), lo, hi - 1);
  return std::uniform_int_distribution<int>(lo, hi - 1)(rng_);
}

// ---------------------------------------------------------------- dice

void Game::DiceRollButtonClick() {
  // The one gate for rolling. It is closed again below, so a second click during the roll has no
  // effect.
  if (!canBounceDice) return;
  if (Dice)
    if (auto* anim = Dice->GetComponent<ui::Animator>()) anim->SetTrigger("DiceFaceTrigger");
  canBounceDice = false;
  // Clears what the previous roll left behind; an answer or move still open from it must not count
  // for this one.
  verif = false;
  questionPending = false;
  moveEarned = false;
  // A turn change already under way would otherwise cut into the new roll.
  if (manager) manager->CancelTurnAgain();
  StartRoutine(DelayDice());
  // Starts six shuffles, with x at 0.15, 0.30, 0.45, 0.60, 0.75 and 0.90. Each draws at once and
  // again after x / 2 seconds, so the last draw comes at 0.45 seconds, before DelayDice reads the
  // face at 0.7.
  for (float x = 0; x < 0.8f;) {
    x += 0.15f;
    StartRoutine(ShuffleDiceFaceImage(x));
  }
}

engine::Routine Game::ShuffleDiceFaceImage(float i) {
  auto draw = [this] {
    // While shuffling, facedice is an image index from 0 to 5, and the last draw is the actual
    // roll. The lower bound depends on whether the player has had the first six.
    facedice = Random(firstTurnTime ? homeDiceRange : normalDiceRange, 6);
    if (diceFace && facedice >= 0 && facedice < static_cast<int>(diceImagesList.size()))
      diceFace->sprite = diceImagesList[facedice];
  };
  draw();
  co_await engine::Seconds(i * 0.5f);
  draw();
}

// Settles the roll and picks the follow-up. With a manager present, each path ends in a question
// or in a turn change.
engine::Routine Game::DelayDice() {
  if (audioDICE && audioDICE->isActiveAndEnabled()) audioDICE->Play();
  // Must stay longer than the last shuffle draw at 0.45 seconds, otherwise a late draw would
  // overwrite the settled roll.
  co_await engine::Seconds(0.7);
  if (audioDICE) audioDICE->Pause();
  // From image index to number of eyes: index 5 becomes a roll of 6.
  facedice += 1;
  const PinPlayers* own = Record(OwnNumber() - 1);
  const int P = own ? own->pinIndex : 0;
  if (testMode) {
    facedice = 99;
  } else {
    Log::Error("Number Got Before !!! " + std::to_string(facedice) + "\tPlayer id : " + std::to_string(OwnNumber()));
    // A pin at home needs a six to come out. Three misses raise the counter to 3, and the fourth
    // roll is then turned into a six. A real six, or a pin already on the board, starts the count
    // again.
    if (facedice == 6 || P > 0) {
      homeTurnCounter = 0;
    } else if (homeTurnCounter > 2) {
      facedice = 6;
      homeTurnCounter = 0;
      // The shown face has to follow the forced roll; index 5 is the six.
      if (diceFace && diceImagesList.size() > 5) diceFace->sprite = diceImagesList[5];
    } else {
      homeTurnCounter += 1;
    }
  }
  co_await engine::Seconds(0.4);

  // Set before the manager is asked, so its checks run with the roll already marked as settled.
  verif = true;
  if (!manager) co_return;
  // Read before the first-roll branch changes playerTurnID, so the checks below use the player
  // whose turn it was.
  const int id = manager->playerTurnID;
  const int f = facedice;
  const bool fits = manager->automatiquetour(id);
  (void)fits;
  // First roll of this board: the own player takes the turn, and just a six leads on to a
  // question.
  if (!initial) {
    manager->playerTurnID = OwnNumber();
    initial = true;
    if (f == 6) {
      Log::Error("Dice Rolled -> Again 6");
      firstTurnTime = false;
      SendMessageToAskQuestion();
    } else {
      Log::Error("Dice Roll -> First Time");
      StartRoutine(WaitBeforeTurnChange());
    }
  } else if (manager->automatiquetour2(id) && f != 6) {
    Log::Error("Dice Rolled First time -> So Roll Again");
    SendMessageToAskQuestion();
  } else if (f == 6) {
    Log::Error("Dice Rolled -> Got 6");
    // The first six ends the home phase, so from the next roll the shuffle uses normalDiceRange.
    if (firstTurnTime) {
      Log::Error("Got 6 on First Turn");
      firstTurnTime = false;
      SendMessageToAskQuestion();
    } else if (manager->CheckIfInInsideHome(id)) {
      Log::Error("Got 6 -> Can Ask Question");
      SendMessageToAskQuestion();
    } else {
      Log::Error("Got 6 -> But Final Position Limit Exceeding So Changing Turn");
      StartRoutine(WaitBeforeTurnChange());
    }
  } else {
    // Reached with a roll below six that automatiquetour2 turned down: no question, the turn moves
    // on.
    Log::Error("Roll Dice -> Not the First Turn");
    StartRoutine(WaitBeforeTurnChange());
  }
}

void Game::SendMessageToAskQuestion() {
  QuizMngr* quiz = QuizMngr::Instance.get();
  const QuizLoader* loader = QuizLoader::Instance.get();
  // The question needs the quiz, the loader, a category and a shuffled list; the random draw below
  // would index an empty list without this test.
  if (!quiz || !loader || loader->categoryTexturesList.empty() || quiz->shuffledID.empty()) {
    // Nothing to ask: the roll is spent and the die comes back, no move is allowed.
    Log::Error("No category to ask a question of, so changing turn");
    StartRoutine(WaitBeforeTurnChange());
    return;
  }
  ShuffleItems();
  const auto& ids = quiz->shuffledID;
  // The value drawn is a position in the loader's category list, not a category code.
  const int v = ids[Random(0, static_cast<int>(ids.size()))];
  // Set before the question goes out, as EnableHandAnim accepts an answer only while this is true.
  questionPending = true;
  moveEarned = false;
  PublishBus<MSG_ID::CC_SEND_USER_ANSWERING_A_QUESTION_STATUS>(this);
  if (SFXManager* sfx = SFXManager::Instance.get()) sfx->PlayOneShotSound(SFXManager::SoundTrack::ImageScan, false);
  auto q = std::make_shared<QuestionRecvFormat>();
  q->categoryID = v;
  // The drawn category's own code: codes can have gaps (1, 2, 4, 5), so the position plus one may name no
  // category at all.
  q->categoryCode = loader->CategoryCodeAt(v).value_or(v + 1);
  PublishBus<MSG_ID::SEND_SELECTED_QUESTION_DETAILS>(this, q);
}

void Game::ShuffleItems() {
  QuizMngr* quiz = QuizMngr::Instance.get();
  if (!quiz) return;
  auto& ids = quiz->shuffledID;
  // k itself is left out of the draw, so with two or more ids each one ends up in another place.
  // With three ids, the last swaps with place 0 or 1, then place 1 swaps with place 0.
  for (int k = static_cast<int>(ids.size()) - 1; k >= 1; --k) std::swap(ids[k], ids[Random(0, k)]);
}

// Closes the die at once and passes the turn half a second later, leaving the rolled face visible
// for a moment.
engine::Routine Game::WaitBeforeTurnChange() {
  canBounceDice = false;
  verif = false;
  co_await engine::Seconds(0.5);
  if (manager) manager->TurnAgain();
}

// Imitates the own roll: six random shuffles whose last draw comes at 0.45 seconds, then the real
// face at 0.6. The faces in between are invented here, just the last one comes from the opponent.
void Game::VisualizeOpponentDiceFace(int diceFaceID) {
  Log::Error("Opponent Dice Face : " + std::to_string(diceFaceID));
  for (float x = 0; x < 0.8f;) {
    x += 0.15f;
    StartRoutine(OpponentFaceDraws(x));
  }
  StartRoutine(OpponentFaceFix(diceFaceID));
}

engine::Routine Game::OpponentFaceDraws(float x) {
  for (int n = 0; n < 2; ++n) {
    // Waits before the second draw only, so the first one shows at once.
    if (n == 1) co_await engine::Seconds(x * 0.5f);
    const int index = Random(normalDiceRange, 6);
    Log::Error("**************************** Changing : " + std::to_string(index));
    if (diceFace && index < static_cast<int>(diceImagesList.size())) diceFace->sprite = diceImagesList[index];
  }
}

engine::Routine Game::OpponentFaceFix(int diceFaceID) {
  co_await engine::Seconds(0.6);
  // The opponent sends the number of eyes, the images count from 0: a 6 becomes index 5.
  facedice = diceFaceID - 1;
  Log::Error("------------------------------ After Got : " + std::to_string(diceFaceID - 1) + "\tNow : " +
             std::to_string(facedice));
  if (diceFace && facedice >= 0 && facedice < static_cast<int>(diceImagesList.size()))
    diceFace->sprite = diceImagesList[facedice];
}

// ---------------------------------------------------------------- walks

void Game::PlacePin(engine::GameObject* pin, int position, bool own) {
  // A pin destroyed during a walk, or a step past the last block, leaves all as it was; the walks
  // rely on this and do not test each step.
  engine::GameObject* block = Block(position);
  if (!pin || !block) return;
  RectOf(pin)->SetPosition(RectOf(block)->position());
  // Own and remote walks can run at the same time, so each kind keeps its own target.
  if (own)
    targetWayPoint = block;
  else
    myTargetPosition = block;
}

// Returns the final block at once while the walk still runs, and the walk's end reads it back from
// the record, so the caller has to store it there. From block 10 a roll of 4 gives 14; a jump of
// -7 gives 3.
int Game::MovePlayerPin(int x, engine::GameObject* y, int w, bool isJumpAction, int jumpToIndexDiff) {
  Log::Error(std::string("Inside Moveplayer() -> isJump : ") + TrueFalse(isJumpAction) +
             "\tDifference : " + std::to_string(jumpToIndexDiff));
  canBounceDice = false;
  playerNumInList = w;
  verif = false;
  moveEarned = false;
  questionPending = false;
  // A pin at home is put on block 1 whatever the roll was. No walk is started, and the die is free
  // again at once.
  if (x == 0) {
    if (audioJump1 && audioJump1->isActiveAndEnabled()) audioJump1->Play();
    canBounceDice = true;
    PlacePin(y, 1, true);
    return 1;
  }
  StartRoutine(DelayPinJump(x, y, w, isJumpAction, jumpToIndexDiff));
  return isJumpAction ? x + jumpToIndexDiff : x + facedice;
}

// Called by the walk's guard when the routine ended before it handed the turn on. The count is
// lowered here only if the walk had not done so, and the turn passes so the game does not hang.
void Game::OwnWalkEndedEarly(bool countReturned) {
  if (!countReturned && localWalksRunning > 0) --localWalksRunning;
  Log::Error("Own pin walk ended early; the turn goes on");
  if (manager) manager->TurnAgain();
}

engine::Routine Game::DelayPinJump(int x, engine::GameObject* currentPlayer, int playerID, bool isJump,
                                   int jumpToIndexDiff) {
  // Counted here, in the routine itself: a walk that was never started holds nothing.
  ++localWalksRunning;
  // Its destructor runs however the routine ends, by an exception or by being stopped in a wait.
  // The weak link to the game is tested, since the board itself may be gone by then.
  struct WalkEnd {
    engine::Ref<Game> game;
    bool countReturned = false, handedOn = false;
    ~WalkEnd() {
      if (handedOn) return;
      if (Game* g = game.get()) g->OwnWalkEndedEarly(countReturned);
    }
  } walkEnd{engine::Ref<Game>(this)};
  // Held as a reference because the pin may be destroyed between two steps; it then reads as null
  // and PlacePin does nothing.
  engine::Ref<engine::GameObject> pin(currentPlayer);
  // Copied, since an opponent's die or a new shuffle can change facedice during the waits.
  const int f = facedice;
  // Plays the step sound, keeps the die closed and returns the wait, which the caller has to
  // co_await.
  auto step = [this](double seconds) {
    if (audioJump && audioJump->isActiveAndEnabled()) audioJump->Play();
    canBounceDice = false;
    return engine::Seconds(seconds);
  };
  if (!isJump) {
    Log::Error("Is Normal Move -> " + std::to_string(x + jumpToIndexDiff));
    // From block 10 with a roll of 4 the pin is placed on 11, 12, 13 and 14.
    for (int i = x; i < x + f; ++i) {
      co_await step(0.15);
      PlacePin(pin.get(), i + 1, true);
    }
  } else {
    const int d = jumpToIndexDiff;
    Log::Error("Big Jump to the next targeted block -> " + std::to_string(x + d));
    // The pin stands on the jump block x, and the component there decides the direction of the
    // walk. Without one nothing is shown and the walk ends at once.
    engine::GameObject* block = Block(x);
    auto* jump = block ? block->GetComponent<LadderORSnakeHead>() : nullptr;
    if (jump && jump->jumpStyle == JumpType::Ladder) {
      Log::Error("Climbing Ladder -> Climb To : " + std::to_string(x + d));
      // From block 5 with a difference of 9 the pin steps over 6 to 14.
      for (int i = x; i < x + d; ++i) {
        co_await step(0.1);
        PlacePin(pin.get(), i + 1, true);
      }
    } else if (jump && jump->jumpStyle == JumpType::SnakeHead) {
      Log::Error("Got Bitten By Snake -> Drop To : " + std::to_string(x + d));
      // From block 20 with a difference of -7, i runs from 19 down to 12 and the pin over blocks
      // 20 to 13; the first step repeats the block it stands on.
      for (int i = x - 1; i >= x + d - 1; --i) {
        co_await step(0.1);
        PlacePin(pin.get(), i + 1, true);
      }
    }
  }

  // End of the walk.
  --localWalksRunning;
  // Follows the decrement directly, so the guard does not lower the count a second time.
  walkEnd.countReturned = true;
  verif = false;
  // A six gives another roll; after other rolls the die stays closed until the turn comes back.
  canBounceDice = (f == 6);
  if (audioJump) audioJump->Pause();
  const int own = OwnNumber();
  if (PinPlayers* rec = Record(own - 1)) {
    // The landing block that the caller stored from MovePlayerPin, not a position read from the
    // pin.
    const int P = rec->pinIndex;
    engine::GameObject* block = Block(P);
    if (auto* jump = block ? block->GetComponent<LadderORSnakeHead>() : nullptr) {
      Log::Error(
          "************************************************** Jump Needed "
          "**************************************************");
      const int d = jump->jumpToBlockIndex - jump->currentBlockIndex;
      Player* player = manager ? manager->player.get() : nullptr;
      // The record holds the target before the jump walk starts: a jump with nothing to show ends at once,
      // and its end steps must not find the jump block again.
      rec->pinIndex = P + d;
      // Returns P + d once more, so the record keeps its value. The jump runs as a routine of its
      // own and locks the die again until it ends; this routine goes on without waiting for it.
      rec->pinIndex = MovePlayerPin(P, pin.get(), own - 1, true, d);
      auto move = std::make_shared<PlayerMove>();
      move->playerID = own;
      move->pinID = player ? player->pl_PinID : 0;
      // Receivers walk to startMoveIndex, so it carries the jump's target. With P = 4 and d = 10
      // the message holds 14 and 24.
      move->startMoveIndex = P + d;
      move->endMoveIndex = P + 2 * d;
      move->isJump = true;
      PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(this, move);
    }
  }
  if (win) {
    win->verifwin(playerID);
  } else if (manager) {
    manager->TurnAgain();
  }
  // Last on purpose: if the win check or the turn change throws, the guard still passes the turn
  // on.
  walkEnd.handedOn = true;
}

// Returns the block the pin will reach, before the walk is shown. A pin at home goes to block 1
// whatever target was sent, the same as MovePlayerPin does for the own pin.
int Game::MoveOtherPlayersPin(int pinIndexVal, engine::GameObject* pinObj, int pinColorID, int pinUpdateIndex,
                              bool isJump) {
  if (pinIndexVal == 0) {
    Log::Error("Inside Initial Position");
    QueueRemoteWalk(pinColorID, pinObj, RemoteWalk{0, 1, false, true});
    return 1;
  }
  Log::Error("Inside Game Block Position");
  QueueRemoteWalk(pinColorID, pinObj, RemoteWalk{pinIndexVal, pinUpdateIndex, isJump, false});
  return pinUpdateIndex;
}

namespace {
// One routine name per pin, so IsRoutineRunning can tell whether this pin is still walking while
// the others move freely.
std::string RemoteWalkName(int pinID) { return "RemoteWalks" + std::to_string(pinID); }
}  // namespace

void Game::QueueRemoteWalk(int pinID, engine::GameObject* pinObj, const RemoteWalk& walk) {
  const std::string name = RemoteWalkName(pinID);
  // Decides the rest: an idle pin is placed or gets a new routine, a walking pin just gets the
  // move added to its queue. Placing it directly would be overwritten by the walk in progress.
  const bool walking = IsRoutineRunning(name);
  if (!walking && walk.placeOnly) {
    PlacePin(pinObj, walk.to, false);
    return;
  }
  auto& pending = remoteWalks_[pinID];
  if (!walking) pending.clear();  // left over from walks stopped with the board
  pending.push_back(walk);
  if (!walking) StartRoutine(name, RunRemoteWalks(pinID, engine::Ref<engine::GameObject>(pinObj)));
}

engine::Routine Game::RunRemoteWalks(int pinID, engine::Ref<engine::GameObject> pin) {
  // The queue lives in this component, so it outlives every step of this routine.
  for (;;) {
    auto& pending = remoteWalks_[pinID];
    if (pending.empty()) co_return;
    // Copied and removed before the wait, because new moves may be added to the queue while this
    // one is being walked.
    const RemoteWalk walk = pending.front();
    pending.pop_front();
    if (walk.placeOnly) {
      PlacePin(pin.get(), walk.to, false);
      continue;
    }
    co_await MyDelayJumpMove(walk.from, pin.get(), walk.to, pinID, walk.isJump);
  }
}

engine::Routine Game::MyDelayJumpMove(int current, engine::GameObject* pinObj, int target, int pinID, bool isJump) {
  engine::Ref<engine::GameObject> pin(pinObj);
  Log::Error("------------------------------------ Started Moving Others PIN ------------------------------------");
  Log::Error("Moving Pin : " + std::to_string(pinID) + "\tFrom Index : " + std::to_string(current) +
             "\tTo Index : " + std::to_string(target));
  // Upwards from 10 to 14 the pin steps over 11 to 14. Downwards from 20 to 13 it steps over 20 to
  // 13, and with equal blocks it is placed once where it stands.
  if (target > current) {
    for (int i = current; i < target; ++i) {
      // The same pace as the own walk: 0.1 seconds per block for a jump, 0.15 for a rolled move.
      co_await engine::Seconds(isJump ? 0.1 : 0.15);
      PlacePin(pin.get(), i + 1, false);
    }
  } else {
    Log::Error("Snake Head");
    for (int i = current - 1; i >= target - 1; --i) {
      co_await engine::Seconds(0.1);
      PlacePin(pin.get(), i + 1, false);
    }
  }
}

void Game::EnableHandAnim(int _playerID) {
  PinPlayers* rec = Record(_playerID - 1);
  if (!rec || !rec->pinToMove) return;
  // The quiz calls this after a correct answer: only now is the move of this roll earned.
  if (_playerID == OwnNumber() && questionPending) {
    moveEarned = true;
    questionPending = false;
  }
  if (auto* hand = rec->pinToMove->FindChild("handPointer")) hand->SetActive(true);
}

void Game::EnableHighLighter(int plID) {
  PinPlayers* rec = Record(plID - 1);
  // The highlighter is expected as the pin's first child, so a pin without children is left alone.
  if (!rec || !rec->pinToMove || rec->pinToMove->childCount() == 0) return;
  rec->pinToMove->GetChild(0)->SetActive(true);
}

void Game::DisablePinHighlighter(int plID) {
  PinPlayers* rec = Record(plID - 1);
  if (!rec || !rec->pinToMove) return;
  if (rec->pinToMove->childCount() > 0) rec->pinToMove->GetChild(0)->SetActive(false);
  if (auto* hand = rec->pinToMove->FindChild("handPointer")) hand->SetActive(false);
}

// The own highlight is on during the own turn and off in other turns, while the enlarged pin is
// that of the player named by plID.
void Game::automatiquescale(int plID) {
  Log::Error("Automatic Scalling");
  const int own = OwnNumber();
  if (plID == own)
    EnableHighLighter(own);
  else
    DisablePinHighlighter(own);
  if (PinPlayers* rec = Record(plID - 1))
    if (rec->pinToMove) RectOf(rec->pinToMove.get())->localScale = pinSelectedScale;
}

// ---------------------------------------------------------------- pins set-up

engine::Routine Game::SetPlayerPinsBtnReferences() {
  co_await engine::Seconds(0.5);
  Player* player = manager ? manager->player.get() : nullptr;
  PinPlayers* own = Record(OwnNumber() - 1);
  // The pin may be missing after the wait, for instance when the own number is unknown.
  if (!player || !own || !own->pinToMove) co_return;
  // The listener holds a reference and tests it, so a click after the player object is gone does
  // nothing.
  if (auto* button = own->pinToMove->GetComponent<ui::Button>())
    button->onClick.AddListener(player, [p = engine::Ref<Player>(player)] {
      if (p) p->buttonmov();
    });
  if (auto* details = own->pinToMove->GetComponent<PinButtonDetails>()) {
    details->thisPinBtnColor = own->pinColor;
    // RelocatePins compares this number with the own one. Pins of other players are not numbered
    // here, and that difference sorts them into its first pass.
    details->thisPinPlayerID = OwnNumber();
  }
}

// ---------------------------------------------------------------- end of the game

void Game::VisualizePlayerPositions() {
  ClientManager* cm = ClientManager::Instance.get();
  if (!cm) return;
  const auto& list = cm->winPlayerFinishList.playerData;
  const int own = OwnNumber();
  Player* player = manager ? manager->player.get() : nullptr;
  const std::string name = player ? player->pl_name : "";
  if (!list.empty()) {
    // By player number: typed names need not be unique.
    int i = -1;
    for (int b = 0; b < static_cast<int>(list.size()); ++b)
      if (list[b].playerID == own) {
        i = b;
        break;
      }
    Log::Error("<================= Winner Player ID : " + std::to_string(own) + "\tPlayer Name : " + name +
               "\tWinner Medal Index : " + std::to_string(i) + " =================>");
    // List positions 0 to 2 earn a medal, and the sprite list follows the same order. -1 means the
    // own player is not in the list and shows nothing.
    if (i >= 0 && i < 3) {
      if (winMedalPosObj) {
        if (auto* img = winMedalPosObj->GetComponent<ui::Image>())
          if (i < static_cast<int>(winPosMedalSprite.size())) img->sprite = winPosMedalSprite[i];
        winMedalPosObj->SetActive(true);
      }
    } else if (i >= 3) {
      Log::Error("No Medal For Getting : " + std::to_string(i) + " Position");
    }
  }
  // When the session ends, players who have not finished are over too; Update then sends their
  // data as for the others.
  if (endGameSession) {
    Log::Error("Ending The Game in Visualizer ");
    isMyGameOver = true;
  }
}

// The star sheet covers the time in which the rows are built. The panel opens after the
// leaderboard is filled, and the scroll position is set once the panel is active.
engine::Routine Game::ShowSessionEndPanel() {
  if (starSheetObj) starSheetObj->SetActive(true);
  if (gameWinAudio && gameWinAudio->isActiveAndEnabled()) gameWinAudio->Play();
  co_await engine::Seconds(1);
  if (ChatManager* chat = ChatManager::Instance.get()) chat->HideChatCanvas();
  co_await GenerateLeaderboardUserData();
  if (endSessionUIObj) endSessionUIObj->SetActive(true);
  if (playerLeaderboardGridObj)
    if (auto* scroll = playerLeaderboardGridObj->GetComponentInParent<ui::ScrollRect>(true))
      scroll->SetVerticalNormalizedPosition(1);
  if (starSheetObj) starSheetObj->SetActive(false);
  if (gameQuitBtn) gameQuitBtn->SetActive(true);
  if (shareBtn) shareBtn->SetActive(true);
}

engine::Routine Game::GenerateLeaderboardUserData() {
  Log::Error("Adding User Data in the leaderboard");
  ClientManager* cm = ClientManager::Instance.get();
  if (!cm || !playerLeaderboardGridObj) co_return;
  // A copy, because it is sorted by score below. The shared list has to keep its finishing order,
  // from which the medals and the players panel read the places.
  auto entries = cm->winPlayerFinishList.playerData;
  const bool arabic = engine::Preferences::GetString("SelectedLanguagePrefs") == "ar";
  std::vector<engine::GameObject*> rows;
  // Rows are made blank here and filled after the sort, so the row order on screen does not depend
  // on the finishing order.
  for (std::size_t r = 0; r < entries.size(); ++r) {
    engine::GameObject* row = engine::Instantiate(std::string_view(leaderboardRowTemplate), playerLeaderboardGridObj.get());
    if (!row) continue;
    RectOf(row)->localScale = {1, 1, 1};
    if (arabic)
      if (auto* t = row->FindChild("PlayerNameTxt")) ArabicTranslatorCtrl::AttachIfArabic(t->GetComponent<ui::Text>());
    rows.push_back(row);
  }
  if (auto* grid = playerLeaderboardGridObj->GetComponent<ui::GridLayoutGroup>()) {
    const float n = static_cast<float>(rows.size());
    auto* rt = RectOf(playerLeaderboardGridObj.get());
    // One cell and one gap per row made, so a row that failed to appear takes no space.
    rt->SetOffsetMax({0, n * grid->cellSize.y + n * grid->spacing.y});
    rt->SetOffsetMin({0, 0});
  }
  // Highest score first. The stable sort leaves players with equal scores in the order in which
  // they finished.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PlayerPosData& a, const PlayerPosData& b) { return a.playerScores > b.playerScores; });
  for (std::size_t r = 0; r < rows.size() && r < entries.size(); ++r) {
    if (auto* t = rows[r]->FindChild("PlayerNameTxt"))
      if (auto* text = t->GetComponent<ui::Text>()) text->text = NameBeforeUnderscore(entries[r].playerName.value_or(""));
    if (auto* t = rows[r]->FindChild("PlayerScoreTxt"))
      if (auto* text = t->GetComponent<ui::Text>()) {
        // The fraction is cut off and a negative score is shown as 0: 12.9 gives 12, -3.5 gives 0.
        const int score = static_cast<int>(std::trunc(entries[r].playerScores));
        text->text = std::to_string(std::max(score, 0));
      }
  }
  co_await engine::NextFrame();
}

void Game::SendUserDataToClientManager() {
  Log::Error("Inside SendUserDataToClientManager -> Game");
  QuizMngr* quiz = QuizMngr::Instance.get();
  // Publishes the quiz's record itself. Without a quiz or a record nothing is sent, and Update
  // does not try again.
  if (quiz && quiz->userInGameDetails) PublishBus<MSG_ID::SEND_ADDED_USER_FINAL_DATA>(this, quiz->userInGameDetails);
}

void Game::LeaveCurrentRoomGame() {
  Log::Error("---------------------------------- Leave Game Button Clicked ----------------------------------");
  auto left = std::make_shared<PlayerLeftData>();
  left->plID = OwnNumber();
  if (Player* p = manager ? manager->player.get() : nullptr) {
    left->plName = p->pl_name;
    left->plEmail = p->pl_email;
  }
  // The others are told while the room connection still exists. The actual leaving follows a
  // second later, which gives the message time to go out.
  PublishBus<MSG_ID::CC_SEND_MESSAGE_FOR_LEAVINGGAME>(this, left);
  Invoke("GoBackToRegistration", 1.0f);
}

void Game::GoBackToRegistration() {
  // Shared with the quit button: whichever comes first wins, and the room is not left twice.
  if (!quitOnce) return;
  quitOnce = false;
  StartRoutine(DisconnectAndLoad(false));
}

void Game::QuitApplicationBtnClick() {
  if (!quitOnce) return;
  quitOnce = false;
  StartRoutine(DisconnectAndLoad(true));
}

// Closes voice, then room, then chat, and finally quits or loads the scene. The room is left
// before the scene changes, so the next start does not find the client still in it.
engine::Routine Game::DisconnectAndLoad(bool isQuitting) {
  Log::Error("---------------------------------- Trying to leave the room ----------------------------------");
  VoiceChatManager::UninitializeVoiceClient();
  VoiceLanNetworkManager::DestroyVoiceInstance();
  auto& client = realtime::Client::Default();
  if (client.inRoom()) client.leaveRoom(true);
  if (client.inLobby()) client.leaveLobby();
  // A stalled leave must not keep the player on the board for good.
  const double giveUpAt = engine::Time::unscaledTimeAsDouble() + leaveRoomTimeout;
  while (client.inRoom()) {
    if (engine::Time::unscaledTimeAsDouble() >= giveUpAt) {
      Log::Error("Room still not left after " + std::to_string(static_cast<int>(leaveRoomTimeout)) +
                 " s, going on");
      break;
    }
    co_await engine::NextFrame();
  }
  if (ChatManager* chat = ChatManager::Instance.get()) chat->DisconnectChat();
  if (isQuitting) {
    Log::Error("---------------------------------- Quiting Application ----------------------------------");
    engine::Quit();
  } else {
    Log::Error("---------------------------------- Loading Registration Scene ----------------------------------");
    // Loads the active scene again by its build index, which gives a fresh board.
    engine::SceneManager::LoadSceneAsync(engine::SceneManager::GetActiveScene().buildIndex);
  }
}

// Holds both flags for 3 seconds. In that time the presence check stands still and Update runs the
// end-of-game steps; then ResetGameSession clears them.
void Game::EndGameSession() {
  Log::Error("Ending Game session!!!");
  isMyGameOver = true;
  sessionTimeOut = true;
  Invoke("ResetGameSession", 3.0f);
}

void Game::ResetGameSession() {
  Log::Error("Reseting Game session!!!");
  isMyGameOver = false;
  sessionTimeOut = false;
}

std::string Game::FormatPlayTime(long long totalSeconds) {
  // 125 seconds give "02:05" and a negative time gives "00:00". Minutes are not turned into hours,
  // so 3725 seconds give "62:05".
  if (totalSeconds < 0) totalSeconds = 0;
  const long long minutes = totalSeconds / 60, seconds = totalSeconds % 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, seconds);
  return buf;
}

}  // namespace zorvik
