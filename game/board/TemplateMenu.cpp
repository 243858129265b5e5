/*
 * Turns the names of menu objects into panel, count, sound and scene changes, and plays a computer
 * turn by driving the Player as a tap would. The menu keeps the chosen mode and count in lp, and
 * "Play" copies them to the texts before loading the board scene. A computer turn starts in pc,
 * which picks a pin and rolls; wait then asks for the move and reads the player's two condition
 * flags to decide what follows.
 */
#include "game/board/TemplateMenu.h"

#include <random>

#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "game/board/Game.h"
#include "game/board/Player.h"
#include "media/Audio.h"
#include "ui/EventSystem.h"

namespace zorvik {

void Main::Start() {
  engine::Time::SetTimeScale(1);
  if (num) num->text = std::to_string(i);
  lp[1] = std::to_string(i);
}

void Main::Button() {
  engine::GameObject* selected = ui::EventSystem::currentSelectedGameObject();
  if (!selected) return;  // a click without a selection names nothing
  ButtonNamed(selected->name());
}

void Main::ButtonNamed(const std::string& name) {
  auto show = [](engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
  };
  auto count = [this] {
    if (num) num->text = std::to_string(i);
    lp[1] = std::to_string(i);
  };
  if (name == "VS Pc") {
    lp[0] = "VSPc";
    show(Panel2, false);
    show(Panel1, true);
  } else if (name == "VS Per") {
    lp[0] = "VSPer";
    show(Panel3, false);
    show(Panel1, true);
  } else if (name == "Retur") {
    show(Panel1, false);
    show(Panel2, true);
    show(Panel3, true);
  } else if (name == "Play") {
    if (modeText) modeText->text = lp[0];
    if (countText) countText->text = lp[1];
    engine::SceneManager::LoadScene("KestoGameScene");
  } else if (name == "+") {
    // The count stays within 2 to 4: 3 becomes 4, and a further press leaves it there.
    if (i <= 3) ++i;
    count();
  } else if (name == "-") {
    if (i > 2) --i;
    count();
  } else if (name == "SoundOn") {
    // Pressing "SoundOn" mutes: PanelOf replaces PanelOn and the volume drops to 0.
    show(PanelOf, true);
    show(PanelOn, false);
    media::AudioListener::SetVolume(0);
  } else if (name == "SoundOf") {
    show(PanelOn, true);
    show(PanelOf, false);
    media::AudioListener::SetVolume(1);
  }
}

void Vspc::Update() {
  if (game) return;
  if (auto* canvas = engine::GameObject::Find("MyKestoCanvas")) game = canvas->GetComponent<Game>();
}

// hi is exclusive, so Random(0, 4) gives 0 to 3; hi must be greater than lo.
int Vspc::Random(int lo, int hi) {
  static std::mt19937 rng{std::random_device{}()};
  return std::uniform_int_distribution<int>(lo, hi - 1)(rng);
}

void Vspc::pc(int c) {
  if (!player) return;
  // Both flags are reset before the range check, so a c outside 2 to 4 changes nothing else.
  player->condition1 = true;
  player->condition2 = true;
  if (c < 2 || c > 4 || !game) return;
  // Makes buttonmov keep the pin picked here instead of reading the own pin's name.
  player->pcTurn = true;
  player->pl_PinID = Random(0, 4);
  player->pinColorSelected = c == 2 ? 'y' : c == 3 ? 'b' : 'r';
  game->canBounceDice = true;
  game->DiceRollButtonClick();
  StartRoutine(wait(c));
}

engine::Routine Vspc::wait(int c) {
  co_await engine::Seconds(1.5);
  if (!player || !game) co_return;
  // The tap is accepted only once the move is earned (see Player::buttonmov).
  player->buttonmov();
  while (!player->condition1 && player->condition2 && game->verif) {
    player->pl_PinID = Random(0, 4);
    player->buttonmov();
    engine::Log::Info("cond1");
  }
  // condition1 alone means another roll by the same computer player a second later; both flags
  // false end the computer turn. The flags are set back to true below, ready for the next one.
  if (player->condition1 && !player->condition2) {
    StartRoutine(wait2(c));
    engine::Log::Info("cond2");
  } else if (!player->condition1 && !player->condition2) {
    player->pcTurn = false;
    engine::Log::Info("cond3");
  }
  player->condition1 = true;
  player->condition2 = true;
}

engine::Routine Vspc::wait2(int c) {
  co_await engine::Seconds(1);
  pc(c);
}

}  // namespace zorvik
