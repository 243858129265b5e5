/*
 * Answers the board's questions about the quiz, the texts and the room from the live objects where
 * they exist, and otherwise from one fallback state shared by the whole program. The quiz
 * functions come in two sets, chosen at compile time by which headers are found; the live set
 * looks up its manager on every call, so the source can change between two calls. Room reading and
 * leaving try a replaceable function first and the realtime client second. The other hooks are
 * handed out by reference, and a caller must test one for empty before calling it.
 */
#include "game/board/BoardLinks.h"

#include "engine/FrameLoop.h"
#include "net/realtime/Client.h"

// The quiz, its loader, the sound manager and the interface texts are built beside the board; without them
// the board reads its own fallback.
#if __has_include("game/quiz/QuizMngr.h") && __has_include("game/content/QuizLoader.h") && \
    __has_include("game/quiz/SFXManager.h") && __has_include("game/content/UITextHolder.h")
#include "game/content/QuizLoader.h"
#include "game/content/UITextHolder.h"
#include "game/quiz/QuizMngr.h"
#include "game/quiz/SFXManager.h"
#define ZORVIK_BOARD_HAS_QUIZ 1
#endif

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

// Built on first use, so it is ready even for code that runs during static initialisation. The
// object is never replaced, only assigned to, so references to its members stay valid.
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
  // Outside a room the name list stays empty, whatever the client still holds.
  if (r.inRoom)
    for (const auto& p : client.playerList()) r.playerNickNames.push_back(p.nickName);
  return r;
}

}  // namespace

QuizSide& BoardLinks::Fallback() { return State().quiz; }
std::vector<std::pair<std::string, std::string>>& BoardLinks::FallbackTexts() { return State().texts; }

#ifdef ZORVIK_BOARD_HAS_QUIZ
namespace {
QuizMngr* LiveQuiz() { return QuizMngr::Instance.get(); }
}  // namespace

std::shared_ptr<User> BoardLinks::OwnUserRecord() {
  // A manager that has no record yet also leads to the fallback record.
  if (QuizMngr* q = LiveQuiz(); q && q->userInGameDetails) return q->userInGameDetails;
  return State().quiz.userInGameDetails;
}
// The reference belongs to whichever side answered, so fetch it again instead of keeping it: the
// manager may appear or be destroyed later.
std::vector<int>& BoardLinks::ShuffledIds() {
  if (QuizMngr* q = LiveQuiz()) return q->shuffledID;
  return State().quiz.shuffledID;
}
std::optional<int> BoardLinks::CategoryCount() {
  if (QuizLoader* l = QuizLoader::Instance.get()) return static_cast<int>(l->categoryTexturesList.size());
  return State().quiz.categoryCount;
}
std::optional<int> BoardLinks::CategoryCodeAt(int position) {
  if (QuizLoader* l = QuizLoader::Instance.get()) return l->CategoryCodeAt(position);
  return std::nullopt;
}
std::optional<int> BoardLinks::QuestionBankSize() {
  // A loader without a quiz gives nullopt; the fallback size is read only when there is no loader
  // at all.
  if (QuizLoader* l = QuizLoader::Instance.get())
    return l->quiz ? std::optional<int>(static_cast<int>(l->quiz->questionList.size())) : std::nullopt;
  return State().quiz.questionBankSize;
}
// Written to both sides, so the time can still be read from the fallback once the manager is gone.
void BoardLinks::SetGameStartTime(BoardClock::time_point t) {
  if (QuizMngr* q = LiveQuiz()) q->gameStartTime = t;
  State().quiz.gameStartTime = t;
}
BoardClock::time_point BoardLinks::GameStartTime() {
  if (QuizMngr* q = LiveQuiz()) return q->gameStartTime;
  return State().quiz.gameStartTime;
}
void BoardLinks::SetGameEndTime(BoardClock::time_point t) {
  if (QuizMngr* q = LiveQuiz()) q->gameEndTime = t;
  State().quiz.gameEndTime = t;
}
void BoardLinks::PlayImageScanSound() {
  if (SFXManager* s = SFXManager::Instance.get()) s->PlayOneShotSound(SFXManager::SoundTrack::ImageScan, false);
}
// Once a holder exists the fallback texts are not searched, even for an identifier it lacks. Among
// the fallback texts the first match wins.
std::string BoardLinks::UIText(const std::string& identifier) {
  if (UITextHolder* h = UITextHolder::Instance.get()) return h->GetUITextByIndentifier(identifier);
  for (const auto& [id, text] : State().texts)
    if (id == identifier) return text;
  return "";
}
#else
std::shared_ptr<User> BoardLinks::OwnUserRecord() { return State().quiz.userInGameDetails; }
std::vector<int>& BoardLinks::ShuffledIds() { return State().quiz.shuffledID; }
std::optional<int> BoardLinks::CategoryCount() { return State().quiz.categoryCount; }
std::optional<int> BoardLinks::QuestionBankSize() { return State().quiz.questionBankSize; }
std::optional<int> BoardLinks::CategoryCodeAt(int) { return std::nullopt; }
void BoardLinks::SetGameStartTime(BoardClock::time_point t) { State().quiz.gameStartTime = t; }
BoardClock::time_point BoardLinks::GameStartTime() { return State().quiz.gameStartTime; }
void BoardLinks::SetGameEndTime(BoardClock::time_point t) { State().quiz.gameEndTime = t; }
void BoardLinks::PlayImageScanSound() {}
std::string BoardLinks::UIText(const std::string& identifier) {
  for (const auto& [id, text] : State().texts)
    if (id == identifier) return text;
  return "";
}
#endif

// Needs a non-null record; the fallback starts with one. The reference lasts only as long as
// someone still owns that record.
User& BoardLinks::OwnUser() { return *OwnUserRecord(); }

BoardLinks::Room BoardLinks::CurrentRoom() {
  auto& src = State().room;
  return src ? src() : ClientRoom();
}

void BoardLinks::LeaveRoom() {
  // A replacement takes over the whole job: the client is then asked to leave neither the room nor
  // the lobby.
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

// Fallback records, texts and hooks all go back to their defaults, and a new User replaces the old
// one. Live managers keep their data.
void BoardLinks::Reset() { State() = LinkState{}; }

std::string NameBeforeUnderscore(const std::string& name) {
  const auto cut = name.find('_');
  return cut == std::string::npos ? name : name.substr(0, cut);
}

}  // namespace zorvik
