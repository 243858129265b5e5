// The registration form: a centred column with name, e-mail, division, the terms tick and submit; the offer
// to fill the form from the last registration; the room error text.
#include "content/GDRPScreenCtrl.h"
#include "engine/GameObject.h"
#include "online/LobbyManager2.h"
#include "scene/BoardStyle.h"
#include "scene/DeviceLayer.h"
#include "scene/LobbyScreens.h"
#include "scene/QuizScreen.h"
#include "scene/Widgets.h"
#include "ui/EventSystem.h"
#include "ui/Button.h"
#include "ui/InputField.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;
using engine::GameObject;

namespace {
// Enter in any field submits the form when it may be submitted.
void SubmitOnEnter(ui::InputField* field, ui::Button* submit, LobbyManager2* lobby) {
  // The button is kept as a Ref and tested before use, and the lobby is looked up again when the
  // event comes, so neither is assumed to be there still.
  field->onEndEdit.AddListener(lobby, [submit = engine::Ref<ui::Button>(submit)](const std::string&) {
    // Editing also ends when a field merely loses focus, so the key is checked; otherwise moving
    // from name to e-mail could submit the form. Both Enter keys count.
    const bool enter = ui::Input::GetKeyDown(ui::Key::Return) || ui::Input::GetKeyDown(ui::Key::KeypadEnter);
    // The button's state is the gate: while submit is not interactable, Enter does nothing, just
    // like a click.
    if (enter && submit && submit->IsActiveAndInteractable())
      if (LobbyManager2* l = LobbyManager2::Instance.get()) l->ShowHostOrJoinScreenBtnClick();
  });
}
}  // namespace

