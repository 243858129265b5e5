#pragma once
// The board template's start menu and its computer player; the game's own flow uses neither.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

namespace zorvik {

class Game;
class Player;

class Main : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Panel1, Panel2, Panel3, PanelOn, PanelOf;
  engine::Ref<ui::Text> num;
  int i = 2;
  std::vector<std::string> lp{"", ""};
  engine::Ref<ui::Text> modeText, countText;

  void Start() override;
  // Acts on the name of the selected interface object.
  void Button();
  void ButtonNamed(const std::string& name);
};

class Vspc : public engine::Component {
 public:
  engine::Ref<Game> game;
  engine::Ref<Player> player;

  void Update() override;
  void pc(int c);
  engine::Routine wait(int c);
  engine::Routine wait2(int c);

 private:
  int Random(int lo, int hi);
};

}  // namespace zorvik
