// LobbyManager: the one-button matchmaking: join a fitting room of this game and campaign, or create the
// next numbered one.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "content/ContentStore.h"
#include "content/UpdateDataParser.h"
#include "device/Device.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "online/LobbyManager.h"
#include "online/SpecialClass.h"

namespace zorvik {

using engine::Log;

namespace {
// The cast to unsigned char is needed because toupper() has undefined behaviour for negative
// values, which a plain char may hold for non-ASCII bytes.
std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}
// A field that is not wired up reads as empty text.
std::string FieldText(const engine::Ref<ui::InputField>& f) { return f ? f->text() : std::string(); }
}  // namespace

// Whole names are compared, so "Ann" does not match a listed "Ann_42". An empty nickname counts as
// absent even if the list holds an empty entry.
bool LobbyManager::IsAmongPlayers(const std::string& nickName, const std::vector<std::string>& inGamePlayers) {
  // The list holds full nicknames, so the test takes this device's full nickname too.
  return !nickName.empty() && std::find(inGamePlayers.begin(), inGamePlayers.end(), nickName) != inGamePlayers.end();
}

// Looks for the parts anywhere in the name, case-sensitively. With group "Live", campaign "Spring"
// and game "Zorvik", "Zorvik_LIVESpring_4" fits, while "Zorvik_Live_Den" fails for want of "LIVE".
bool LobbyManager::FitsCurrentGame(const std::string& roomName, const std::string& groupText,
                                   const std::string& campaign, const std::string& gameNameForRoom) {
  // The group is put in capitals as CreateRoomName() does it; change both together or rooms stop
  // being found. An empty part is found in every name and so excludes nothing.
  for (const std::string& part : {Upper(TrimWhiteSpace(groupText)), TrimWhiteSpace(campaign), TrimWhiteSpace(gameNameForRoom)})
    if (roomName.find(part) == std::string::npos) return false;
  return true;
}

// A maximum of 0 means no limit. Otherwise a place must be free: 3 of 4 passes, 4 of 4 does not.
bool LobbyManager::CanTakeAPlayer(const realtime::RoomInfo& room) {
  return room.isOpen && room.isVisible && (room.maxPlayers == 0 || room.playerCount < room.maxPlayers);
}

