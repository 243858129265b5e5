#include "game/board/BoardLinks.h"

#include "engine/FrameLoop.h"
#include "net/realtime/Client.h"

namespace zorvik {
namespace {

struct LinkState {
  QuizSide quiz;
  std::vector<std::pair<std::string, std::string>> texts;
  std::function<BoardLinks::Room()> room;
  std::function<void()> leave;
  std::function<void()> hideChat, disconnectChat, uninitVoice, destroyVoice, quit, share;
  std::function<void(ui::Text*)> arabic;
};

LinkState& State() {
  static LinkState s;
  return s;
}

BoardLinks::Room ClientRoom() {
  BoardLinks::Room r;
  auto& client = realtime::Client::Default();
  r.inRoom = client.inRoom();
  r.inLobby = client.inLobby();
  r.isMasterClient = client.isMasterClient();
  r.localNickName = client.localPlayer().nickName();
  if (r.inRoom)
    for (const auto& p : client.playerList()) r.playerNickNames.push_back(p.nickName);
  return r;
}

}  // namespace

QuizSide& BoardLinks::Fallback() { return State().quiz; }
std::vector<std::pair<std::string, std::string>>& BoardLinks::FallbackTexts() { return State().texts; }

User& BoardLinks::OwnUser() { return State().quiz.userInGameDetails; }
std::vector<int>& BoardLinks::ShuffledIds() { return State().quiz.shuffledID; }
std::optional<int> BoardLinks::CategoryCount() { return State().quiz.categoryCount; }
std::optional<int> BoardLinks::QuestionBankSize() { return State().quiz.questionBankSize; }
void BoardLinks::SetGameStartTime(BoardClock::time_point t) { State().quiz.gameStartTime = t; }
BoardClock::time_point BoardLinks::GameStartTime() { return State().quiz.gameStartTime; }
void BoardLinks::SetGameEndTime(BoardClock::time_point t) { State().quiz.gameEndTime = t; }
void BoardLinks::PlayImageScanSound() {}

std::string BoardLinks::UIText(const std::string& identifier) {
  for (const auto& [id, text] : State().texts)
    if (id == identifier) return text;
  return "";
}

BoardLinks::Room BoardLinks::CurrentRoom() {
  auto& src = State().room;
  return src ? src() : ClientRoom();
}

void BoardLinks::LeaveRoom() {
  if (auto& src = State().leave) {
    src();
    return;
  }
  auto& client = realtime::Client::Default();
  if (client.inRoom()) client.leaveRoom(true);
  if (client.inLobby()) client.leaveLobby();
}

std::function<BoardLinks::Room()>& BoardLinks::RoomSource() { return State().room; }
std::function<void()>& BoardLinks::LeaveSource() { return State().leave; }
std::function<void()>& BoardLinks::HideChatCanvas() { return State().hideChat; }
std::function<void()>& BoardLinks::DisconnectChat() { return State().disconnectChat; }
std::function<void()>& BoardLinks::UninitializeVoiceClient() { return State().uninitVoice; }
std::function<void()>& BoardLinks::DestroyVoiceInstance() { return State().destroyVoice; }
std::function<void(ui::Text*)>& BoardLinks::AttachArabicTranslator() { return State().arabic; }
std::function<void()>& BoardLinks::QuitApplication() { return State().quit; }
std::function<void()>& BoardLinks::ShareScreenshot() { return State().share; }

void BoardLinks::Reset() { State() = LinkState{}; }

std::string NameBeforeUnderscore(const std::string& name) {
  const auto cut = name.find('_');
  return cut == std::string::npos ? name : name.substr(0, cut);
}

}  // namespace zorvik
