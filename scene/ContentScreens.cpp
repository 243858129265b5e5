#include "scene/ContentScreens.h"

#include <string>
#include <string_view>

#include "content/AutoUpdateFromApiCtrl.h"
#include "content/GDRPScreenCtrl.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "engine/GameObject.h"
#include "presentation/UIAnimController.h"
#include "scene/DeviceLayer.h"
#include "scene/QuizScreen.h"
#include "scene/QuizSprites.h"
#include "scene/QuizStyle.h"
#include "scene/Widgets.h"
#include "ui/Canvas.h"
#include "ui/Graphic.h"
#include "ui/RectTransform.h"
#include "ui/Button.h"
#include "ui/Text.h"

namespace zorvik {

using engine::GameObject;
namespace qs = quiz_style;
using namespace widgets;

namespace {

GameObject* Panel(const std::string& name, GameObject* parent, int width, int height) {
  auto* go = Node(name, parent, {0, 0}, {static_cast<float>(width), static_cast<float>(height)});
  Img(go, {1, 1, 1, 1}, quiz_sprites::RoundedPanel(qs::kPopup, width, height), true);
  return go;
}

// A button whose caption is the interface text of `slot` once the texts are loaded.
ui::Button* SlotButton(const std::string& name, GameObject* parent, ui::Vector2 pos, float width, bool primary,
                       const std::string& caption, std::string_view slot) {
  auto* button = MakeButton(name, parent, pos, width, caption, primary);
  if (!slot.empty()) BindUIText(slot, button->gameObject()->FindChild("Text")->GetComponent<ui::Text>());
  return button;
}

}  // namespace

void BuildContentScreens() {
  auto* canvas = GameObject::Create("ContentCanvas");
  canvas->AddComponent<ui::RectTransform>();
  canvas->AddComponent<ui::Canvas>()->sortingOrder = 60;
  canvas->AddComponent<ui::CanvasScaler>();

  GameObject::Create("UpdateDataParser")->AddComponent<UpdateDataParser>();
  auto* manager = GameObject::Create("UpdateAPIManager")->AddComponent<UpdateAPIManager>();
  auto* check = GameObject::Create("AutoUpdateFromApiCtrl")->AddComponent<AutoUpdateFromApiCtrl>();
  GameObject::Create("GDRPScreenCtrl")->AddComponent<GDRPScreenCtrl>();

  // The check's screen: "connecting" while the list is asked for, the download popup while a run goes.
  auto* checkScreen = Scrim("AutoUpdateCanvas", canvas);
  auto* connecting = Label("ConnectingMsg", checkScreen, {0, 0}, {1200, 80}, qs::kHeading, qs::kTextPrimary,
                           "Connecting to server...");
  auto* popup = Panel("AutoUpdatePopup", checkScreen, 1100, 420);
  popup->AddComponent<UIAnimController>();
  Label("Title", popup, {0, 130}, {1000, 70}, qs::kHeading, qs::kTextHighlight, "Downloading new content");
  auto* track = GameObject::Create("ProgressTrack", popup);
  Place(track, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 48});
  track->AddComponent<ui::Image>()->sprite = quiz_sprites::RoundedPanel(qs::kPanel, 900, 48);
  auto* fill = GameObject::Create("ProgressFill", track);
  Place(fill, {0, 0}, {1, 1}, {0, 0}, {-12, -12});
  auto* fillImg = fill->AddComponent<ui::Image>();
  fillImg->color = qs::kButtonPrimary;
  fillImg->type = ui::Image::Type::Filled;
  fillImg->fillMethod = ui::Image::FillMethod::Horizontal;
  fillImg->fillAmount = 0;
  fillImg->raycastTarget = false;
  Label("Hint", popup, {0, -110}, {1000, 60}, qs::kSmall, qs::kTextSecondary,
        "The game restarts once the content is in place.");
  popup->SetActive(false);
  connecting->gameObject()->SetActive(false);
  checkScreen->SetActive(false);
  check->autoUpdateCanvasGO = checkScreen;
  check->connectingToServerMsgGO = connecting->gameObject();
  check->autoUpdatePopupGO = popup;

  auto* restart = Scrim("RestartScreen", canvas);
  auto* restartPanel = Panel("RestartPanel", restart, 1100, 420);
  auto* restartMsg = Label("RestartMsg", restartPanel, {0, 70}, {1000, 200}, qs::kBody, qs::kTextPrimary,
                           "The new content is ready. Restart to play with it.");
  auto* restartBtn = SlotButton("RestartBtn", restartPanel, {0, -120}, 420, true, "Restart", "restartBtnTxt");
  restartBtn->onClick.AddListener(manager, [manager] { manager->RestartApplication(); });
  restartPanel->AddComponent<UIAnimController>()->thisAnimStyle = UIAnimController::AnimationStyle::PunchAnim;
  device_layer::FadeInPage(restart);
  restart->SetActive(false);

