/*
 * Checks text entry on phone pages: an on-screen keyboard that types into the tapped field, and a
 * controller that closes a focused field when the user taps elsewhere. The fixture builds a form
 * with two fields, a keyboard with three layouts, and a template for the close button. Page
 * messages tell the keyboard and the controller separately whether the device is a phone, and the
 * keyboard opens only after its own flag is set. Components are attached to inactive objects,
 * given their references and then switched on, so their start-up code finds those references in
 * place.
 */
#include <gtest/gtest.h>

#include "device/Device.h"
#include "engine/Engine.h"
#include "engine/Templates.h"
#include "platform/ui/UiFixture.h"
#include "presentation/KeyboardScript.h"
#include "presentation/WebGLInputCtrl.h"

namespace {

constexpr double kDt = 0.02;
using namespace zorvik;

// A form with two fields, the keyboard canvas with three layouts and a few keys, and the tap catcher.
class Keyboard : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    device::ResetDevice();
    // Has to be registered before the controller is switched on, because the controller builds its
    // close button from this name. The image has alpha 0: it cannot be seen, yet the last test
    // still closes the keyboard by tapping it.
    engine::RegisterTemplate("CloseKeyboardBtnT", [](engine::GameObject& root) {
      ui::RectTransform::Of(&root);
      root.AddComponent<ui::Image>()->color.a = 0;
      root.AddComponent<CloseKeyboardButton>();
    });
    auto* form = Canvas("Form");
    auto* panel = Rect("Panel", form, {0, 100}, {900, 400});
    name = Field("Name", panel, {0, 100});
    name->gameObject()->AddComponent<DetectInputFocus>();
    mail = Field("Mail", panel, {0, -100});
    mail->gameObject()->AddComponent<DetectInputFocus>();

    auto* kb = Canvas("KeyboardCanvas", 5);
    keys = Rect("Keys", kb, {0, -250}, {1200, 300});
    small = Rect("EngLayoutSml", keys, {0, 0}, {1200, 300});
    big = Rect("EngLayoutBig", keys, {0, 0}, {1200, 300});
    symbols = Rect("SymbLayout", keys, {0, 0}, {1200, 300});
    big->SetActive(false);
    symbols->SetActive(false);
    // The whole key panel starts hidden, with the small letters as the one active layout inside
    // it, so opening the panel shows those keys at once.
    keys->SetActive(false);
    auto* host = engine::GameObject::Create("Keyboard");
    host->SetActive(false);
    keyboard = host->AddComponent<KeyboardScript>();
    keyboard->keyboardCanvas = keys;
    keyboard->EngLayoutSml = small;
    keyboard->EngLayoutBig = big;
    keyboard->SymbLayout = symbols;
    for (const char* k : {"a", "b", "c", " "}) {
      // The list's size before the push gives the column: x runs -300, -180, -60, 60, which leaves
      // the backspace at 300 clear. The blank key's name is "Key " with a trailing space, and the
      // tap paths need that space.
      auto* key = Button(std::string("Key") + k, small, {-300.0f + 120.0f * static_cast<float>(keyButtons.size()), 0},
                         {100, 80});
      // Capturing k by value copies a pointer to a string literal, which outlives the loop. The
      // instance is looked up at click time, so a click without a live keyboard does nothing.
      key->onClick.AddListener(key, [k] {
        if (KeyboardScript::Instance) KeyboardScript::Instance->alphabetFunction(k);
      });
      keyButtons.push_back(key);
    }
    back = Button("KeyBack", small, {300, 0}, {100, 80});
    back->onClick.AddListener(back, [] {
      if (KeyboardScript::Instance) KeyboardScript::Instance->BackSpace();
    });
    host->SetActive(true);

