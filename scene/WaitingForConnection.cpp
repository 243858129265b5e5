// A note along the bottom while the device is not yet connected to the realtime service. The lobby hides it
// once the master server is reached or the connection is lost; it takes no taps, so the screens below stay
// usable offline.
#include "engine/GameObject.h"
#include "net/realtime/Client.h"
#include "online/LobbyManager2.h"
#include "scene/BoardStyle.h"
#include "scene/LobbyScreens.h"
#include "scene/QuizScreen.h"
#include "scene/Widgets.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;

void BuildWaitingForConnection() {
  auto* canvas = ScreenCanvas("WaitingForConnectionCanvas", 29);
  auto* note = engine::GameObject::Create("WaitingForConnection", canvas);
  Place(note, {0.5f, 0}, {0.5f, 0}, {0, st::kMargin + 150}, {900, 64});
  Rounded(note, st::kPanel, false);
  auto* text = Txt(Stretched("Text", note, 8), "Connecting to the game service...", st::kSmall, st::kTextSecondary);
  text->raycastTarget = false;
  BindUIText("waitingForConnectionTxt", text);
  // A reload keeps the connection open and the lobby is not told again, so the note starts only when needed.
  note->SetActive(!realtime::Client::Default().isConnected());
  if (auto* lobby = SceneComponent<LobbyManager2>("LobbyManager")) lobby->waitingForConnection = note;
}

}  // namespace zorvik