  auto* error = Scrim("ServerErrorPopup", canvas);
  auto* errorPanel = Panel("ServerErrorPanel", error, 1400, 520);
  errorPanel->AddComponent<UIAnimController>();
  auto* errorMsg = Label("ServerErrorMsgTxt", errorPanel, {0, 90}, {1300, 260}, qs::kBody, qs::kTextPrimary, "");
  auto* closeBtn = SlotButton("CloseBtn", errorPanel, {420, -170}, 360, false, "Close", "");
  auto* retryBtn = SlotButton("RetryBtn", errorPanel, {-420, -170}, 360, true, "Retry", "retryBtnTxt");
  auto* restartErrBtn = SlotButton("RestartBtn", errorPanel, {0, -170}, 360, false, "Restart", "restartBtnTxt");
  closeBtn->onClick.AddListener(manager, [manager] { manager->HideServerErrorPopup(); });
  retryBtn->onClick.AddListener(check, [check] { check->RecallAutoUpdate(); });
  restartErrBtn->onClick.AddListener(manager, [manager] { manager->RestartApplication(); });
  error->SetActive(false);

  // Asks before a run started by hand; the parser lives across reloads, so the buttons reach it at click time.
  auto* confirm = Scrim("DownloadConfirmation", canvas);
  auto* confirmPanel = Panel("DownloadConfirmationPanel", confirm, 1100, 420);
  Label("ConfirmMsg", confirmPanel, {0, 70}, {1000, 200}, qs::kBody, qs::kTextPrimary,
        "Download the newest content now? The game restarts when it is in place.");
  auto* yesBtn = MakeButton("YesBtn", confirmPanel, {-220, -120}, 360, "Download", true);
  auto* noBtn = MakeButton("NoBtn", confirmPanel, {220, -120}, 360, "Not now", false);
  yesBtn->onClick.AddListener(manager, [] {
    if (auto* p = UpdateDataParser::Instance.get()) p->DownloadConfirmationInputResult(true);
  });
  noBtn->onClick.AddListener(manager, [] {
    if (auto* p = UpdateDataParser::Instance.get()) p->DownloadConfirmationInputResult(false);
  });
  confirm->SetActive(false);
  manager->downloadConfirmationScreenGO = confirm;

  auto* extra = Scrim("ExtraDownloadScreen", canvas);
  Label("ExtraDownloadMsg", extra, {0, 0}, {1200, 80}, qs::kHeading, qs::kTextPrimary, "Preparing content...");
  device_layer::FadeInPage(extra);
  extra->SetActive(false);

  // The status line sits above every content screen, at the bottom of the safe area.
  auto* status = Label("DownloadStatusTxt", canvas, {0, 0}, {1600, 64}, qs::kBody, qs::kTextPrimary, "");
  Place(status->gameObject(), {0.5f, 0}, {0.5f, 0}, {0, qs::kMargin + 32}, {1600, 64});
  status->gameObject()->SetActive(false);

  auto* alert = GameObject::Create("ApiAlertSign", canvas);
  Place(alert, {1, 1}, {1, 1}, {-(qs::kMargin + 40), -(qs::kMargin + 40)}, {80, 80});
  alert->AddComponent<ui::Image>()->sprite = quiz_sprites::Disc(qs::Hex(0xE63946));
  Label("Mark", alert, {0, 0}, {80, 80}, qs::kHeading, qs::kTextPrimary, "!");
  alert->SetActive(false);
  auto* alertMsg = Label("CampaignErrorMsgTxt", canvas, {0, 0}, {900, 60}, qs::kSmall, qs::kTextHighlight, "");
  Place(alertMsg->gameObject(), {1, 1}, {1, 1}, {-(qs::kMargin + 560), -(qs::kMargin + 40)}, {900, 60});
  alertMsg->alignment = text::TextAnchor::MiddleRight;

  manager->downProgressImgObj = fillImg;
  manager->downloadStatusTxt = status;
  manager->restartScreen = restart;
  manager->downldCompleteRestartTxtGO = restartMsg->gameObject();
  manager->serverErrorMsgPopup = error;
  manager->serverErrorMsgTxt = errorMsg;
  manager->closeServerErrorPopupBtn = closeBtn->gameObject();
  manager->retryFromServerErrorPopupBtn = retryBtn->gameObject();
  manager->restartFromServerErrorPopupBtn = restartErrBtn->gameObject();
  manager->apiAlertSignGO = alert;
  manager->campaignErrorMsgTxt = alertMsg;
  manager->extraDownloadScreenGO = extra;
}

}  // namespace zorvik
