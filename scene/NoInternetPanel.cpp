// The no-internet panel: shown when a download is asked for without a network. Its body sits under a holder,
// so the lobby can zero the body's scale on close and the pop-up starts from nothing next time.
#include "engine/GameObject.h"
#include "online/LobbyManager2.h"
#include "presentation/UIAnimController.h"
#include "scene/BoardStyle.h"
#include "scene/LobbyScreens.h"
#include "scene/QuizScreen.h"
#include "scene/Widgets.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;
using engine::GameObject;

void BuildNoInternetPanel() {
  // Over the settings menu, which is where a download is asked for by hand.
  auto* canvas = ScreenCanvas("NoInternetCanvas", 65);
  auto* panel = Scrim("NoInternetPanel", canvas);
  auto* holder = Stretched("Holder", panel);
  auto* body = Node("Body", holder, {0, 0}, {1000, 480});
  Rounded(body, st::kPopup);
  body->AddComponent<UIAnimController>();
  BindUIText("noInternetTitleTxt", BestFit(Txt(Node("Title", body, {0, 160}, {920, 70}), "No internet connection",
                                               st::kHeading, st::kTextHighlight),
                                           st::kBody));
  auto* close = MessageInto(body, {"noInternetTxt", "Please check your internet connection and try again.",
                                   "closeBtnTxt", "Close"});
  ui::RectTransform::Of(close->gameObject())->anchoredPosition = {0, -160};
  panel->SetActive(false);
  LobbyManager2* lobby = SceneComponent<LobbyManager2>("LobbyManager");
  if (!lobby) return;
  lobby->noInternetPanel = panel;
  close->onClick.AddListener(lobby, [lobby] { lobby->ShowHideInternetConnectionCanvas(false); });
}

}  // namespace zorvik
