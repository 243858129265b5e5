/*
 * Builds the canvas that carries the settings menu, the download, restart and error screens and
 * the terms views, and wires each button to a controller. Controllers are created first, because
 * listeners capture their pointers; widgets are then built, switched off where they must wait, and
 * handed to the controllers through public fields. From there on the controllers show and hide
 * them. Creation order matters twice: later siblings on the canvas cover earlier ones, and the
 * menu and campaign pictures are attached to root canvases found by name, so those canvases must
 * exist before this build runs.
 */
#include "scene/ContentScreens.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "content/APIMenuBtnHandler.h"
#include "content/AutoUpdateFromApiCtrl.h"
#include "content/GDRPScreenCtrl.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "engine/GameObject.h"
#include "presentation/SubMenuButtonMover.h"
#include "presentation/UIAnimController.h"
#include "scene/ContentMedia.h"
#include "scene/DeviceLayer.h"
#include "scene/QuizScreen.h"
#include "scene/QuizSprites.h"
#include "scene/QuizStyle.h"
#include "scene/Sprites.h"
#include "scene/Widgets.h"
#include "ui/Canvas.h"
#include "ui/Graphic.h"
#include "ui/RectTransform.h"
#include "ui/Button.h"
#include "ui/Dropdown.h"
#include "ui/Layout.h"
#include "ui/Text.h"

namespace zorvik {

using engine::GameObject;
namespace qs = quiz_style;
using namespace widgets;

namespace {

// Centred on its parent. The rounded sprite is painted at exactly the given size, so its corners
// are not stretched, and the white tint leaves the colour baked into the sprite unchanged.
GameObject* Panel(const std::string& name, GameObject* parent, int width, int height) {
  auto* go = Node(name, parent, {0, 0}, {static_cast<float>(width), static_cast<float>(height)});
  Img(go, {1, 1, 1, 1}, quiz_sprites::RoundedPanel(qs::kPopup, width, height), true);
  return go;
}

// A button whose caption is the interface text of `slot` once the texts are loaded.
ui::Button* SlotButton(const std::string& name, GameObject* parent, ui::Vector2 pos, float width, bool primary,
                       const std::string& caption, std::string_view slot) {
  auto* button = MakeButton(name, parent, pos, width, caption, primary);
  // An empty slot keeps `caption` as a fixed text; otherwise `caption` is what shows until the
  // slot's text arrives.
  if (!slot.empty()) BindUIText(slot, button);
  return button;
}


// Keeps `follower` shown exactly while `leader` is.
class ShownWith : public engine::Component {
 public:
  // Runs one pass at once, so the follower matches the leader straight away instead of from the
  // next frame on.
  void Set(GameObject* leader, GameObject* follower) {
    leader_ = leader;
    follower_ = follower;
    LateUpdate();
  }
  // Polls once a frame and switches the follower only when the two differ. It compares the
  // objects' own switches, not whether a parent hides them. The component has to sit on an object
  // that stays active while the leader is off, or the pass that should react would not run.
  void LateUpdate() override {
    if (leader_ && follower_ && follower_->activeSelf() != leader_->activeSelf())
      follower_->SetActive(leader_->activeSelf());
  }

