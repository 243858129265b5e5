// A popup of one message and one button, both bound to interface texts; the lobby's notes are made of it.
#include "engine/GameObject.h"
#include "scene/BoardStyle.h"
#include "scene/LobbyScreens.h"
#include "scene/QuizScreen.h"
#include "scene/Widgets.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;

ui::Button* MessageInto(engine::GameObject* panel, const MessageTexts& t) {
  BindUIText(t.textSlot, BestFit(Txt(Node("Text", panel, {0, 70}, {860, 180}), t.text, st::kBody, st::kTextPrimary),
                                 st::kSmall));
  auto* button = MakeButton("CloseBtn", panel, {0, -120}, 400, t.button, true);
  BindUIText(t.buttonSlot, button);
  return button;
}

engine::GameObject* MessagePopup(const std::string& name, int sortingOrder, const MessageTexts& t,
                                 ui::Button** buttonOut) {
  auto* canvas = ScreenCanvas(name + "Canvas", sortingOrder);
  engine::GameObject* panel = nullptr;
  auto* popup = Popup(name, canvas, {960, 420}, &panel);
  *buttonOut = MessageInto(panel, t);
  popup->SetActive(false);
  return popup;
}

}  // namespace zorvik
