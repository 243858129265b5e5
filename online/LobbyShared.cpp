/*
 * Free functions that a lobby calls to run the registration form, the room and player lists, chat
 * and voice, and the start and end of a board game. Flags and lists belong to the caller, while
 * the managers are looked up at call time and tested before use. Typed form data is checked, saved
 * as JSON and sent out as a player record on the bus. On entering a room, ResetVoiceLogin has to
 * come before ConnectVoiceForPlayer, because a state still at logged in makes the connect return
 * at once. LeaveThenReloadOrQuit takes voice, room, lobby and chat down in a fixed order.
 */
#include "online/LobbyShared.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "core/Bus.h"
#include "core/User.h"
#include "chat/ChatManager.h"
#include "chat/VoiceChatManager.h"
#include "chat/VoiceLanNetworkManager.h"
#include "content/GDRPScreenCtrl.h"
#include "content/UpdateAPIManager.h"
#include "core/UserRegistrationData.h"
#include "device/Device.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "net/voice/VoiceServiceManager.h"
#include "online/SpecialClass.h"
#include "ui/Button.h"
#include "ui/ScrollRect.h"
#include "ui/Toggle.h"

namespace zorvik {

using engine::Log;
using engine::Preferences;

// The note speaks only for the e-mail: with a valid address and an empty name it is hidden, yet
// the result is still false.
bool FormIsComplete(const std::string& name, const std::string& email, const std::string& division,
                    ui::Text* invalidTxt) {
  if (email.empty()) return false;
  engine::GameObject* note = invalidTxt ? invalidTxt->gameObject() : nullptr;
  if (!MatchEmailPattern(email)) {
    // Testing activeSelf first means SetActive runs only on a change, so the check can be repeated
    // cheaply while the player types.
    if (note && !note->activeSelf()) note->SetActive(true);
    return false;
  }
  if (note && note->activeSelf()) note->SetActive(false);
  return !name.empty() && !division.empty();
}

namespace {
// The holder's own toggle wins over one below it; null when there is no holder or no toggle.
ui::Toggle* ConsentToggle(engine::GameObject* holder) {
  if (!holder) return nullptr;
  if (auto* t = holder->GetComponent<ui::Toggle>()) return t;
  return holder->GetComponentInChildren<ui::Toggle>(true);
}
}  // namespace

bool ConsentIsTicked(engine::GameObject* gdprHolder) {
  // An existing terms screen decides alone: if its switch is off the answer is false, even when
  // the row's toggle is on.
  if (GDRPScreenCtrl* terms = GDRPScreenCtrl::Instance.get()) return terms->isGDRPSelected;
  ui::Toggle* t = ConsentToggle(gdprHolder);
  return t && t->isOn();
}

bool FillFormFromSaved(ui::InputField* name, ui::InputField* email, ui::InputField* division,
                       engine::GameObject* gdprHolder) {
  const std::string saved = Preferences::GetString("SavedRegFillData");
  std::string error;
  auto data = json::TryRead<UserRegistrationData>(saved, &error);
  // Parsing comes before any field is touched, so an unreadable form leaves what the player has
  // already typed.
  if (!data) {
    Log::Error("Saved registration form unreadable: " + error);
    return false;
  }
  // A value absent from the saved form clears its field instead of leaving the old text beside
  // restored values.
  if (name) name->SetText(data->userName.value_or(""));
  if (email) email->SetText(data->userEmail.value_or(""));
  if (division) division->SetText(data->userDivision.value_or(""));
  if (ui::Toggle* t = ConsentToggle(gdprHolder)) t->SetIsOn(true);
  return true;
}

void WriteSavedRegForm(const std::string& name, const std::string& email, const std::string& division) {
  UserRegistrationData saved;
  saved.userName = name;
  saved.userEmail = email;
  // This form has no age field, so the age is stored as absent, not as a number.
  saved.userAge = std::nullopt;
  saved.userDivision = division;
  Preferences::SetString("SavedRegFillData", json::Write(saved));
  // Written only while it is 0, so any other value already stored there survives later saves.
  if (Preferences::GetInt("isInitialData", 0) == 0) Preferences::SetInt("isInitialData", 1);
  Preferences::Save();
}

void PublishNewPlayerRecord(engine::Component* sender, const std::string& name, const std::string& nickName,
                            const std::string& email, const std::string& division) {
  auto user = std::make_shared<User>();
  user->username = name;
  user->userInternalName = nickName;
  user->userEmail = email;
  user->userAge = 0;
  user->division = division;
  // The quiz gets the record before the message goes out, so a handler of the message already
  // finds it there. The category list is set up after the assignment for the same reason.
  if (QuizMngr* quiz = QuizMngr::Instance.get()) {
    quiz->userInGameDetails = user;
    quiz->SetCatgrySavingDataList();
  }
  PublishBus<MSG_ID::CC_ADD_NEW_USER>(sender, user);
}

// Updates are merged into the cache one by one, so a name listed twice in one update ends with its
// later info. With A and B cached, an update that removes A and adds C returns B, C.
std::vector<realtime::RoomInfo> RoomListCache::Apply(const std::vector<realtime::RoomInfo>& update) {
  for (const auto& info : update) {
    const bool known = rooms.count(info.name) > 0;
    // Removal is tested before insertion, so a hidden room that was never cached is passed over
    // and does not enter the list.
    if (!info.isVisible || info.removedFromList) {
      if (known) {
        Log::Error("------------- 11Removing Room -------------" + info.name);
        rooms.erase(info.name);
        // Both containers must hold the same names: a name left in order would make the
        // rooms[name] lookup below create an empty room.
        std::erase(order, info.name);
      }
      continue;
    }
    // A known room keeps its place when its info changes; one that was removed and is listed again
    // goes to the end. The map alone would sort by name.
    if (!known) order.push_back(info.name);
    rooms[info.name] = info;
  }
  std::vector<realtime::RoomInfo> all;
  all.reserve(order.size());
  for (const auto& name : order) all.push_back(rooms[name]);
  return all;
}

void SyncPlayerNameRows(ui::GridLayoutGroup* grid, const std::string& rowTemplate,
                        const std::vector<realtime::Player>& players,
                        const std::function<void(engine::GameObject*)>& onNewRow) {
  if (!grid) return;
  engine::GameObject* go = grid->gameObject();
  const int want = static_cast<int>(players.size());
  // The count is kept in this list of live rows, not read back from the children, so rows already
  // destroyed are not counted as usable.
  std::vector<engine::GameObject*> rows;
  for (auto* child : go->children())
    if (child->IsAlive()) rows.push_back(child);
  while (static_cast<int>(rows.size()) < want) {
    engine::GameObject* row = engine::Instantiate(std::string_view(rowTemplate), go);
    // A template that cannot be instantiated ends the loop, which would otherwise never reach the
    // wanted count. The rest then works with fewer rows than players.
    if (!row) break;
    ui::RectTransform::Of(row)->localScale = {1, 1, 1};
    rows.push_back(row);
    if (onNewRow) onNewRow(row);
  }
  while (static_cast<int>(rows.size()) > want) {
    engine::Destroy(rows.back());
    rows.pop_back();
  }
  // Height follows the rows that exist, not the players. Four rows with a cell height of 30 and a
  // spacing of 5 give 4 * 35 = 140.
  const float n = static_cast<float>(rows.size());
  if (auto* rt = ui::RectTransform::Of(go)) {
    rt->SetOffsetMax({0, n * (grid->cellSize.y + grid->spacing.y)});
    rt->SetOffsetMin({0, 0});
  }
  if (go->activeInHierarchy())
    if (auto* scroll = go->GetComponentInParent<ui::ScrollRect>(true)) scroll->SetVerticalNormalizedPosition(1);
  // Bounded by both sizes because row creation may have stopped early; a row without a child or a
  // text is skipped.
  for (size_t i = 0; i < rows.size() && i < players.size(); ++i)
    if (rows[i]->childCount() > 0)
      if (auto* t = rows[i]->GetChild(0)->GetComponent<ui::Text>()) t->text = ShownNickName(players[i].nickName);
}

void RefreshInGamePlayersList(bool inRoom, const std::vector<realtime::Player>& players) {
  // The board numbers its players from this list: once the game runs it stays as it was at the start.
  ClientManager* cm = ClientManager::Instance.get();
  if (!cm || cm->m_IsGameStarted) return;
  // Rebuilt from scratch at each call, so players who left drop out, and outside a room the list
  // ends up empty.
  cm->InGamePlayersList.clear();
  if (inRoom)
    for (const auto& p : players) cm->InGamePlayersList.push_back(p.nickName);
}

void RequestMicrophonePermission() {
  const std::string mic = "android.permission.RECORD_AUDIO";
  if (!device::HasUserAuthorizedPermission(mic)) device::RequestUserPermission(mic);
}

// Does not read the key itself: the caller calls it once per Tab press. The else-if chain allows
// one move per call, so a field activated here cannot pass the focus on again at once.
void TabToNextField(ui::InputField* name, ui::InputField* email, ui::InputField* division) {
  if (name && name->isFocused()) {
    if (email) email->ActivateInputField();
  } else if (email && email->isFocused()) {
    if (division) division->ActivateInputField();
  } else if (division && division->isFocused()) {
    if (name) name->ActivateInputField();
  }
}

void CheckForAPISubMenu(realtime::Client& c, ui::InputField* name, ui::InputField* email,
                                     ui::InputField* division) {
  if (!c.isConnected() || c.inRoom()) return;
  const bool typing = (name && name->isFocused()) || (email && email->isFocused()) || (division && division->isFocused());
  UpdateAPIManager* content = UpdateAPIManager::Instance.get();
  // The state test keeps the click from being sent when the sub-menu is not the current state,
  // since typing can hold for many frames.
  if (typing && content && content->currentApiMenuState == UpdateAPIManager::APIMenuState::SubMenu)
    content->APISubMenuAnimateBtnClick();
}

// If CanChatWithPlayers throws, GetConnected is not tried.
void ConnectRoomChatSafely() {
  ChatManager* chat = ChatManager::Instance.get();
  if (!chat) return;
  try {
    chat->CanChatWithPlayers();
    chat->GetConnected();
  } catch (const std::exception& e) {
    Log::Error(std::string("Error in ChatManager.Instance.GetConnected(): ") + e.what());
  }
}

void DisconnectVoice() {
  VoiceChatManager* voice = VoiceChatManager::Instance.get();
  if (!voice) return;
  auto* service = voicenet::VoiceServiceManager::Instance();
  // The full logout needs a logged-in session; in any other state, or without a service, the
  // lighter lobby cleanup runs.
  if (service && service->loginState() == voicenet::LoginState::LoggedIn) voice->LogoutOfVoiceService();
  else voice->OnUserLoggedOutLobby();
}

void DisconnectVoiceOutsideRoom(realtime::Client& client) {
  auto* service = voicenet::VoiceServiceManager::Instance();
  if (service && service->loginState() == voicenet::LoginState::LoggedIn && !client.inRoom()) DisconnectVoice();
}

void ResetVoiceLogin() {
  if (auto* service = voicenet::VoiceServiceManager::Instance();
      service && service->loginState() != voicenet::LoginState::LoggedOut)
    service->setLoginState(voicenet::LoginState::LoggedOut);
}

// True means that no retry is needed, which covers a campaign without voice and a player already
// logged in, not just a login started now.
bool ConnectVoiceForPlayer(const std::string& playerName) {
  if (!VoiceChatManager::IsVoiceChatAllowedInCampaign()) {
    Log::Error("Voice chat feature not allowed for this campaign!!!");
    return true;
  }
  auto* service = voicenet::VoiceServiceManager::Instance();
  // Read before the attempt, so the failure line below reports the state the login started from.
  // No service counts as logged out.
  const char* state = voicenet::ToString(service ? service->loginState() : voicenet::LoginState::LoggedOut);
  Log::Error("Voice chat feature is allowed for this campaign");
  Log::Error(std::string("Voice login state: ") + state);
  if (service && service->loginState() == voicenet::LoginState::LoggedIn) return true;
  VoiceChatManager* voice = VoiceChatManager::Instance.get();
  try {
    // The voice chat wakes 3 s after the start; until then there is nobody to log in.
    if (!voice) throw voicenet::VoiceError("the voice chat is not awake yet");
    voice->JoinChatBtnClick(playerName);
    return true;
  } catch (const std::exception& e) {
    Log::Error(std::string("Voice login failed (state ") + state + "): " + e.what());
    // Renews the voice instance before returning false, so the caller's next try does not start
    // from the one that just failed.
    if (service) service->ReassignVoiceInstance();
    return false;
  }
}

// The client is held by reference across frames, so it must outlive the routine.
engine::Routine LeaveThenReloadOrQuit(realtime::Client& c, bool isQuitting, bool asyncLoad, float leaveTimeout) {
  Log::Error("---------------------------------- Trying to Leave the room ----------------------------------");
  // Voice goes first and silently: no voice event may reach a scene that is going away.
  VoiceChatManager::UninitializeVoiceClient();
  VoiceLanNetworkManager::DestroyVoiceInstance();
  // The room is asked to go before the lobby, and the wait below watches the room alone. Unscaled
  // time keeps that limit running at time scale 0: at second 100 with a timeout of 5, it gives up
  // at 105.
  if (c.inRoom()) c.leaveRoom();
  if (c.inLobby()) c.leaveLobby();
  // A leave the service never confirms must not keep the player from the restart.
  const float giveUpAt = engine::Time::unscaledTime() + leaveTimeout;
  while (c.inRoom() && engine::Time::unscaledTime() < giveUpAt) co_await engine::NextFrame();
  if (ChatManager* chat = ChatManager::Instance.get()) chat->DisconnectChat();
  if (isQuitting) {
    Log::Error("------------------- Quiting Application -------------------");
    engine::Quit();
    co_return;
  }
  Log::Error("------------------- Loading Registration Scene -------------------");
  // Reloading the active scene by its own index restarts it, whichever scene the lobby sits in.
  const int index = engine::SceneManager::GetActiveScene().buildIndex;
  if (asyncLoad) engine::SceneManager::LoadSceneAsync(index);
  else engine::SceneManager::LoadScene(index);
}

bool WatchConnection(realtime::Client& c, bool& connectedOnce, bool& shown, bool mayReact) {
  if (c.isConnected()) {
    if (!connectedOnce) {
      connectedOnce = true;
      Log::Info("Connected to the realtime service");
    }
    return false;
  }
  // Without connectedOnce, the frames before the first connection would count as a loss. A loss
  // while mayReact is false leaves shown unset, so it is still reported on a later frame if the
  // connection has not returned.
  if (!connectedOnce || shown || !mayReact) return false;
  shown = true;
  Log::Error("Connection to the realtime service lost");
  if (c.inRoom()) c.leaveRoom();
  return true;
}

// Empty references and objects without a button are skipped, so a partly filled list is fine.
void SetButtonsInteractable(const std::vector<engine::Ref<engine::GameObject>>& buttons, bool interactable) {
  for (const auto& b : buttons)
    if (b)
      if (auto* button = b->GetComponent<ui::Button>()) button->interactable = interactable;
}

bool BoardGameStarted() {
  ClientManager* cm = ClientManager::Instance.get();
  return cm && cm->m_IsGameStarted;
}

void StartGameInRoom(realtime::Client& c, bool hideRoom, const std::vector<engine::Ref<engine::GameObject>>& startButtons) {
  realtime::Room* room = c.currentRoom();
  if (!room) return;
  if (BoardGameStarted()) {
    Log::Error("Game already started, start ignored");
    return;
  }
  // The room is closed before the start is published, so the start is not announced while the room
  // is still open.
  room->setOpen(false);
  if (hideRoom) room->setVisible(false);
  rx::MessageBroker::Default().Publish(RXMsg::Create(MSG_ID::CC_LOAD_BOARD_GAME, std::nullopt));
  SetButtonsInteractable(startButtons, false);
}

void EndBoardGameOnRoomLeft() {
  Log::Error("------------------ Room Left ------------------");
  // Both the manager and its game reference may be empty, and a game that has not started has no
  // session to end.
  if (ClientManager* cm = ClientManager::Instance.get())
    if (Game* g = cm->gameScriptRef.get(); g && cm->m_IsGameStarted) g->EndGameSession();
}

void LogLobbyStatistics(const std::vector<realtime::LobbyStats>& lobbies) {
  for (const auto& l : lobbies)
    Log::Error("Name: " + l.name + "\tRoom Count: " + std::to_string(l.roomCount) + "\tType: " + l.type +
               "\tPlayer Count: " + std::to_string(l.playerCount));
}

}  // namespace zorvik