// Returns the canvas switched off, for the caller to show. Without a lobby manager the form is
// still built and its texts bound, but submit, Yes and No do nothing.
GameObject* BuildRegistrationScreen() {
  LobbyManager2* lobby = SceneComponent<LobbyManager2>("LobbyManager");
  auto* canvas = ScreenCanvas("RegistrationCanvas", 5);
  Img(Stretched("Background", canvas), st::kBackground, true);
  auto* heading = Node("Heading", canvas, {0, 400}, {1200, 90});
  BindUIText("regHeadingTxt", Txt(heading, "Register to play", st::kHeading, st::kTextPrimary));
  device_layer::FadeInPage(heading);  // the heading only: the fade frees buttons, and Continue waits for the form

  auto* fields = Node("RegInputFieldHolder", canvas, {0, 120}, {720, 420});
  auto* name = MakeInput("NameInput", fields, {0, 150}, 720, "Your name");
  auto* email = MakeInput("EmailInput", fields, {0, 40}, 720, "E-mail address");
  email->contentType = ui::InputField::ContentType::EmailAddress;
  email->characterLimit = 80;
  auto* invalid = Node("InvalidTxt", fields, {0, -22}, {720, 36});
  auto* invalidText = Txt(invalid, "Please enter a valid e-mail address", st::kSmall, st::kSnakeB);
  invalid->SetActive(false);
  auto* division = MakeInput("DivisionInput", fields, {0, -84}, 720, "Division");
  // These calls bind the placeholders, so a change of language leaves typed input alone.
  BindUIText("regNamePlaceholderTxt", name);
  BindUIText("regEmailPlaceholderTxt", email);
  BindUIText("regDivisionPlaceholderTxt", division);
  BindUIText("invalidEmailTxt", invalidText);

  auto* gdpr = Node("GdprHolder", canvas, {0, -110}, {720, 72});
  auto* consent = MakeToggle("ConsentToggle", gdpr, {0, 0},
                             "I have read and accept the Terms of Use and the Privacy Policy.");
  // A toggle's label is a child named Label, not Text, so it is bound as a plain text with its own
  // smallest size of 18. Both lookups are used without a null test: MakeToggle has to keep that
  // child and its text.
  BindUIText("readPrivacyTxt", BestFit(consent->gameObject()->FindChild("Label")->GetComponent<ui::Text>(), 18));
  // The tick only sets the flag on the terms controller, which is looked up at the moment of the
  // change, so this screen can be built before the controller exists.
  consent->onValueChanged.AddListener(consent, [](bool on) {
    if (GDRPScreenCtrl* terms = GDRPScreenCtrl::Instance.get()) terms->isGDRPSelected = on;
  });

  // The texts behind the tick, beside it.
  auto* termsBtn = MakeButton("TermsOfUseBtn", canvas, {600, -110}, 340, "Terms of use", false);
  // Both buttons begin at 600 - 170 = 430, clear of the form column, which ends at 360.
  auto* privacyBtn = MakeButton("PrivacyPolicyBtn", canvas, {600, -214}, 340, "Privacy policy", false);
  termsBtn->onClick.AddListener(termsBtn, [] {
    if (GDRPScreenCtrl* terms = GDRPScreenCtrl::Instance.get()) terms->OpenTermsOfUseScreen();
  });
  BindUIText("termsOfUseBtnTxt", termsBtn);
  BindUIText("privacyPolicyBtnTxt", privacyBtn);
  privacyBtn->onClick.AddListener(privacyBtn, [] {
    if (GDRPScreenCtrl* terms = GDRPScreenCtrl::Instance.get()) terms->OpenPrivacyPolicyScreen();
  });

  auto* submit = MakeButton("CreateRoomBtn", canvas, {0, -230}, 720, "Play", true);
  BindUIText("regSubmitBtnTxt", submit);
  // Submit starts locked and nothing in this function unlocks it; the lobby gets the button's
  // object as createRoomBtn.
  submit->interactable = false;

  auto* errorBox = Node("RoomErrorMsg", canvas, {0, -360}, {1400, 90});
  // The error text has no slot because its words are not fixed: it starts empty and the lobby
  // receives it to fill in.
  auto* errorText = Txt(errorBox, "", st::kBody, st::kTextHighlight);
  errorBox->SetActive(false);
  auto* missing = Node("DataMissingAlert", canvas, {0, -440}, {1400, 60});
  auto* missingText = Txt(missing, "The game content is missing. Please update it from the settings.", st::kSmall,
                          st::kTextHighlight);
  BindUIText("dataMissingAlertTxt", missingText);
  missing->SetActive(false);

  // Popup returns the object to switch on and off and writes the inner panel here; the contents go
  // under the panel.
  GameObject* panel = nullptr;
  auto* offer = Popup("RegistrationDataFillPopup", canvas, {900, 420}, &panel);
  BindUIText("regFillOfferTxt", Txt(Node("Text", panel, {0, 90}, {800, 160}),
                                    "Fill in the form with your last registration?", st::kBody, st::kTextPrimary));
  auto* yes = MakeButton("YesBtn", panel, {-180, -110}, 320, "Yes", true);
  auto* no = MakeButton("NoBtn", panel, {180, -110}, 320, "No", false);
  BindUIText("yesBtnTxt", yes);
  BindUIText("noBtnTxt", no);
  offer->SetActive(false);

  if (lobby) {
    lobby->playerNameInput = name;
    lobby->emailInput = email;
    lobby->divisionInput = division;
    lobby->invalidTxt = invalidText;
    lobby->regInputFieldHolder = fields;
    lobby->gdprHolder = gdpr;
    lobby->createRoomBtn = submit->gameObject();
    lobby->registrationDataFillPopup = offer;
    lobby->roomErrorMsgTextbox = errorText;
    lobby->dataMissingAlertText = missingText;
    // A click and the Enter key end in the same lobby call, so a change to submitting belongs
    // there.
    submit->onClick.AddListener(lobby, [lobby] { lobby->ShowHostOrJoinScreenBtnClick(); });
    yes->onClick.AddListener(lobby, [lobby] { lobby->UserRegistrationDataSelectionBtnClick(true); });
    no->onClick.AddListener(lobby, [lobby] { lobby->UserRegistrationDataSelectionBtnClick(false); });
    // Each of the three fields submits on Enter, not just the last.
    for (auto* f : {name, email, division}) SubmitOnEnter(f, submit, lobby);
  }
  // Stands outside the lobby test, as opening the keyboard does not depend on the lobby.
  for (auto* f : {name, email, division}) device_layer::FocusOpensKeyboard(f);
  canvas->SetActive(false);
  return canvas;
}

}  // namespace zorvik
