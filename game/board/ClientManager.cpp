/*
 * Builds the board for a room's players, keeps the player records in step with who is still
 * present and applies the texts other devices send. Set-up is a chain of routines: the player
 * count is stored, the canvas goes live, empty records are added, pins are made for them, and the
 * pins are then moved under the board holder. Records, colours and room names share one index:
 * player number n sits at n - 1 in each list. Received JSON is parsed and checked before it
 * reaches the Game component, which owns the records and does the drawing. A repeating check
 * removes the pins of players who left the room.
 */
#include "game/board/ClientManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <random>

#include "core/Bus.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "game/board/BoardPieces.h"
#include "game/board/Game.h"
#include "game/board/Kill.h"
#include "game/board/Manager.h"
#include "game/board/PinColors.h"
#include "game/board/Player.h"
#include "game/board/Win.h"
#include "json/Json.h"
#include "net/realtime/Client.h"
#include "ui/Layout.h"
#include "ui/ScrollRect.h"

namespace zorvik {

using engine::Log;

// Held by the first instance to wake. A later instance leaves it alone, and its OnDestroy does not
// clear a pointer that names another object.
engine::Ref<ClientManager> ClientManager::Instance;

namespace {
ui::RectTransform* RectOf(engine::GameObject* go) { return ui::RectTransform::Of(go); }

// The game's own link wins, the manager's is the fallback. Null when neither is set, so callers
// test the result before they use it.
Win* BoardWin(Game* game) {
  if (!game) return nullptr;
  if (game->win) return game->win.get();
  return game->manager ? game->manager->win.get() : nullptr;
}
}  // namespace

text::Color RandomPinColor() { return DrawPinColors(1).front(); }

void ClientManager::Awake() {
  if (!Instance) Instance = this;
  // The name must equal the text Start passes to InvokeRepeating, which finds the method by it.
  RegisterMethod("CheckActivePlayerCount", [this] { CheckActivePlayerCount(); });
  RegisterRoomCalls();
}

void ClientManager::Start() {
  SubscribeRoomBus();
  // First check after 1 second, then one every 2 seconds, so a departure shows on the board with a
  // short delay.
  InvokeRepeating("CheckActivePlayerCount", 1.0f, 2.0f);
}

void ClientManager::OnDestroy() {
  if (Instance.get() == this) Instance.reset();
}

// Two passes over the list, the full nickname first. With {"Ann_1", "Ann_2"} and the own nickname
// "Ann_2" the result is 2, while the typed name "Ann" alone would stop at the first entry and give
// 1.
int ClientManager::FindOwnNumber(const std::vector<std::string>& roomList, const std::string& ownNickName,
                                 const std::string& typedName) {
  if (!ownNickName.empty())
    for (int i = 0; i < static_cast<int>(roomList.size()); ++i)
      if (roomList[i] == ownNickName) return i + 1;
  // Empty entries are skipped, otherwise an empty typed name would match an unfilled place in the
  // list.
  for (int i = 0; i < static_cast<int>(roomList.size()); ++i)
    if (!roomList[i].empty() && NameBeforeUnderscore(roomList[i]) == typedName) return i + 1;
  return 0;
}

// ---------------------------------------------------------------- set-up

void ClientManager::SetupBoardGameData(const std::any& num) {
  // The pointer form of any_cast yields null for another type instead of throwing, so a wrong
  // payload ends here.
  const int* count = std::any_cast<int>(&num);
  if (!count) return;
  if (setUp_) {
    Log::Error("Board game already set up, second set-up ignored");
    return;
  }
  // Set before the routine starts: the set-up spends time waiting, and a second call in that time
  // would append a second set of records.
  setUp_ = true;
  // The count is kept as text for the label, and EnableBoardGameUI turns it back into a number.
  lp = {"VSPer", std::to_string(*count)};
  if (modeText) modeText->text = lp[0];
  if (playerCountText) playerCountText->text = lp[1];
  StartRoutine(EnableBoardGameUI());
}

engine::Routine ClientManager::EnableBoardGameUI() {
  if (boardGameHolder) boardGameHolder->SetActive(true);
  if (boardGameCanvas) boardGameCanvas->SetActive(true);
  // Fallback for an unlinked game: every later step reaches the records through gameScriptRef, and
  // CreatePlayersData adds none without it.
  if (!gameScriptRef && boardGameCanvas) gameScriptRef = boardGameCanvas->GetComponent<Game>();
  co_await engine::Seconds(0.5);
  co_await CreatePlayersData(lp.size() > 1 ? std::stoi(lp[1]) : 0);
  // The other devices start their pins half a second after the master would. A colour list that
  // arrives earlier is read by InstantiatePins, one that arrives later is applied by
  // ReceivePlayerPinsColorList.
  if (!realtime::Client::Default().isMasterClient()) co_await engine::Seconds(0.5);
  InstantiatePins();
}

engine::Routine ClientManager::CreatePlayersData(int totalPlayers) {
  Log::Error("Declaring Empty Players");
  Game* game = gameScriptRef.get();
  Win* win = BoardWin(game);
  // The record, the child flag and the win flag of a player are added together, so one index names
  // the same player in the three lists.
  for (int i = 0; i < totalPlayers && game; ++i) {
    game->pinPlayerData.emplace_back();
    game->pinAddedUnderChildList.push_back(false);
    if (win) win->winVerifierList.push_back(false);
  }
  Log::Error("Empty Players Added!!!");
  // Just the master draws colours, the others receive its list; separate draws would give a player
  // different colours on different screens. The draw comes after the loop because its size is the
  // number of records.
  if (realtime::Client::Default().isMasterClient()) GenerateColorHexaCode();
  co_await engine::NextFrame();
}

void ClientManager::GenerateColorHexaCode() {
  if (!gameScriptRef) return;
  // Appends to the list instead of replacing it, so colours already present would keep the first
  // places and shift the new ones back.
  for (const auto& c : DrawPinColors(static_cast<int>(gameScriptRef->pinPlayerData.size()))) pinColorCodeList.push_back(c);
}

// Player 2 gets the object "Pins_Player2" whose first child is named "B1": letter (2 - 1) % 4 of
// "RBYG", then the record index. RelocatePins reads the second character of that name to find the
// start point. Returns null when the template gives no object.
engine::GameObject* ClientManager::MakePinObject(int number) {
  engine::GameObject* obj = engine::Instantiate(std::string_view(pinTemplate), boardGameCanvas.get());
  if (!obj) return nullptr;
  obj->SetName("Pins_Player" + std::to_string(number));
  RectOf(obj)->SetLocalPosition({0, 0, 0});
  // The pin's name: a colour letter and the record index (the send-home record reads the digit).
  if (obj->childCount() > 0) obj->GetChild(0)->SetName(std::string(1, "RBYG"[(number - 1) % 4]) + std::to_string(number - 1));
  return obj;
}

void ClientManager::InstantiatePins() {
  Game* game = gameScriptRef.get();
  if (!game || !boardGameCanvas) return;
  Log::Error("Kesto Canvas Name : " + boardGameCanvas->name());
  const int own = game->OwnNumber();
  const std::string ownNick = realtime::Client::Default().localPlayer().nickName();
  // An unknown own number is 0, which asks for record -1 and gets null. The other players' pins
  // are still made below.
  if (PinPlayers* rec = game->Record(own - 1)) {
    engine::GameObject* obj = MakePinObject(own);
    playerPinsObj = obj;
    rec->pinIndex = 0;
    // The record points to the first child, the part that walks. The outer object is the carrier
    // that RelocatePins puts under the holder.
    rec->pinToMove = obj && obj->childCount() > 0 ? obj->GetChild(0) : nullptr;
    if (own - 1 < static_cast<int>(pinColorCodeList.size())) {
      rec->pinColor = pinColorCodeList[own - 1];
      if (game->diceHolderInnerCircleObj)
        if (auto* img = game->diceHolderInnerCircleObj->GetComponent<ui::Image>()) img->color = rec->pinColor;
    }
    if (own - 1 < static_cast<int>(InGamePlayersList.size())) rec->playerName = InGamePlayersList[own - 1];
  } else {
    Log::Error("Own player number unknown, no own pin made");
  }
  for (int r = 0; r < static_cast<int>(InGamePlayersList.size()); ++r) {
    const std::string& entry = InGamePlayersList[r];
    // The own entry is left out by nickname and by place, since its pin was made above; either
    // test alone could miss it when the number was found through the typed name.
    if (entry.empty() || entry == ownNick || r == own - 1) continue;
    PinPlayers* rec = game->Record(r);
    if (!rec) continue;
    engine::GameObject* obj = MakePinObject(r + 1);
    if (r < static_cast<int>(pinColorCodeList.size())) rec->pinColor = pinColorCodeList[r];
    rec->pinToMove = obj && obj->childCount() > 0 ? obj->GetChild(0) : nullptr;
    rec->playerName = entry;
  }
  // Started before RelocatePins, which has the same 0.5 second wait: this routine writes the own
  // number on the own pin, and RelocatePins tells the own pin from the others by that number.
  game->StartRoutine(game->SetPlayerPinsBtnReferences());
  game->AssignPinsData();
  // Follows the record set-up, so the master has its own pins ready when the colours go out.
  if (realtime::Client::Default().isMasterClient()) SendPinColorData();
  // The master's list is already here; its own copy of the broadcast would colour the same way.
  game->AssignPinColors();
  StartRoutine(RelocatePins());
}

void ClientManager::SendPinColorData() {
  ColorData data;
  data.colorDataListHolder = pinColorCodeList;
  PublishBus<MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST>(this, json::Write(data));
}

// Works in two passes over the tagged pins: first those of the other players, then the own pin,
// which therefore joins the holder after them.
engine::Routine ClientManager::RelocatePins() {
  co_await engine::Seconds(0.5);
  Game* game = gameScriptRef.get();
  if (!boardGameCanvas || !game) co_return;
  engine::GameObject* holder = boardGameCanvas->FindChild("Board_Holder");
  if (!holder) co_return;
  const int own = game->OwnNumber();
  // The list is rebuilt from the tag search, so pins from an earlier run do not stay in it.
  listOfPins.clear();
  for (auto* go : engine::GameObject::FindGameObjectsWithTag("PlayerPin")) listOfPins.emplace_back(go);
  auto flag = [game](std::size_t i) {
    if (i < game->pinAddedUnderChildList.size()) game->pinAddedUnderChildList[i] = true;
  };
  Kill* kill = game->kill.get();
  for (std::size_t i = 0; i < listOfPins.size(); ++i) {
    engine::GameObject* obj = listOfPins[i].get();
    auto* details = obj ? obj->GetComponentInChildren<PinButtonDetails>(true) : nullptr;
    if (!details || details->thisPinPlayerID == own) continue;
    Log::Error("Not my Pin so relocate it First");
    obj->SetParent(holder, true);
    RectOf(obj)->localScale = {1, 1, 1};
    flag(i);
    // At home a pin waits on its own start point.
    if (kill && obj->childCount() > 0) {
      const std::string& name = obj->GetChild(0)->name();
      // The record index is the digit after the colour letter, "Y2" gives 2. A shorter name or
      // another character gives -1.
      const int k = name.size() >= 2 && name[1] >= '0' && name[1] <= '9' ? name[1] - '0' : -1;
      if (engine::GameObject* start = kill->StartPoint(k))
        RectOf(obj->GetChild(0))->SetPosition(RectOf(start)->position());
    }
  }
  for (std::size_t i = 0; i < listOfPins.size(); ++i) {
    engine::GameObject* obj = listOfPins[i].get();
    auto* details = obj ? obj->GetComponentInChildren<PinButtonDetails>(true) : nullptr;
    if (!details || details->thisPinPlayerID != own) continue;
    Log::Error("****************** Pin Index : " + std::to_string(i) + " ****************** " + obj->name());
    RectOf(obj)->SetLocalPosition({0, 0, 0});
    RectOf(obj)->localScale = {1, 1, 1};
    obj->SetParent(holder, true);
    if (obj->childCount() > 0 && myPinSpawnPosObj)
      RectOf(obj->GetChild(0))->SetPosition(RectOf(myPinSpawnPosObj.get())->position());
    // The own pin is marked like the others, and the search ends since one device has one own pin.
    flag(i);
    break;
  }
}

// ---------------------------------------------------------------- presence

void ClientManager::CheckActivePlayerCount() {
  try {
    Game* game = gameScriptRef.get();
    if (!game || game->sessionTimeOut || !game->isGamePlayStarted) return;
    auto& client = realtime::Client::Default();
    // Outside a room there is nobody to compare with (the lobby ends the game then).
    if (!client.inRoom()) return;
    const auto& players = client.playerList();
    // Equal counts are taken as no change, which keeps the regular check cheap. The names are
    // compared once the counts differ.
    if (activePlayerList.size() == players.size()) return;
    // Departed players are collected as copies first. Erasing inside the loop would break its
    // iteration, and RemoveGameLeftPlayerData gets a pointer that must outlive the erase.
    std::vector<ActivePlayerData> gone;
    for (const auto& a : activePlayerList) {
      const std::string nick = a.activePlName.value_or("");
      if (std::none_of(players.begin(), players.end(), [&](const realtime::Player& p) { return p.nickName == nick; })) {
        Log::Error("Couldn't Find Player : " + nick + "\tID : " + std::to_string(a.activePlID));
        gone.push_back(a);
      }
    }
    for (const auto& g : gone) {
      std::erase(activePlayerList, g);
      RemoveGameLeftPlayerData(&g);
    }
    // The last player left in the room has nobody to play against, so the own game is ended unless
    // it is over already.
    if (players.size() == 1 && !game->isMyGameOver)
      if (Win* win = BoardWin(game)) win->CallMyGameEnded(false);
    // Comes after the removals, so the departed players' records already carry didLeftGame when
    // the manager looks at whose turn it is.
    if (game->manager) game->manager->CheckPlayerDisconnectedTurn();
  } catch (const std::exception& e) {
    Log::Error(std::string("Something went wrong in CheckActivePlayerCount: ") + e.what());
  }
}

// Marks the record and removes the pin but keeps the record in its list. Erasing it would shift
// the indexes of the players behind it, and their numbers would no longer fit.
void ClientManager::RemoveGameLeftPlayerData(const ActivePlayerData* left) {
  try {
    if (!left || left->activePlID > 4) return;
    Log::Error("Left Player Data Received -> Name : " + left->activePlName.value_or("") + "\t ID : " +
               std::to_string(left->activePlID));
    Game* game = gameScriptRef.get();
    PinPlayers* rec = game ? game->Record(left->activePlID - 1) : nullptr;
    if (!rec) {
      Log::Error("!!! LeftActivePlayerID is out of range !!!");
      return;
    }
    rec->didLeftGame = true;
    // The reference is cleared along with the object, and that is what later code tests: moves for
    // this player are refused and highlight calls return early.
    engine::Destroy(rec->pinToMove.get());
    rec->pinToMove.reset();
  } catch (const std::exception& e) {
    Log::Error(std::string("Something went wrong in RemoveGameLeftPlayerData: ") + e.what());
  }
}

// ---------------------------------------------------------------- players panel

void ClientManager::ShowAllPlayersList(bool show) {
  if (allPlayerListPanel) allPlayerListPanel->SetActive(show);
  engine::GameObject* grid = allPlayerListGridObj.get();
  Game* game = gameScriptRef.get();
  if (!grid || !game) return;
  // Rows are found by name and not by child index, because the sorting below changes the child
  // order. Rows already destroyed are passed over.
  auto rowNamed = [grid](const std::string& name) -> engine::GameObject* {
    for (auto* c : grid->children())
      if (c->IsAlive() && c->name() == name) return c;
    return nullptr;
  };
  if (!show) {
    // Runs upwards through the player indexes and moves just the rows that had been placed, so the
    // next showing starts from player order.
    for (int a = 0; a < grid->childCount(); ++a)
      if (auto* row = rowNamed(spawnedName + "_" + std::to_string(a)))
        if (auto* d = row->GetComponent<PlayerListDetails>(); d && d->positionTook != 0) row->SetSiblingIndex(a);
    return;
  }
  const int records = static_cast<int>(game->pinPlayerData.size());
  if (!isPlayerDataAddedInList) {
    isPlayerDataAddedInList = true;
    for (int j = 0; j < records; ++j) {
      engine::GameObject* row = engine::Instantiate(std::string_view(playerListRowTemplate), grid);
      if (!row) continue;
      row->SetName(row->name() + "_" + std::to_string(j));
      RectOf(row)->localScale = {1, 1, 1};
    }
    if (auto* layout = grid->GetComponent<ui::GridLayoutGroup>()) {
      const float n = static_cast<float>(records);
      // Makes room for one cell and one gap per record: 4 records with a cell height of 100 and a
      // spacing of 10 give 4 * 100 + 4 * 10 = 440.
      RectOf(grid)->SetOffsetMax({0, n * layout->cellSize.y + n * layout->spacing.y});
      RectOf(grid)->SetOffsetMin({0, 0});
    }
    if (auto* scroll = grid->GetComponentInParent<ui::ScrollRect>(true)) scroll->SetVerticalNormalizedPosition(1);
  }
  if (grid->childCount() == 0) return;
  // The common part of the row names, so "Row_2" gives "Row". The lookup below therefore needs a
  // template name without an underscore of its own, otherwise no row is found.
  spawnedName = NameBeforeUnderscore(grid->GetChild(0)->name());
  std::vector<engine::GameObject*> placed;
  for (int i = 0; i < records; ++i) {
    engine::GameObject* row = rowNamed(spawnedName + "_" + std::to_string(i));
    auto* details = row ? row->GetComponent<PlayerListDetails>() : nullptr;
    if (!details) continue;
    const PinPlayers& rec = game->pinPlayerData[i];
    PlayerListDetails fill;
    fill.playerID = i + 1;
    fill.playerName = rec.playerName;
    fill.playerPinColor = rec.pinColor;
    fill.playerPinIndex = rec.pinIndex;
    // Matched by player number: typed names need not be unique.
    const auto& list = winPlayerFinishList.playerData;
    for (int b = 0; b < static_cast<int>(list.size()); ++b)
      if (list[b].playerID == i + 1) {
        // The finishing list is in order of arrival, so the place is the list position plus one. 0
        // stays for players who have not finished.
        fill.positionTook = b + 1;
        // Places 1 to 3 equal the enum values Gold, Silver and Bronze, which makes the cast valid;
        // from place 4 on there is no medal.
        if (b < 3) {
          fill.medalPosition = static_cast<PlayerListDetails::PositionList>(b + 1);
          fill.hasMedal = true;
        }
        break;
      }
    details->FillData(fill);
    if (fill.positionTook != 0) placed.push_back(row);
  }
  // Lowest place first, since SetSiblingIndex shifts the rows behind it: filling index 0, then 1,
  // then 2 leaves rows already placed where they are. FillData has put positionTook on the rows by
  // now.
  std::sort(placed.begin(), placed.end(), [](engine::GameObject* a, engine::GameObject* b) {
    return a->GetComponent<PlayerListDetails>()->positionTook < b->GetComponent<PlayerListDetails>()->positionTook;
  });
  for (auto* row : placed) row->SetSiblingIndex(row->GetComponent<PlayerListDetails>()->positionTook - 1);
}

// ---------------------------------------------------------------- calls from the other devices

void ClientManager::ReceivePlayerMovedRequest(const std::string& moveJson) {
  if (moveJson.empty()) return;
  std::string error;
  auto move = FromWire<MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES>(moveJson, &error);
  if (!move) {
    Log::Error("Unreadable player move ignored : " + error);
    return;
  }
  Log::Error("Received player move update now sending to update the position of the PIN" + moveJson);
  Game* game = gameScriptRef.get();
  if (!game) return;
  PinPlayers* rec = game->Record(move->playerID - 1);
  // The own player's moves are refused because this device has already walked that pin. A target
  // off the board and a player whose pin was removed are refused too.
  if (!rec || move->playerID == game->OwnNumber() || move->startMoveIndex < 1 ||
      move->startMoveIndex > game->BlockCount() || !rec->pinToMove) {
    Log::Error("Player move out of range ignored : " + moveJson);
    return;
  }
  // The block to reach travels in startMoveIndex. The record takes the final block at once while
  // the pin may still be walking, so a following move starts from the right block.
  rec->pinIndex = game->MoveOtherPlayersPin(rec->pinIndex, rec->pinToMove.get(), move->playerID - 1,
                                            move->startMoveIndex, move->isJump);
}

void ClientManager::ReceivePlayerPinsColorList(const std::string& colorJson) {
  if (colorJson.empty()) return;
  std::string error;
  auto data = json::TryRead<ColorData>(colorJson, &error);
  if (!data) {
    Log::Error("Unreadable pin colour list ignored : " + error);
    return;
  }
  // Stored even when the game is not linked yet; InstantiatePins reads the list later.
  pinColorCodeList = data->colorDataListHolder;
  if (gameScriptRef) gameScriptRef->AssignPinColors();
}

void ClientManager::ReceiveFinishPlayerPositionList(const std::string& finishJson) {
  if (finishJson.empty()) return;
  std::string error;
  auto data = json::TryRead<FinishPlayerData>(finishJson, &error);
  if (!data) {
    Log::Error("Unreadable finish list ignored : " + error);
    return;
  }
  // The received list replaces the local one whole, so places follow the sender's order.
  winPlayerFinishList = *data;
  Game* game = gameScriptRef.get();
  if (!game) return;
  // Must be set before VisualizePlayerPositions, which reads it to end the own game.
  game->endGameSession = data->IsGameSessionEnded;
  if (Win* win = BoardWin(game))
    for (const auto& e : data->playerData)
      if (e.playerID >= 1 && e.playerID <= static_cast<int>(win->winVerifierList.size()))
        win->winVerifierList[e.playerID - 1] = true;
  Log::Error("Sending Player Finish Position List Data to -> GameScript so it can Visualize the Position");
  game->VisualizePlayerPositions();
}

void ClientManager::ReceiveLastPlayerFinishRequest() {
  Log::Error("Receiving Request for the last player to send its finish data");
  Game* game = gameScriptRef.get();
  // A device whose game is over does not finish a second time.
  if (!game || game->isMyGameOver) return;
  if (Win* win = BoardWin(game)) win->FinishLastPlayerGame();
}

void ClientManager::ReceiveKillPlayerData(const std::string& killJson) {
  if (killJson.empty()) return;
  Log::Error("Received Player Kill Data : " + killJson);
  auto data = FromWire<MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED>(killJson);
  if (!data) return;
  // Hands the parsed record to this device's own bus, where the board's kill handling can take it.
  // Unreadable data was dropped just above.
  PublishBus<MSG_ID::CC_RECEIVE_MESSAGE_TO_GET_KILLED>(this, std::move(*data));
}

}  // namespace zorvik
