/*
 * Detects a pin standing on another one and walks a captured pin back to its start point.
 * VerifyKill compares board positions and only publishes a bus message for each match; it moves
 * nothing itself. The pin moves when a receive message reaches KillOwnPin, which checks the data,
 * starts the timed walk and resets the record. All of this depends on gameRef, which Update keeps
 * looking up until the canvas yields a Game.
 */
#include "game/board/Kill.h"

#include <cmath>

#include "core/Bus.h"
#include "engine/Log.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#include "ui/RectTransform.h"

namespace zorvik {

using engine::Log;

void Kill::Start() {
  SubscribeBus(this, BusHandlers().OnMessage(MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED,
                                             [this](const RXMsg& msg) { KillOwnPin(msg); }));
}

void Kill::Update() {
  if (!gameRef) {
    if (auto* canvas = engine::GameObject::Find("MyKestoCanvas")) gameRef = canvas->GetComponent<Game>();
    if (!gameRef) return;
  }
  bool missing = false;
  // One empty entry is enough to have all of them looked up again from the board. The flag is
  // cleared before the lookup, so the search is not repeated each frame.
  for (const auto& p : playerInitialPosition)
    if (!p) missing = true;
  if (!missing || !canUpdateInitial) return;
  canUpdateInitial = false;
  engine::GameObject* canvas = gameRef->gameObject();
  for (int i = 0; i < static_cast<int>(playerInitialPosition.size()); ++i)
    playerInitialPosition[i] = canvas->FindChild("Board_Holder/BoardImg/initPos_" + std::to_string(i + 1));
}

engine::GameObject* Kill::StartPoint(int i) const {
  if (playerInitialPosition.empty() || !playerInitialPosition[0]) return nullptr;
  engine::GameObject* holder = playerInitialPosition[0].get();
  return (i >= 0 && i < holder->childCount()) ? holder->GetChild(i) : nullptr;
}

void Kill::KillOwnPin(const RXMsg& msg) {
  Log::Error("Inside Kill Own Pin");
  auto data = BusData<MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED>(msg);
  if (!data || !gameRef) return;
  Log::Error("Killing Pins");
  const std::string name = data->killedPinName.value_or("");
  // The record comes from another device: refuse what does not name a pin of this board.
  const int k = (name.size() >= 2 && name[1] >= '0' && name[1] <= '9') ? name[1] - '0' : -1;
  // The second character of the pin name is the zero-based record index, so a '2' there selects
  // record 2. A short name or a non-digit gives -1, for which Record returns null.
  PinPlayers* rec = gameRef->Record(k);
  if (!rec || data->pinKilledIndex < 0 || data->pinKilledIndex > gameRef->BlockCount()) {
    Log::Error("Send-home data out of range, ignored : " + name + "\tIndex : " +
               std::to_string(data->pinKilledIndex));
    return;
  }
  Log::Error("Green Color Got Killed " + name);
  // The walk gets the old index by value, so the record can drop to 0 at once while the pin is
  // still travelling.
  KillPinMove(data->pinKilledIndex, rec->pinToMove.get(), 0, StartPoint(k));
  rec->pinIndex = 0;
  if (data->playerIDToKill == gameRef->OwnNumber()) gameRef->firstTurnTime = true;
}

void Kill::KillPinMove(int x, engine::GameObject* y, int, engine::GameObject* init) {
  if (audioKill && audioKill->isActiveAndEnabled()) audioKill->Play();
  StartRoutine(DelayJumpMove(x, y, init));
}

engine::Routine Kill::DelayJumpMove(int x, engine::GameObject* pinObj, engine::GameObject* startObj) {
  // The walk spans many frames, so the objects are held as Refs and the pin is checked again after
  // each wait.
  engine::Ref<engine::GameObject> pin(pinObj), start(startObj);
  // With x = 3 the pin visits blocks 3, 2 and 1, then snaps to the start point. With x = 0 the
  // loop never runs and the pin stays put.
  for (int i = x - 1; i >= 0; --i) {
    co_await engine::Seconds(0.05);
    if (!gameRef || !pin) co_return;
    gameRef->PlacePin(pin.get(), i + 1, false);
    if (i == 0 && start) ui::RectTransform::Of(pin.get())->SetPosition(ui::RectTransform::Of(start.get())->position());
  }
}

void Kill::VerifyKill(engine::GameObject* current, int index) {
  Log::Error("******************** Verifying For Kill ********************");
  if (!gameRef || !current) return;
  const auto here = ui::RectTransform::Of(current)->position();
  for (int i = 0; i < static_cast<int>(gameRef->pinPlayerData.size()); ++i) {
    PinPlayers& rec = gameRef->pinPlayerData[i];
    if (!rec.pinToMove) continue;
    const auto there = ui::RectTransform::Of(rec.pinToMove.get())->position();
    const float dist = std::hypot(here.x - there.x, here.y - there.y);
    bool safe = false;
    for (int s : saveplace)
      if (s == rec.pinIndex) safe = true;
    // A match needs less than one unit of distance, an index from 1 to 3, and a record whose block
    // is not listed in saveplace.
    if (dist < 1 && index >= 1 && index <= 3 && !safe)
      SendMessageToKillOtherPlayer(rec.pinIndex, rec.pinToMove.get(), 0, StartPoint(i), i + 1);
  }
}

void Kill::SendMessageToKillOtherPlayer(int x, engine::GameObject* y, int plWayPointIndex, engine::GameObject* init,
                                        int playerKilledID) {
  Log::Error("Sending Kill Message");
  auto data = std::make_shared<KillPinData>();
  data->playerIDToKill = playerKilledID;
  data->pinKilledIndex = x;
  // KillOwnPin finds the record through this name, so an empty one is refused there.
  data->killedPinName = y ? y->name() : "";
  data->killedPinWayPointIndex = plWayPointIndex;
  data->killedPinInitPosHolderName = init ? init->name() : "";
  PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_KILL>(this, data);
}

}  // namespace zorvik
