/*
 * Decides when the own game is over, works out the quiz score and publishes the result. verifwin
 * is the entry after a move: it calls wingame, which compares the pin with the track's end and
 * goes on to CallMyGameEnded. Both ways of finishing meet in PublishGameOver, which calculates the
 * score and sends the message. wonOnce keeps wingame from publishing a second time.
 */
#include "game/board/Win.h"

#include <chrono>
#include <cmath>

#include "core/Bus.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuizMngr.h"
#include "net/realtime/Client.h"
#include "json/Json.h"

namespace zorvik {

using engine::Log;

void Win::Update() {
  // Looks for the canvas on each frame until Game is found, then does nothing more.
  if (game) return;
  if (auto* canvas = engine::GameObject::Find("MyKestoCanvas")) game = canvas->GetComponent<Game>();
}

// Takes a record index counted from 0, not a player ID. An index outside winVerifierList skips the
// finish test but still reaches the turn step below.
void Win::verifwin(int w) {
  Log::Error("Inside VerifyWin() -> " + std::to_string(w));
  if (w >= 0 && w < static_cast<int>(winVerifierList.size())) {
    Log::Error("Player ID less then verifier List -> " + std::to_string(w) + "\tCount : " +
               std::to_string(winVerifierList.size()));
    // Must run before the flag is read, because wingame is what sets it.
    wingame(w);
    if (winVerifierList[w])
      Log::Error("Player has already won the game -> " + std::to_string(w) + "\tWin Verifier : " + "True");
  }
  // Whatever the records say, the die must come back.
  if (manager)
    manager->TurnAgain();
  else if (game && game->manager)
    game->manager->TurnAgain();
}

void Win::wingame(int w) {
  if (!game) return;
  const PinPlayers* rec = game->Record(w);
  // The pin must stand exactly on the last block. If it does not, a game already marked as won
  // still goes on to the wonOnce test.
  if (rec && rec->pinIndex == game->BlockCount()) {
    Log::Error("------- Player " + std::to_string(w + 1) + " Wins -------");
    if (w < static_cast<int>(winVerifierList.size())) winVerifierList[w] = true;
    gameWon = true;
  } else if (!gameWon) {
    return;
  }
  if (wonOnce) CallMyGameEnded(false);
}

void Win::PublishGameOver(bool left) {
  auto data = std::make_shared<WinPlayerData>();
  Player* player = game && game->manager ? game->manager->player.get() : nullptr;
  data->winnnerID = player ? player->pl_ID : 0;
  data->winnerName = player ? player->pl_name : "";
  data->isGameLeft = left;
  // The score has to be calculated before isMyGameOver is set on the next line. Multiplier gives
  // the left-alone value of 1 only while the own game is not yet over.
  data->scores = CalculateQuizScores();
  if (game) game->isMyGameOver = true;
  PublishBus<MSG_ID::CC_SEND_GAMEOVER_MESSAGE>(this, data);
}

void Win::CallMyGameEnded(bool _isGameLeft) {
  Player* player = game && game->manager ? game->manager->player.get() : nullptr;
  Log::Error("I WON -> " + (player ? player->pl_name : std::string()));
  gameWon = true;
  // Cleared before publishing, so that a later wingame call finds the end already reported. This
  // method does not test the flag itself.
  wonOnce = false;
  PublishGameOver(_isGameLeft);
}

// Ends the game for a player who did not win: unlike CallMyGameEnded it leaves gameWon as it was,
// but it publishes in the same way.
void Win::FinishLastPlayerGame() {
  Player* player = game && game->manager ? game->manager->player.get() : nullptr;
  Log::Error("I'm Last to Finish -> " + (player ? player->pl_name : std::string()));
  wonOnce = false;
  PublishGameOver(false);
}

float Win::Multiplier(int n, int roomPlayers, int playersAtStart, bool ownGameOver) {
  // Comes before the ranking: a player left alone from a game of three gets 1 even if nobody has
  // finished, where the switch would give 40.
  if (roomPlayers == 1 && playersAtStart >= 2 && !ownGameOver) return 1;
  switch (n) {
    case 0: return 40;
    case 1: return 30;
    case 2: return 20;
    case 3: return 10;
    default: return 5;
  }
}

float Win::Score(float m, int c, int a, int q) {
  // Keeps both divisors below from being zero, and the second from going negative.
  if (a == 0 || q <= c) return 0;
  const float fc = static_cast<float>(c), fa = static_cast<float>(a), fq = static_cast<float>(q);
  // With m 40, 5 correct of 10 answered and 20 questions: 0.5 times 20/15 times 100 is about
  // 66.67, and times 40 about 2666.67. In whole numbers 5/10 would already be 0, hence the casts
  // above.
  return m * ((fc / fa) * (fq / (fq - fc)) * 100.0f);
}

float Win::CalculateQuizScores() {
  const auto now = std::chrono::system_clock::now();
  QuizMngr* quiz = QuizMngr::Instance.get();
  User noQuiz;  // without a quiz nothing was answered
  User& user = quiz && quiz->userInGameDetails ? *quiz->userInGameDetails : noQuiz;
  if (quiz) quiz->gameEndTime = now;
  const auto started = quiz ? quiz->gameStartTime : now;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
  user.playTime = Game::FormatPlayTime(seconds);
  int c = 0;
  for (const auto& a : user.answersResponseStats)
    if (a.isCorrect) ++c;
  const int a = static_cast<int>(user.answersResponseStats.size());
  ClientManager* cm = ClientManager::Instance.get();
  const int n = cm ? static_cast<int>(cm->winPlayerFinishList.playerData.size()) : 0;
  const int room = static_cast<int>(realtime::Client::Default().playerList().size());
  const int atStart = game && game->manager ? game->manager->totalNumofPlayers : 0;
  const float m = Multiplier(n, room, atStart, game && game->isMyGameOver);
  const QuizLoader* loader = QuizLoader::Instance.get();
  // Without a loaded quiz q is 1, which makes the score 0 in every case: either no answer is
  // correct, or q <= c holds.
  const int q = loader && loader->quiz ? static_cast<int>(loader->quiz->questionList.size()) : 1;
  Log::Error("!!!!!!!!!!!!! totalQuestionsNum: " + std::to_string(q));
  const float score = Score(m, c, a, q);
  Log::Error("!!!!!!!!!!!!! _tempScore: " + json::Write(score));
  // The record keeps the whole part only, while the published message carries the full value: 2666
  // against 2666.67.
  user.scores = std::trunc(score);
  return score;
}

}  // namespace zorvik
