#pragma once
// The finish state: the finish test, the end of the own game and the quiz score.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace zorvik {

class Game;
class Manager;

class Win : public engine::Component {
 public:
  engine::Ref<Game> game;
  engine::Ref<Manager> manager;
  bool gameWon = false;
  bool wonOnce = true;
  std::vector<bool> winVerifierList;

  void Update() override;
  void verifwin(int _plID);
  void wingame(int _playerID);
  void CallMyGameEnded(bool _isGameLeft);
  void FinishLastPlayerGame();
  float CalculateQuizScores();

  // The multiplier of a finisher: by how many have finished before, 1 when left alone in a started game.
  static float Multiplier(int finishedBefore, int roomPlayers, int playersAtStart, bool ownGameOver);
  // m x ((c / a) x (q / (q - c)) x 100) in single precision; 0 when a = 0 or q <= c.
  static float Score(float m, int correct, int answered, int questions);

 private:
  void PublishGameOver(bool left);
};

}  // namespace zorvik
