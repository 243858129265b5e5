#pragma once
// The board's reach into the parts of the game built beside it (the quiz, the room, chat, voice, the
// right-to-left texts). Each link is one place: while the part it reaches does not exist, the link is a
// no-op (or reads the board's own fallback), so the board runs on its own and tests can watch each call.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/User.h"

namespace ui {
class Text;
}

namespace zorvik {

using BoardClock = std::chrono::system_clock;

// What the board reads of the quiz. Held by the quiz manager once it exists; until then (and in unit tests)
// the board keeps its own copy here.
struct QuizSide {
  std::shared_ptr<User> userInGameDetails = std::make_shared<User>();
  std::vector<int> shuffledID;
  // Categories with a picture (the loader's categoryTexturesList); nullopt when the loader is missing.
  std::optional<int> categoryCount;
  // Questions in the loaded bank; nullopt when the loader, its quiz or its list is missing.
  std::optional<int> questionBankSize;
  BoardClock::time_point gameStartTime{};
  BoardClock::time_point gameEndTime{};
};

class BoardLinks {
 public:
  // --- quiz ---
  static User& OwnUser();
  // The own record itself (what goes on the bus).
  static std::shared_ptr<User> OwnUserRecord();
  static std::vector<int>& ShuffledIds();
  static std::optional<int> CategoryCount();
  // The category code of the category at `position` of the loader's list; nullopt without one.
  static std::optional<int> CategoryCodeAt(int position);
  static std::optional<int> QuestionBankSize();
  static void SetGameStartTime(BoardClock::time_point t);
  static BoardClock::time_point GameStartTime();
  static void SetGameEndTime(BoardClock::time_point t);
  static void PlayImageScanSound();
  // The interface text of an identifier, "" when there is none.
  static std::string UIText(const std::string& identifier);
  static QuizSide& Fallback();
  // Fallback interface texts (identifier -> text), used while no interface-text holder exists.
  static std::vector<std::pair<std::string, std::string>>& FallbackTexts();

  // --- room (realtime client) ---
  struct Room {
    bool inRoom = false;
    bool inLobby = false;
    bool isMasterClient = false;
    std::string localNickName;
    std::vector<std::string> playerNickNames;  // the room's players in service order
  };
  static Room CurrentRoom();
  static void LeaveRoom();   // leave the room (become inactive) when in one, the lobby when in it
  // Tests (and a later room layer) may replace the room source; an empty function restores the client's.
  static std::function<Room()>& RoomSource();
  static std::function<void()>& LeaveSource();

  // --- later subsystems: empty hooks are no-ops ---
  static std::function<void()>& HideChatCanvas();
  static std::function<void()>& DisconnectChat();
  static std::function<void()>& UninitializeVoiceClient();
  static std::function<void()>& DestroyVoiceInstance();
  static std::function<void(ui::Text*)>& AttachArabicTranslator();
  static std::function<void()>& QuitApplication();
  static std::function<void()>& ShareScreenshot();

  // Back to defaults (tests).
  static void Reset();
};

// The part of a network nickname before its first "_" (the whole name when it holds none).
std::string NameBeforeUnderscore(const std::string& name);

}  // namespace zorvik