    auto* ctrlGo = engine::GameObject::Create("InputCtrl", form);
    ctrlGo->SetActive(false);
    ctrl = ctrlGo->AddComponent<WebGLInputCtrl>();
    ctrl->closeKeyboardBtnTemplate = "CloseKeyboardBtnT";
    ctrlGo->SetActive(true);
    engine::RunFrames(1, kDt);
  }
  void TearDown() override {
    // The registration is made outside the scene objects, so it is taken back here and made again
    // by the next SetUp.
    engine::UnregisterTemplate("CloseKeyboardBtnT");
    device::ResetDevice();
    UiTest::TearDown();
  }
  // Takes the receiver as a parameter because the phone flag is sent to two of them,
  // KeyboardScript and WebGLInputCtrl.
  void Page(const char* receiver, const char* op, const std::string& text) {
    device::DeliverPageMessage(receiver, op, text);
    engine::RunFrames(1, kDt);
  }
  ui::InputField* name = nullptr;
  ui::InputField* mail = nullptr;
  engine::GameObject *keys = nullptr, *small = nullptr, *big = nullptr, *symbols = nullptr;
  KeyboardScript* keyboard = nullptr;
  std::vector<ui::Button*> keyButtons;
  ui::Button* back = nullptr;
  WebGLInputCtrl* ctrl = nullptr;
};

// The keys carry no target of their own; they type into the field tapped last. After the switch to
// the second field, the first must keep "ab " unchanged.
TEST_F(Keyboard, OnAPhonePageATappedFieldOpensTheKeyboardAndItsKeysTypeIntoThatField) {
  EXPECT_TRUE(engine::Log::Contains("DeviceType - not mobile"));
  EXPECT_TRUE(driver.Tap(*name->gameObject()));
  EXPECT_FALSE(keys->activeSelf());  // not a phone: the keyboard stays closed
  Page("KeyboardScript", "IsMobileDevice", "true");
  EXPECT_TRUE(keyboard->isMobileDevice);
  EXPECT_TRUE(driver.Tap(*name->gameObject()));
  EXPECT_TRUE(keys->activeSelf());
  for (const char* k : {"Keys/EngLayoutSml/Keya", "Keys/EngLayoutSml/Keyb", "Keys/EngLayoutSml/Key ",
                        "Keys/EngLayoutSml/Keyc"})
    EXPECT_TRUE(driver.Tap(std::string("KeyboardCanvas/") + k)) << k;
  EXPECT_EQ(name->text(), "ab c");
  EXPECT_TRUE(driver.Tap("KeyboardCanvas/Keys/EngLayoutSml/KeyBack"));
  EXPECT_EQ(name->text(), "ab ");
  EXPECT_TRUE(driver.Tap(*mail->gameObject()));
  EXPECT_TRUE(driver.Tap("KeyboardCanvas/Keys/EngLayoutSml/Keyc"));
  EXPECT_EQ(mail->text(), "c");
  EXPECT_EQ(name->text(), "ab ");
  // Aims the keyboard at the field directly, since the following steps change its text without a
  // tap.
  keyboard->TextField = mail;
  mail->SetText("");
  keyboard->BackSpace();  // empty: nothing
  EXPECT_EQ(mail->text(), "");
  // The text is 7 bytes in UTF-8: two for the accented letter, one for "a" and four for the last
  // character. Backspace must remove those four together, leaving 3 bytes; taking a single byte
  // would leave a broken sequence.
  mail->SetText("éa\xF0\x9F\x98\x80");
  keyboard->BackSpace();
  EXPECT_EQ(mail->text(), "éa");  // a whole character goes
  keyboard->ShowLayout(symbols);
  EXPECT_TRUE(symbols->activeSelf());
  EXPECT_FALSE(small->activeSelf());
  keyboard->CloseInputKeyboard();
  EXPECT_FALSE(keys->activeSelf());
}