 private:
  // Both are tested before use, so a pass before `Set`, or with either one empty, does nothing.
  engine::Ref<GameObject> leader_, follower_;
};

// Painted in the secondary text colour and stored under a fixed key, so the dropdowns share one
// sprite. A different shape or size needs a key of its own.
std::shared_ptr<media::Sprite> DownArrow() {
  return sprites::Cached("dropdown-arrow", [] {
    return sprites::Paint(32, 20, "DropdownArrow", [](float x, float y) {
      // A triangle whose half-width shrinks from 16 at y = 0 to 0 at y = 20. At y = 10 the
      // half-width is 8: x = 10 lies 6 from the middle and is painted, x = 4 lies 12 away and
      // stays clear.
      return std::abs(x - 16) <= 16 * (1 - y / 20) ? qs::kTextSecondary : ui::Color{0, 0, 0, 0};
    });
  });
}

// A dropdown whose list opens below it, one row per option.
ui::Dropdown* MakeDropdown(const std::string& name, GameObject* parent, ui::Vector2 pos, float width) {
  // Builds the closed box, then the list template below it, and adds the Dropdown component last,
  // once the parts it points to exist.
  const float h = qs::kButtonHeight;
  auto* go = Node(name, parent, pos, {width, h});
  auto* bg = Rounded(go, qs::kPanel);
  auto* caption = Txt(Stretched("Label", go, 12), "", qs::kBody, qs::kTextPrimary);
  caption->raycastTarget = false;
  // Drawn, not a text: the right-to-left switch hides the plain texts under a dropdown.
  auto* arrow = Img(Node("Arrow", go, {width / 2 - 36, 0}, {32, 20}), {1, 1, 1, 1}, DownArrow());
  arrow->raycastTarget = false;
  // The offset is half the box's height plus half the template's 320, so the template's top edge
  // meets the box's bottom edge. Change 320 and 160 together.
  auto* tmpl = Node("Template", go, {0, -(h / 2 + 160)}, {width, 320});
  Rounded(tmpl, qs::kPopup);
  auto* content = Stretched("Content", tmpl, 8);
  auto* rows = content->AddComponent<ui::VerticalLayoutGroup>();
  // The layout sets the rows' width and height. Without forced expansion a short list keeps its
  // normal row height instead of spreading over the 320 units.
  rows->childControlWidth = rows->childControlHeight = true;
  rows->childForceExpandHeight = false;
  rows->spacing = 6;
  auto* item = Node("Item", content, {}, {width - 16, h - 16});
  // Needed because the layout group controls the height: it takes the row's height from here, not
  // from the size given to the node.
  item->AddComponent<ui::LayoutElement>()->preferredHeight = h - 16;
  Rounded(item, qs::kPanel);
  auto* itemLabel = Txt(Stretched("Item Label", item, 8), "", qs::kBody, qs::kTextPrimary);
  itemLabel->raycastTarget = false;
  // The template is only the pattern for the list and its rows, so it stays hidden while the
  // dropdown is closed.
  tmpl->SetActive(false);
  auto* dd = go->AddComponent<ui::Dropdown>();
  dd->targetGraphic = bg;
  dd->captionText = caption;
  dd->itemText = itemLabel;
  dd->templateObject = tmpl;
  return dd;
}

// The terms of use and the privacy policy, one view each over the scene; the texts are shown as stored,
// never read as markup.
void BuildTermsScreen(GameObject* canvas, GDRPScreenCtrl* terms) {
  // Two levels of switches guard a view: this scrim and the view's own panel both start off, and
  // both must be on before a text can be seen.
  auto* screen = Scrim("GDPRCanvas", canvas);
  // Builds one view and returns its panel and its text. `close` is a member pointer, so the two
  // views share this code and still close through different controller methods.
  auto view = [&](const std::string& name, const std::string& title, std::string_view titleSlot,
                  const std::string& fallback, void (GDRPScreenCtrl::*close)()) {
    auto* panel = Panel(name, screen, 1500, 900);
    BindUIText(titleSlot, Label("Title", panel, {0, 380}, {1400, 70}, qs::kHeading, qs::kTextHighlight, title));
    // The grid is 1600 tall in a 620 window, which leaves 980 units to scroll. The text node below
    // has the same size as the grid, so a change to one needs the other.
    auto* grid = ScrollList("TextView", panel, {0, 10}, {1400, 620}, "TextGrid", {1380, 1600}, 0);
    auto* text = Txt(Node("Text", grid, {}, {1380, 1600}), fallback, qs::kBody, qs::kTextPrimary,
                     ui::TextAnchor::UpperLeft);
    auto* closeBtn = MakeButton("CloseBtn", panel, {0, -380}, 360, "Close", false);
    BindUIText("closeBtnTxt", closeBtn);
    // Copies `terms` and `close` into the listener. It runs long after this function has returned,
    // so it must not refer to the locals of the enclosing lambda.
    closeBtn->onClick.AddListener(terms, [terms, close] { (terms->*close)(); });
    panel->SetActive(false);
    return std::pair{panel, text};
  };
  auto [termsView, termsText] = view("TermsOfUseView", "Terms of use", "termsOfUseBtnTxt",
                                     "Play fairly and kindly. The full terms are shown once the content is downloaded.",
                                     &GDRPScreenCtrl::CloseTermsOfUseScreen);
  auto [privacyView, privacyText] =
      view("PrivacyPolicyView", "Privacy policy", "privacyPolicyBtnTxt",
           "Your name, e-mail and division are used for the game only. The full policy is shown once the content "
           "is downloaded.",
           &GDRPScreenCtrl::ClosePrivacyPolicyScreen);
  screen->SetActive(false);
  terms->GDPRCanvas = screen;
  terms->termsOfUseTextViewGO = termsView;
  terms->privacyPolicyTextViewGO = privacyView;
  terms->termsAndConditionsText = termsText;
  terms->privacyPolicyText = privacyText;
}

// The settings menu: a hidden opener in the top-left corner (five quick taps), the sub-menu buttons sliding
// in from the left, and the panel of the update and content views.
void BuildSettingsMenu(GameObject* canvas, UpdateAPIManager* manager) {
  // The campaign's stored logo, in the top-right corner of the registration screen; clear until one is stored.
  for (GameObject* root : engine::SceneRoots())
    if (root->name() == "RegistrationCanvas") {
      auto* logo = GameObject::Create("CampaignLogo", root);
      logo->SetSiblingIndex(1);  // under the screen's popups
      // The offsets are the margin plus half the logo's 320 by 160, which leaves the margin free
      // between the picture and the screen's edges.
      Place(logo, {1, 1}, {1, 1}, {-(qs::kMargin + 160), -(qs::kMargin + 80)}, {320, 160});
      auto* img = logo->AddComponent<ui::Image>();
      img->sprite = media::Sprite::FromTexture(std::make_shared<media::Texture2D>(1, 1));
      img->raycastTarget = false;
      manager->APILogoImgList.push_back(img);
    }

  // The opener sits in a corner of the registration screen, where no game control lies below it.
  GameObject* openerParent = canvas;
  // Without a registration screen the opener falls back to the content canvas, so the menu can
  // still be reached.
  for (GameObject* root : engine::SceneRoots())
    if (root->name() == "RegistrationCanvas") openerParent = root;
  auto* opener = GameObject::Create("APIMenuOpener", openerParent);
  // Under the screen's popups: a shown popup takes the taps in that corner too.
  int firstPopup = -1;
  // Finds the first child with "Popup" in its name. Taking that child's index puts the opener just
  // before it, so that popup and the siblings after it lie on top. With no match the opener stays
  // the last child, above its siblings. A popup named otherwise is not recognised here.
  for (GameObject* child : openerParent->children())
    if (child->name().find("Popup") != std::string::npos) {
      firstPopup = child->GetSiblingIndex();
      break;
    }
  if (firstPopup >= 0) opener->SetSiblingIndex(firstPopup);
  // A 240 square centred 120 in from both edges fills the corner exactly.
  Place(opener, {0, 1}, {0, 1}, {120, -120}, {240, 240});
  // Fully transparent, yet it has to be there: the image is what receives the taps.
  Img(opener, {0, 0, 0, 0}, true);
  auto* taps = opener->AddComponent<APIMenuBtnHandler>();
  taps->onTapClick.AddListener(manager, [manager] { manager->APISubMenuAnimateBtnClick(); });

  struct SubButton {
    const char* name;
    const char* caption;
    const char* slot;
    std::function<void()> click;
  };
  // Created before the strip, so the sliding buttons are drawn over the panel where the two
  // overlap.
  auto* panel = Panel("UpdateMenu", canvas, 1300, 760);
  const std::vector<SubButton> subButtons = {
      {"UpdateMenuBtn", "Update content", "updateContentBtnTxt", [manager] { manager->ClickOpenUpdateMenu(); }},
      {"ContentMenuBtn", "Change content", "changeContentBtnTxt",
       [manager] { manager->ClickOpenContentChangeMenu(); }},
      {"QuitBtn", "Quit", "quitBtnTxt", [manager] { manager->QuitApplication(); }},
  };
  const float width = 420;
  // The buttons wait clipped off the left edge of this strip and slide into it.
  auto* strip = GameObject::Create("SettingsSubMenu", canvas);
  // The strip is the button width plus a margin on both sides. Its centre lies at half of that, so
  // its left edge falls on the screen's left edge, and it stretches over the full height.
  Place(strip, {0, 0}, {0, 1}, {width / 2 + qs::kMargin, 0}, {width + 2 * qs::kMargin, 0});
  strip->AddComponent<ui::RectMask2D>();
  for (std::size_t i = 0; i < subButtons.size(); ++i) {
    // The last entry, Quit, is the only one in the secondary style. An entry appended after it
    // would take that style over.
    auto* button = MakeButton(subButtons[i].name, strip, {}, width, subButtons[i].caption, i + 1 < subButtons.size());
    // The first button lies 280 below the top, and each further one is a button height plus 24
    // lower.
    const float y = -(280 + static_cast<float>(i) * (qs::kButtonHeight + 24));
    // With its centre at -420 and a width of 420, a button spans -630 to -210, wholly left of the
    // strip's edge at 0, so the mask hides it.
    Place(button->gameObject(), {0, 1}, {0, 1}, {-width, y}, {width, qs::kButtonHeight});
    button->onClick.AddListener(manager, subButtons[i].click);
    BindUIText(subButtons[i].slot, button);
    auto* mover = button->gameObject()->AddComponent<SubMenuButtonMover>();
    // The hidden position must equal the one the button was just placed at, or the first slide
    // would start with a jump. The shown position is the middle of the strip; both share `y`, so
    // the move is purely horizontal.
    mover->SubMenuHideUIPos = {-width, y};
    mover->SubMenuViewUIPos = {qs::kMargin + width / 2, y};
    manager->apiSettingSubMenuBtnsToMove.push_back(button->gameObject());
  }

  auto* heading = Label("SelectContentTxt", panel, {0, 290}, {1100, 70}, qs::kHeading, qs::kTextHighlight,
                        "Choose campaign and language");
  BindUIText("settingsTitleTxt", heading);
  // Language spans x from 70 to 530 and campaign from -550 to 30, which leaves a gap of 40 between
  // them. The headings above repeat these centres and widths and must move along.
  auto* language = MakeDropdown("LanguageDropdown", panel, {300, 120}, 460);
  auto* campaign = MakeDropdown("CampaignDropdown", panel, {-260, 120}, 580);
  // The labels show with the heading of the content view. Not under the dropdowns: the right-to-left switch
  // leaves a dropdown's inner texts untranslated and hides them; not under the heading: its translator is a
  // copy of it, children and all.
  auto* labels = Node("ContentLabels", panel, {0, 200}, {1100, 50});
  // Sits on the panel because the heading is switched off below. The labels are still on when the
  // panel is hidden; the first frame after the panel opens brings them in line with the heading.
  panel->AddComponent<ShownWith>()->Set(heading->gameObject(), labels);
  BindUIText("languageLabelTxt", Label("LanguageHeading", labels, {300, 0}, {460, 50}, qs::kSmall,
                                       qs::kTextSecondary, "Language"));
  BindUIText("campaignLabelTxt", Label("CampaignHeading", labels, {-260, 0}, {580, 50}, qs::kSmall,
                                       qs::kTextSecondary, "Campaign"));
  // The new index is dropped. The manager holds both dropdowns, handed over at the end of this
  // function, so the handlers need no argument.
  campaign->onValueChanged.AddListener(manager, [manager](int) { manager->CampaignSelectionChange(); });
  language->onValueChanged.AddListener(manager, [manager](int) { manager->LanguageSelectionChange(); });
  auto* update = SlotButton("APIUpdateBtn", panel, {0, 40}, 620, true, "Download newest content",
                            "downloadNewestBtnTxt");
  // Only asks for confirmation; the download is decided by the answer given on the confirmation
  // screen. With no parser present the click does nothing.
  update->onClick.AddListener(manager, [] {
    if (auto* p = UpdateDataParser::Instance.get()) p->ShowHideDownloadConfirmation(true);
  });
  auto* close = SlotButton("CloseApiMenuBtn", panel, {0, -290}, 360, false, "Close", "closeBtnTxt");
  close->onClick.AddListener(manager, [manager, panel] { manager->CloseBtnClick(panel); });
  // The controls of both views start hidden inside the panel, so opening the panel alone shows
  // just its close button. The update and content entries of the sub-menu go through the manager,
  // which holds these controls.
  heading->gameObject()->SetActive(false);
  campaign->gameObject()->SetActive(false);
  language->gameObject()->SetActive(false);
  update->gameObject()->SetActive(false);
  panel->SetActive(false);

  // The content-loaded message shows over the scene whether the menu is open or not.
  auto* loaded = Label("CampaignSelectionMsgTxt", canvas, {0, 0}, {1700, 64}, qs::kBody, qs::kTextHighlight, "");
  Place(loaded->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -(qs::kMargin + 32)}, {1700, 64});
  // The message spans most of the screen's width, so it must let taps through to whatever lies
  // under it.
  loaded->raycastTarget = false;
  loaded->gameObject()->SetActive(false);

