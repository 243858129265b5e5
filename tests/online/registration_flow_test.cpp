// The registration form in the real main scene: its rules, the keyboard, the player record and saved form
// it hands on, and the saved form filled back in.
#include "core/Bus.h"
#include "engine/Preferences.h"
#include "engine/SceneManager.h"
#include "online/LobbyManager2.h"
#include "online/RegistrationMngr.h"
#include "rx/MessageBroker.h"
#include "scene/MainScene.h"
#include "tests/online/OnlineHarness.h"
#include "ui/Button.h"
#include "ui/InputField.h"

namespace zorvik::onlinetest {
namespace {

using support::SceneDriver;

// Ends in a slash so that a field's name can be appended. It is wrapped in std::string at each
// use, since two C strings cannot be joined with +.
constexpr const char* kForm = "RegistrationCanvas/RegInputFieldHolder/";

// Looks the button up anew on every call, so nothing is held across a scene load. The object must
// carry a ui::Button, because the result is dereferenced.
ui::Button& Submit() { return *SceneDriver::Require("RegistrationCanvas/CreateRoomBtn").GetComponent<ui::Button>(); }

class RegistrationFlow : public OnlineTest {};

TEST_F(RegistrationFlow, SplashThenFormWhoseSubmitFollowsTheRules) {
  // The two steps bracket the change of screens: the splash is still up at 3.9 and gone by 4.1.
  Step(3.9);
  EXPECT_TRUE(SceneDriver::IsActive("SplashCanvas"));
  EXPECT_FALSE(SceneDriver::IsActive("RegistrationCanvas"));
  Step(0.2);
  EXPECT_FALSE(SceneDriver::IsActive("SplashCanvas"));
  ASSERT_TRUE(SceneDriver::IsActive("RegistrationCanvas"));

  // Tab walks name, e-mail, division, name; what is typed lands in the field that has the focus.
  ASSERT_TRUE(driver.Tap(std::string(kForm) + "NameInput"));
  driver.Type("Ann");
  driver.PressKey(ui::Key::Tab);
  // One frame passes after each Tab so the focus has moved before the next text is typed.
  driver.Frames(1);
  driver.Type("ann@x");
  driver.PressKey(ui::Key::Tab);
  driver.Frames(1);
  driver.Type("North");
  driver.PressKey(ui::Key::Tab);
  driver.Frames(1);
  // The third Tab wraps back to the name, where "e" is added to the kept "Ann" instead of
  // replacing it, giving "Anne".
  driver.Type("e");
  EXPECT_EQ(SceneDriver::TextOf(std::string(kForm) + "NameInput"), "Anne");
  EXPECT_EQ(SceneDriver::TextOf(std::string(kForm) + "EmailInput"), "ann@x");
  EXPECT_EQ(SceneDriver::TextOf(std::string(kForm) + "DivisionInput"), "North");
  // "ann@x" has no dotted ending, so the note shows. The consent is still unticked here too.
  Step(0.1);
  EXPECT_TRUE(SceneDriver::IsActive(std::string(kForm) + "InvalidTxt"));
  EXPECT_FALSE(Submit().interactable);

  auto* email = SceneDriver::Require(std::string(kForm) + "EmailInput").GetComponent<ui::InputField>();
  struct Case {
    const char* email;
    bool consent;
    bool note;
    bool submit;
  };
  const Case cases[] = {
      {"ann@example.com", false, false, false},  // no consent yet
      {"ann@example.com", true, false, true},
      {"ann@example.c0m", true, true, false},
      {"", true, true, false},  // clearing leaves the note as it was
      {"a@10.0.0.255", true, false, true},
  };
  bool ticked = false;
  for (const auto& c : cases) {
    email->SetText(c.email);
    // A tap flips the toggle, so it is tapped only when the wanted state differs: once in this
    // table, at the second row.
    if (c.consent != ticked) {
      ASSERT_TRUE(driver.Tap("RegistrationCanvas/GdprHolder/ConsentToggle"));
      ticked = c.consent;
    }
    Step(0.05);
    EXPECT_EQ(SceneDriver::IsActive(std::string(kForm) + "InvalidTxt"), c.note) << c.email;
    EXPECT_EQ(Submit().interactable, c.submit) << c.email;
  }

  // Enter in a field sends the form: the host-or-join choice replaces it.
  ASSERT_TRUE(driver.Tap(std::string(kForm) + "DivisionInput"));
  driver.PressKey(ui::Key::Return);
  driver.Frames(1);
  EXPECT_TRUE(SceneDriver::IsActive("HostOrJoinRoomCanvas/MainHostJoinScreen"));
  EXPECT_FALSE(SceneDriver::IsActive("RegistrationCanvas/RegInputFieldHolder"));
  EXPECT_FALSE(SceneDriver::IsActive("RegistrationCanvas/CreateRoomBtn"));
}

// The registration manager is made with the scene once and kept: a reload's copy goes, leaving the first one
// pointed at the new scene's screens.
TEST_F(RegistrationFlow, TheRegistrationManagerOutlivesAReloadAndTakesTheNewScreens) {
  Step(0.1);
  // A Ref turns false once its object is destroyed, which lets the same handles show after the
  // reload that the manager lived on and the old splash did not.
  engine::Ref<RegistrationMngr> kept(RegistrationMngr::Instance.get());
  ASSERT_TRUE(kept);
  engine::Ref<engine::GameObject> oldSplash(SceneDriver::Find("SplashCanvas"));
  EXPECT_EQ(kept->splashCanvas.get(), oldSplash.get());
  EXPECT_EQ(kept->registrationCanvas.get(), SceneDriver::Find("RegistrationCanvas"));

  engine::SceneManager::LoadScene(kMainSceneName);
  Step(0.1);
  EXPECT_FALSE(oldSplash) << "the first scene is gone";
  ASSERT_TRUE(kept);
  EXPECT_EQ(RegistrationMngr::Instance.get(), kept.get());
  // Counting the managers on the scene's roots finds a leftover copy, which comparing Instance
  // alone would miss.
  int managers = 0;
  for (engine::GameObject* root : engine::SceneRoots()) managers += root->GetComponent<RegistrationMngr>() ? 1 : 0;
  EXPECT_EQ(managers, 1);
  // Checked first because two null pointers would also compare equal on the next line.
  ASSERT_TRUE(kept->splashCanvas);
  EXPECT_EQ(kept->splashCanvas.get(), SceneDriver::Find("SplashCanvas"));
  EXPECT_EQ(kept->registrationCanvas.get(), SceneDriver::Find("RegistrationCanvas"));
}

TEST_F(RegistrationFlow, TakingTheFormMakesTheNicknameRecordAndSavedForm) {
  Register("Ann", "ann@example.com", "North");
  std::shared_ptr<User> carried;
  // Subscribed before the form is submitted, so the record is caught as it is published. Messages
  // with another ID give no data and are passed over.
  auto sub = rx::MessageBroker::Default().Receive<RXMsg>().Subscribe([&](const RXMsg& m) {
    if (auto u = BusData<MSG_ID::CC_ADD_NEW_USER>(m)) carried = u;
  });
  LobbyManager2::Instance->SetAndSubmitNewPlayerData();
  // The handler writes to a local by reference, so it is released as soon as the submission is
  // done.
  sub.Dispose();
  const std::string id = client().localPlayer().userId();
  // With an empty id the nickname checks below would accept a bare "Ann_".
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(client().localPlayer().nickName(), "Ann_" + id);
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->username, "Ann");
  EXPECT_EQ(carried->userInternalName, "Ann_" + id);
  EXPECT_EQ(carried->userEmail, "ann@example.com");
  EXPECT_EQ(carried->division, "North");
  // The form's missing age is 0 in the record but null in the saved text below, which is compared
  // whole, key order included.
  EXPECT_EQ(carried->userAge, 0);
  EXPECT_EQ(engine::Preferences::GetString("SavedRegFillData"),
            R"({"userName":"Ann","userEmail":"ann@example.com","userAge":null,"userDivision":"North"})");
  EXPECT_EQ(engine::Preferences::GetInt("isInitialData"), 1);
}

TEST_F(RegistrationFlow, AcceptingTheSavedFormFillsItAndTicksTheConsent) {
  engine::Preferences::SetString("SavedRegFillData",
                                 R"({"userName":"Bo","userEmail":"bo@example.org","userAge":null,"userDivision":"East"})");
  // Long enough to be past the splash, with the saved form stored beforehand.
  Step(4.6);
  LobbyManager2& lobby = *LobbyManager2::Instance;
  lobby.ShowHideRegFillDataPopup(true);
  ASSERT_TRUE(driver.Tap("RegistrationCanvas/RegistrationDataFillPopup/Panel/YesBtn"));
  Step(0.1);
  EXPECT_FALSE(SceneDriver::IsActive("RegistrationCanvas/RegistrationDataFillPopup"));
  EXPECT_EQ(SceneDriver::TextOf(std::string(kForm) + "NameInput"), "Bo");
  EXPECT_EQ(SceneDriver::TextOf(std::string(kForm) + "EmailInput"), "bo@example.org");
  EXPECT_EQ(SceneDriver::TextOf(std::string(kForm) + "DivisionInput"), "East");
  // The toggle was never tapped here, so the tick comes from accepting the saved form.
  EXPECT_TRUE(lobby.ConsentTicked());
  EXPECT_TRUE(Submit().interactable);

  // An unreadable saved form leaves the fields as they are.
  engine::Preferences::SetString("SavedRegFillData", "{not json");
  // "Kept" differs from the "Bo" filled in earlier, so both a repeated fill and a cleared field
  // would show.
  lobby.playerNameInput->SetText("Kept");
  lobby.UserRegistrationDataSelectionBtnClick(true);
  EXPECT_EQ(SceneDriver::TextOf(std::string(kForm) + "NameInput"), "Kept");
}

}  // namespace
}  // namespace zorvik::onlinetest