// The rows depend on their order, because an empty text keeps the previous state: the first empty
// row stays true after "true", the last stays false after "yes". Any other text that is not
// exactly "true" clears the flag, even "True".
TEST_F(Keyboard, MobileFlagsTakeOnlyTheExactTrueAndIgnoreEmptyTexts) {
  struct Row {
    const char* text;
    bool after;
  } rows[] = {{"true", true}, {"", true}, {"True", false}, {"true", true}, {"yes", false}, {"", false}};
  for (const auto& r : rows) {
    Page("KeyboardScript", "IsMobileDevice", r.text);
    Page("WebGLInputCtrl", "SetIsMobileDevice", r.text);
    EXPECT_EQ(keyboard->isMobileDevice, r.after) << '"' << r.text << '"';
    EXPECT_EQ(ctrl->Is_MobileDevice(), r.after) << '"' << r.text << '"';
  }
  EXPECT_TRUE(engine::Log::Contains("SetIsMobileDevice: True"));
  EXPECT_TRUE(engine::Log::Contains("SetIsMobileDevice: False"));
  keyboard->ShowLayout(big);  // not a phone now
  EXPECT_FALSE(keys->activeSelf());
  EXPECT_FALSE(big->activeSelf());
}

// Focusing moves the close button and the catcher into the field's own parent and fixes their
// order. Timing then decides whether a release closes the keyboard.
TEST_F(Keyboard, FocusPutsTheCatcherUnderTheFieldAndAShortTapClosesButALongOneDoesNot) {
  auto* btn = ctrl->closeKeyboardBtnGO.get();
  auto* catcher = ctrl->fuseImgForUnfocusBgBtn_GO.get();
  ASSERT_TRUE(btn && catcher);
  EXPECT_FALSE(btn->activeSelf());
  EXPECT_EQ(catcher->name(), "FuseImgForUnfocusBg");
  ctrl->FocusInput(name);
  engine::GameObject* panel = name->gameObject()->parent();
  EXPECT_EQ(btn->parent(), panel);
  EXPECT_EQ(catcher->parent(), panel);
  // The panel now holds four children in the order other field, button, catcher, focused field, so
  // the last three indices are 1, 2 and 3. If the field were not last, the catcher would cover it.
  const int n = panel->childCount();
  EXPECT_EQ(panel->GetChild(n - 1), name->gameObject());
  EXPECT_EQ(panel->GetChild(n - 2), catcher);
  EXPECT_EQ(panel->GetChild(n - 3), btn);
  ui::LayoutSystem::ForceUpdate();
  const ui::Rect field = support::SceneDriver::WorldRectOf("Form/Panel/Name");
  const ui::Rect caught = support::SceneDriver::WorldRectOf("Form/Panel/FuseImgForUnfocusBg");
  EXPECT_NEAR(caught.x, field.x, 0.01f);
  EXPECT_NEAR(caught.width, field.width, 0.01f);
  // The button spans the full 1280 of the canvas although its parent panel is 900 wide; taps
  // beside the panel have to reach it too.
  EXPECT_NEAR(support::SceneDriver::WorldRectOf("Form/Panel/CloseKeyboardBtnT").width, 1280.0f, 0.01f);

  ctrl->FocusInput(mail);  // the next field takes them along
  EXPECT_EQ(panel->GetChild(panel->childCount() - 1), mail->gameObject());
  EXPECT_EQ(panel->GetChild(panel->childCount() - 2), catcher);

  // The limit lies between 0.3 and 0.6 s. The long press runs first and must leave the button
  // active; the short one then closes it.
  struct Row {
    double held;
    bool closes;
  } rows[] = {{0.6, false}, {0.3, true}};
  for (const auto& r : rows) {
    btn->SetActive(true);
    ctrl->StartCountTouchTime();
    engine::RunFor(r.held, kDt);
    ctrl->CloseKeyboardBtn();
    EXPECT_EQ(!btn->activeSelf(), r.closes) << r.held;
  }
  EXPECT_FALSE(catcher->activeSelf());
  // Zero stands for "no press recorded". Closing resets it, so a release without a new
  // StartCountTouchTime, as in the next lines, is ignored.
  EXPECT_EQ(ctrl->startTime, 0.0f);
  btn->SetActive(true);
  ctrl->CloseKeyboardBtn();  // no press recorded since the close
  EXPECT_TRUE(btn->activeSelf());

  // Through the pointer: a tap on the button outside the field closes it.
  ctrl->FocusInput(name);
  // A quick tap far from the fields; it has to trigger both the start of the timing and the close
  // through real pointer events.
  driver.TapAt({40, 40});
  EXPECT_FALSE(btn->activeSelf());
}

}  // namespace
