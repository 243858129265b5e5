// The splash: the title over the background for a few seconds, then the registration form.
#include "engine/GameObject.h"
#include "online/RegistrationMngr.h"
#include "online/SplashLoader.h"
#include "presentation/ObjectMovers.h"
#include "scene/BoardStyle.h"
#include "scene/LobbyScreens.h"
#include "scene/Widgets.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;

void BuildSplashScreen(engine::GameObject* registrationCanvas) {
  auto* canvas = ScreenCanvas("SplashCanvas", 6);
  Img(Stretched("Background", canvas), st::kBackground, true);
  auto* titleNode = Node("Title", canvas, {0, 60}, {1400, 200});
  auto* title = Txt(titleNode, "zorvik", 160, st::kTextHighlight);
  title->fontStyle = ui::FontStyle::Bold;
  // The title drops into place and then rocks gently while the splash shows.
  ui::RectTransform::Of(titleNode)->anchoredPosition.y = 160;
  auto* mover = titleNode->AddComponent<ObjectMover>();
  mover->objectToMove = ui::RectTransform::Of(titleNode);
  mover->moveYPos = true;
  mover->yPos = 60;
  mover->startRotation = true;
  mover->pointA = {0, 0, -3};
  mover->pointB = {0, 0, 3};
  Txt(Node("Subtitle", canvas, {0, -90}, {1400, 80}), "quiz board race", 48, st::kTextPrimary);
  auto* spinner = Node("Loader", canvas, {0, -260}, {72, 72});
  Img(spinner, st::kTextSecondary);
  spinner->AddComponent<LoaderRotation>()->speed = 6.0f;

  auto* loader = engine::GameObject::Create("SplashLoader");
  auto* splash = loader->AddComponent<SplashLoader>();
  splash->splashCanvas = canvas;
  splash->registrationCanvas = registrationCanvas;

  // Kept across scene loads: the copy of a reloaded scene hands its references to the first one and goes.
  // The scene has no second form, so only the two canvases are set; the lobby's form registers the player.
  auto* registration = engine::GameObject::Create("RegistrationMngr")->AddComponent<RegistrationMngr>();
  registration->splashCanvas = canvas;
  registration->registrationCanvas = registrationCanvas;
}

}  // namespace zorvik