// One more than the largest trailing number; gaps are not refilled. Endings 1, 2 and 5 give 6, and
// an empty list gives 1.
int LobbyManager::NextRoomNumber(const std::vector<realtime::RoomInfo>& rooms) {
  int largest = 0;
  for (const auto& room : rooms) {
    // A name without an underscore is tested as a whole, so a room called "7" counts as 7.
    const auto cut = room.name.rfind('_');
    const std::string_view last = cut == std::string::npos ? std::string_view(room.name)
                                                           : std::string_view(room.name).substr(cut + 1);
    // Digits are checked first because from_chars() would accept a leading minus. A name ending in
    // an underscore leaves nothing to read and is skipped.
    if (last.empty() || !std::all_of(last.begin(), last.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) continue;
    int n = 0;
    const auto [end, err] = std::from_chars(last.data(), last.data() + last.size(), n);
    // A number too large for a room number is no room number of ours; counting it would overflow.
    if (err != std::errc() || end != last.data() + last.size() || n == std::numeric_limits<int>::max()) continue;
    largest = std::max(largest, n);
  }
  return largest + 1;
}

engine::Routine LobbyManager::CheckIfStillInside() {
  co_await engine::Seconds(3.0f);
  const std::vector<std::string> none;
  // Fetched after the wait, because the manager may have come or gone during it. Without one the
  // list is empty, so a new room is made.
  ClientManager* cm = ClientManager::Instance.get();
  if (!IsAmongPlayers(client().localPlayer().nickName(), cm ? cm->InGamePlayersList : none)) {
    Log::Error("User Doesn't Exists in GameList !!! Game Already Started -> So Creating a new room");
    CreateNewRoom();
  } else {
    Log::Error("User already exist in GameList !!!");
  }
}

void LobbyManager::CreateNewRoom() {
  if (device::InternetReachability() == device::NetworkReachability::NotReachable) {
    Log::Error("Check Your Internet Connection");
    ShowHideInternetConnectionCanvas(true);
    return;
  }
  // Having no parser counts as having nothing left to check, so it does not block the player.
  if (UpdateDataParser* parser = UpdateDataParser::Instance.get(); parser && parser->needToCheckAPIData) {
    Log::Error("Playable Data missing Alert!");
    StartRoutine(EnableDisableObject(dataMissingAlert, 2.0f));
    return;
  }
  TryToCreateARoom();
}

void LobbyManager::TryToCreateARoom() {
  regBtnPressed = true;
  m_PlayerName = FieldText(playerNameInput);
  m_PlayerEmail = FieldText(emailInput);
  // The age is stored as the text "0"; it is not read from the form.
  m_PlayerAge.assign(1, '0');
  m_PlayerDivision = FieldText(divisionInput);
  WriteSavedRegForm(m_PlayerName, m_PlayerEmail, m_PlayerDivision);
  auto& c = client();
  // The user id keeps two players of the same name apart: "Ann" with id "42" becomes "Ann_42". It
  // is set before the record and the room request, which both follow with this name in place.
  c.localPlayer().setNickName(m_PlayerName + "_" + c.localPlayer().userId());
  PublishNewPlayerRecord(this, m_PlayerName, c.localPlayer().nickName(), m_PlayerEmail, m_PlayerDivision);
  CheckToCreateOrJoinRoom();
}

void LobbyManager::CheckToCreateOrJoinRoom() {
  // Cleared on each run, or an earlier success would keep CreateRoom() from being called.
  isRoomJoined = false;
  isRoomDenied = false;
  CheckAvailableRoomsList();
  if (!currentRoomsList.empty()) TryToJoinAvailableRooms();
  // The flag means that a join request went out, not that the player is inside. A new room is
  // requested only when no listed room took the request.
  if (!isRoomJoined) CreateRoom();
}

void LobbyManager::CheckAvailableRoomsList() {
  allRoomsOfCurrentGame.clear();
  totalPlayersInCurrenGameRooms = 0;
  const std::string campaign = ContentStore::SelectedCampaign();
  for (const auto& room : currentRoomsList) {
    if (!FitsCurrentGame(room.name, roomGroupText, campaign, gameNameForRoom)) continue;
    allRoomsOfCurrentGame.push_back(room);
    // Full and closed rooms are counted too; they are sorted out later, when joining.
    totalPlayersInCurrenGameRooms += room.playerCount;
  }
  Log::Info("Rooms of this game: " + std::to_string(allRoomsOfCurrentGame.size()) + ", players in them: " +
            std::to_string(totalPlayersInCurrenGameRooms));
}

void LobbyManager::TryToJoinAvailableRooms() {
  for (const auto& room : allRoomsOfCurrentGame) {
    if (!CanTakeAPlayer(room)) continue;
    // One request at a time: the client refuses a second one while the first is on its way.
    if (client().joinRoom(room.name)) {
      isRoomJoined = true;
      m_CreatedRoomName = room.name;
      Log::Error("Joining room: " + room.name);
      return;
    }
    // Stays set even if a later room in the loop accepts the request.
    isRoomDenied = true;
    Log::Error("Room join refused: " + room.name);
  }
}

std::string LobbyManager::CreateRoomName() {
  // Group and campaign are joined without an underscore: "Zorvik", "Live" and "Spring" with 4 as
  // the highest number give "Zorvik_LIVESpring_5". The number is taken over all listed rooms, not
  // just those of this campaign.
  m_CreatedRoomName = TrimWhiteSpace(gameNameForRoom) + "_" + Upper(TrimWhiteSpace(roomGroupText)) +
                      TrimWhiteSpace(ContentStore::SelectedCampaign()) + "_" +
                      std::to_string(NextRoomNumber(currentRoomsList));
  return m_CreatedRoomName;
}

void LobbyManager::CreateRoom() {
  realtime::RoomOptions options;
  options.maxPlayers = maxAllowedPlayersPerRoom;
  options.isVisible = true;
  const std::string name = CreateRoomName();
  Log::Info("Join or create room " + name + " for " + std::to_string(options.maxPlayers) + " players");
  // Join-or-create covers two devices arriving at the same number: the later one enters the room
  // instead of failing on its name. False means the request was not accepted for sending.
  if (!client().joinOrCreateRoom(name, options)) {
    Log::Error("Room request refused: " + name);
    StartRoutine(ShowJoiningRoomFailed());
  }
}

}  // namespace zorvik