  manager->campaignDropDown = campaign;
  manager->languageDropDown = language;
  manager->APIUpdateBtn = update;
  manager->closeApiMenuBtn = close;
  manager->selectContentTextGO = heading->gameObject();
  manager->updateMenuGO = panel;
  manager->campaignSelectionMsgTxt = loaded;
}

}  // namespace

void BuildContentScreens() {
  auto* canvas = GameObject::Create("ContentCanvas");
  canvas->AddComponent<ui::RectTransform>();
  // Above the chat canvas at 35 and the tutorial canvas at 58, so these screens cover both.
  canvas->AddComponent<ui::Canvas>()->sortingOrder = 60;
  canvas->AddComponent<ui::CanvasScaler>();

  // The controllers get root objects of their own. Switching off a screen on the canvas therefore
  // does not stop the controller that has to switch it on again.
  GameObject::Create("UpdateDataParser")->AddComponent<UpdateDataParser>();
  auto* manager = GameObject::Create("UpdateAPIManager")->AddComponent<UpdateAPIManager>();
  auto* check = GameObject::Create("AutoUpdateFromApiCtrl")->AddComponent<AutoUpdateFromApiCtrl>();
  auto* terms = GameObject::Create("GDRPScreenCtrl")->AddComponent<GDRPScreenCtrl>();

  // Below every other content screen, so a popup or the restart screen covers the menu.
  BuildSettingsMenu(canvas, manager);
  BuildContentMedia(manager);

  // The check's screen: "connecting" while the list is asked for, the download popup while a run goes.
  auto* checkScreen = Scrim("AutoUpdateCanvas", canvas);
  auto* connecting = Label("ConnectingMsg", checkScreen, {0, 0}, {1200, 80}, qs::kHeading, qs::kTextPrimary,
                           "Connecting to server...");
  BindUIText("connectingToServerTxt", connecting);
  auto* popup = Panel("AutoUpdatePopup", checkScreen, 1100, 420);
  popup->AddComponent<UIAnimController>();
  BindUIText("downloadingContentTitleTxt", Label("Title", popup, {0, 130}, {1000, 70}, qs::kHeading,
                                                 qs::kTextHighlight, "Downloading new content"));
  auto* track = GameObject::Create("ProgressTrack", popup);
  Place(track, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 48});
  track->AddComponent<ui::Image>()->sprite = quiz_sprites::RoundedPanel(qs::kPanel, 900, 48);
  auto* fill = GameObject::Create("ProgressFill", track);
  // Stretched over the track and 12 smaller both ways, so a rim of 6 shows all round: 888 by 36
  // inside 900 by 48.
  Place(fill, {0, 0}, {1, 1}, {0, 0}, {-12, -12});
  auto* fillImg = fill->AddComponent<ui::Image>();
  fillImg->color = qs::kButtonPrimary;
  // Progress is shown through `fillAmount`, from 0 to 1, not by resizing the object. The manager
  // receives this image below as `downProgressImgObj`.
  fillImg->type = ui::Image::Type::Filled;
  fillImg->fillMethod = ui::Image::FillMethod::Horizontal;
  fillImg->fillAmount = 0;
  fillImg->raycastTarget = false;
  BindUIText("downloadRestartHintTxt", Label("Hint", popup, {0, -110}, {1000, 60}, qs::kSmall, qs::kTextSecondary,
                                             "The game restarts once the content is in place."));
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
  // The three buttons are 360 wide with centres 420 apart, so all of them fit side by side with
  // gaps of 60. The manager gets each one separately and can offer only those that suit the error.
  auto* closeBtn = SlotButton("CloseBtn", errorPanel, {420, -170}, 360, false, "Close", "closeBtnTxt");
  auto* retryBtn = SlotButton("RetryBtn", errorPanel, {-420, -170}, 360, true, "Retry", "retryBtnTxt");
  auto* restartErrBtn = SlotButton("RestartBtn", errorPanel, {0, -170}, 360, false, "Restart", "restartBtnTxt");
  closeBtn->onClick.AddListener(manager, [manager] { manager->HideServerErrorPopup(); });
  // Retry goes to the update check, which repeats its request; the other two buttons go to the
  // manager.
  retryBtn->onClick.AddListener(check, [check] { check->RecallAutoUpdate(); });
  restartErrBtn->onClick.AddListener(manager, [manager] { manager->RestartApplication(); });
  error->SetActive(false);

  // Asks before a run started by hand; the parser lives across reloads, so the buttons reach it at click time.
  auto* confirm = Scrim("DownloadConfirmation", canvas);
  auto* confirmPanel = Panel("DownloadConfirmationPanel", confirm, 1100, 420);
  BindUIText("downloadConfirmTxt",
             Label("ConfirmMsg", confirmPanel, {0, 70}, {1000, 200}, qs::kBody, qs::kTextPrimary,
                   "Download the newest content now? The game restarts when it is in place."));
  auto* yesBtn = SlotButton("YesBtn", confirmPanel, {-220, -120}, 360, true, "Download", "downloadBtnTxt");
  auto* noBtn = SlotButton("NoBtn", confirmPanel, {220, -120}, 360, false, "Not now", "notNowBtnTxt");
  // Yes and No report to the same parser method and differ only in the flag. The parser is looked
  // up at the click and may be absent, in which case nothing happens.
  yesBtn->onClick.AddListener(manager, [] {
    if (auto* p = UpdateDataParser::Instance.get()) p->DownloadConfirmationInputResult(true);
  });
  noBtn->onClick.AddListener(manager, [] {
    if (auto* p = UpdateDataParser::Instance.get()) p->DownloadConfirmationInputResult(false);
  });
  confirm->SetActive(false);
  manager->downloadConfirmationScreenGO = confirm;

  auto* extra = Scrim("ExtraDownloadScreen", canvas);
  BindUIText("preparingContentTxt", Label("ExtraDownloadMsg", extra, {0, 0}, {1200, 80}, qs::kHeading,
                                          qs::kTextPrimary, "Preparing content..."));
  device_layer::FadeInPage(extra);
  extra->SetActive(false);

  // The status line sits above every content screen, at the bottom of the safe area.
  auto* status = Label("DownloadStatusTxt", canvas, {0, 0}, {1600, 64}, qs::kBody, qs::kTextPrimary, "");
  // Half of the 64 height is added to the margin, so the line's lower edge, not its centre, keeps
  // the margin.
  Place(status->gameObject(), {0.5f, 0}, {0.5f, 0}, {0, qs::kMargin + 32}, {1600, 64});
  status->gameObject()->SetActive(false);

  auto* alert = GameObject::Create("ApiAlertSign", canvas);
  Place(alert, {1, 1}, {1, 1}, {-(qs::kMargin + 40), -(qs::kMargin + 40)}, {80, 80});
  alert->AddComponent<ui::Image>()->sprite = quiz_sprites::Disc(qs::Hex(0xE63946));
  Label("Mark", alert, {0, 0}, {80, 80}, qs::kHeading, qs::kTextPrimary, "!");
  alert->SetActive(false);
  // Stays switched on, unlike the sign beside it: with an empty text there is nothing to see until
  // a message is set.
  auto* alertMsg = Label("CampaignErrorMsgTxt", canvas, {0, 0}, {900, 60}, qs::kSmall, qs::kTextHighlight, "");
  // The right edge falls at the margin plus 110 (560 less half of 900) and the sign's left edge at
  // the margin plus 80, which leaves a gap of 30. The right alignment makes a short message end
  // next to the sign.
  Place(alertMsg->gameObject(), {1, 1}, {1, 1}, {-(qs::kMargin + 560), -(qs::kMargin + 40)}, {900, 60});
  alertMsg->alignment = text::TextAnchor::MiddleRight;

  // Built last, so an open terms view covers everything else on this canvas.
  BuildTermsScreen(canvas, terms);

  // The remaining parts the manager drives. The menu's own controls were handed over in
  // `BuildSettingsMenu`, so a new widget has to be assigned in one of the two places before the
  // manager can use it.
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

// Makes the file-local `Panel` available to other screens, so the turn tutorial's panel gets the
// same look as the popups here.
GameObject* ContentPanel(const std::string& name, GameObject* parent, int width, int height) {
  return Panel(name, parent, width, height);
}

}  // namespace zorvik
