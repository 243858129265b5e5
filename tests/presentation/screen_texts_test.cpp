// The screens' fixed texts follow the campaign language: the sample content downloaded, then English,
// Romanian, Arabic and English again chosen in the settings menu. Each time a few texts of every screen show
// the chosen language's words; in Arabic they are shown shaped by their translators, and back in English
// nothing shaped is left anywhere.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/UpdateAPIManager.h"
#include "content/UpdateRecords.h"
#include "engine/Templates.h"
#include "json/Json.h"
#include "online/HostJoinRoomManager.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"
#include "text/ArabicShaper.h"
#include "ui/Dropdown.h"
#include "ui/InputField.h"

namespace content_test {
namespace {

using Driver = support::SceneDriver;

// identifier -> language -> text, as the content service publishes them for the campaign.
std::map<std::string, std::map<std::string, std::string>> PublishedTexts(const std::string& campaign) {
  std::map<std::string, std::map<std::string, std::string>> out;
  const auto list = json::Read<zorvik::CampaignsUpdateData>(ReadFile(kSample / "campaigns.json"));
  for (const auto& c : list.campaigns) {
    if (c.name != std::optional<std::string>(campaign)) continue;
    for (const auto& u : c.userInterfaceTexts)
      for (const auto& t : u.translations) out[u.identifier.value_or("")][t.language.value_or("")] = t.text.value_or("");
  }
  return out;
}

// Any letter in the Arabic presentation forms: what only shaping writes.
bool HoldsShapedLetters(const std::string& s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(s[i]), b1 = static_cast<unsigned char>(s[i + 1]);
    if (b0 == 0xEF && b1 >= 0xAD && b1 <= 0xBB) return true;  // U+FB50..U+FEFF
  }
  return false;
}

// Where a slot's text shows, on each screen.
struct Shown {
  const char* path;
  const char* slot;
  bool placeholder = false;
};
const std::vector<Shown> kShown = {
    {"RegistrationCanvas/Heading", "regHeadingTxt"},
    {"RegistrationCanvas/RegInputFieldHolder/NameInput", "regNamePlaceholderTxt", true},
    {"RegistrationCanvas/GdprHolder/ConsentToggle/Label", "readPrivacyTxt"},
    {"RegistrationCanvas/CreateRoomBtn", "regSubmitBtnTxt"},
    {"RegistrationCanvas/RegistrationDataFillPopup/Panel/YesBtn", "yesBtnTxt"},
    {"HostOrJoinRoomCanvas/MainHostJoinScreen/Heading", "playOnlineTitleTxt"},
    {"HostOrJoinRoomCanvas/MainHostJoinScreen/JoinRoomBtn", "joinListBtnTxt"},
    {"HostOrJoinRoomCanvas/HostRoomNameInputScreen/MaxPlayersInput", "roomLimitPlaceholderTxt", true},
    {"HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn", "createRoomBtnTxt"},
    {"HostOrJoinRoomCanvas/AvailableRoomsListScreen/Heading", "roomListTitleTxt"},
    {"WaitingRoomCanvas/PlayersListScreen/CountdownLabel", "countdownLabelTxt"},
    {"WaitingRoomCanvas/PlayersListScreen/StartGameBtn", "startGameBtnTxt"},
    {"WaitingRoomCanvas/AskStartGamePopup/Panel/WaitMoreBtn", "waitMoreBtnTxt"},
    {"ConnectionCanvas/DisconnectedPopup/Panel/ReconnectBtn", "reconnectBtnTxt"},
    {"MyKestoCanvas/SidePanel/RulesBtn", "rulesBtnTxt"},
    {"MyKestoCanvas/RulesPanel/Panel/Body", "rulesBodyTxt"},
    {"MyKestoCanvas/AllPlayersPanel/Panel/CloseBtn", "closeBtnTxt"},
    {"MyKestoCanvas/EndSessionPanel/Panel/Title", "leaderboardTitleTxt"},
    {"MyKestoCanvas/EndSessionPanel/Panel/BackBtn", "playAgainBtnTxt"},
    {"ContentCanvas/SettingsSubMenu/UpdateMenuBtn", "updateContentBtnTxt"},
    {"ContentCanvas/SettingsSubMenu/ContentMenuBtn", "changeContentBtnTxt"},
    {"ContentCanvas/UpdateMenu/APIUpdateBtn", "downloadNewestBtnTxt"},
    {"ContentCanvas/AutoUpdateCanvas/ConnectingMsg", "connectingToServerTxt"},
    {"ContentCanvas/AutoUpdateCanvas/AutoUpdatePopup/Title", "downloadingContentTitleTxt"},
    {"ContentCanvas/AutoUpdateCanvas/AutoUpdatePopup/Hint", "downloadRestartHintTxt"},
    {"ContentCanvas/DownloadConfirmation/DownloadConfirmationPanel/ConfirmMsg", "downloadConfirmTxt"},
    {"ContentCanvas/DownloadConfirmation/DownloadConfirmationPanel/YesBtn", "downloadBtnTxt"},
    {"ContentCanvas/DownloadConfirmation/DownloadConfirmationPanel/NoBtn", "notNowBtnTxt"},
    {"ContentCanvas/ExtraDownloadScreen/ExtraDownloadMsg", "preparingContentTxt"},
    {"NoInternetCanvas/NoInternetPanel/Holder/Body/Title", "noInternetTitleTxt"},
    {"NoInternetCanvas/NoInternetPanel/Holder/Body/Text", "noInternetTxt"},
    {"NoInternetCanvas/NoInternetPanel/Holder/Body/CloseBtn", "closeBtnTxt"},
    {"RoomConnectionLostPopupCanvas/RoomConnectionLostPopup/Panel/Text", "roomConnectionLostTxt"},
    {"WaitingForConnectionCanvas/WaitingForConnection/Text", "waitingForConnectionTxt"},
    {"HeadsetNotePopupCanvas/HeadsetNotePopup/Panel/Text", "headsetNoteTxt"},
    {"HeadsetNotePopupCanvas/HeadsetNotePopup/Panel/CloseBtn", "gotItBtnTxt"},
    {"ChatCanvas/OpenChatBtn", "chatTitleTxt"},
    {"RegistrationCanvas/HowToPlayBtn", "rulesTitleTxt"},
    {"ChatCanvas/MsgPanel/PanelBody/MsgInput", "chatInputPlaceholderTxt", true},
    {"ChatCanvas/MsgPanel/PanelBody/SendBtn", "chatSendBtnTxt"},
    {"ChatCanvas/MsgPanel/PanelBody/CloseChatBtn", "closeBtnTxt"},
};

// Shown only in the settings menu's content view.
const std::vector<Shown> kContentView = {
    {"ContentCanvas/UpdateMenu/ContentLabels/CampaignHeading", "campaignLabelTxt"},
    {"ContentCanvas/UpdateMenu/ContentLabels/LanguageHeading", "languageLabelTxt"},
};

// The text the game writes into (the source, under its translator when it has one).
ui::Text* SourceText(const Shown& s) {
  engine::GameObject& go = Driver::Require(s.path);
  if (s.placeholder) return dynamic_cast<ui::Text*>(go.GetComponent<ui::InputField>()->placeholder.get());
  if (auto* t = go.GetComponent<ui::Text>()) return t;
  return go.FindChild("Text")->GetComponent<ui::Text>();
}

// In Arabic: the source is see-through and its translator shows the shaped words.
void ExpectShownShaped(const Shown& s, const std::string& want) {
  ui::Text* source = SourceText(s);
  engine::GameObject* clone = source->gameObject()->FindChild(source->name() + "_ArabicTranslator");
  ASSERT_NE(clone, nullptr) << s.path;
  EXPECT_TRUE(clone->activeInHierarchy()) << s.path;
  EXPECT_EQ(source->color.a, 0.0f) << s.path;
  EXPECT_EQ(clone->GetComponent<ui::Text>()->text, text::ArabicShaper::fix(want)) << s.path;
}

class ScreenTexts : public ContentEnv {
 protected:
  void SetUp() override {
    ContentEnv::SetUp();
    Serve(kSample);
    BuildMainScene();
    ASSERT_TRUE(RunUntil([] { return Driver::IsActive("ContentCanvas/RestartScreen"); }, 1e6, 60));
    engine::Reset();
    engine::Preferences::Reload();
    engine::Log::ClearCaptured();
    BuildMainScene();
    Run(6);  // the splash is over and the right-to-left switch has applied the saved language
    ASSERT_EQ(engine::Preferences::GetString("SelectedCampaignPrefs"), "Glimmerkin Quest");
  }
  void ChooseLanguage(const std::string& code) {
    auto* m = zorvik::UpdateAPIManager::Instance.get();
    ASSERT_TRUE(m && m->languageDropDown);
    m->FillDropDownValues();
    const auto& options = m->languageDropDown->options;
    int index = -1;
    for (std::size_t i = 0; i < options.size(); ++i)
      if (options[i].text == code) index = static_cast<int>(i);
    ASSERT_GE(index, 0) << code << " is not offered";
    m->languageDropDown->SetValue(index);
    m->LanguageSelectionChange();
    Run(3);  // texts reloaded at the end of the frame; translators attached after 1 s and shown after 2 s
  }
};

TEST_F(ScreenTexts, EveryScreenFollowsTheLanguageAndComesBackUnshaped) {
  const auto published = PublishedTexts("Glimmerkin Quest");
  EXPECT_FALSE(engine::Log::Contains("No interface-text slot"));
  // A room row made while Arabic is on takes the word and a translator itself.
  auto* rooms = zorvik::HostJoinRoomManager::instance.get();
  ASSERT_TRUE(rooms);

  for (const std::string lang : {"en", "ro", "ar", "en"}) {
    SCOPED_TRACE(lang);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(lang));
    ASSERT_EQ(engine::Preferences::GetString("SelectedLanguagePrefs"), lang);
    int shaped = 0;
    for (const Shown& s : kShown) {
      const std::string& want = published.at(s.slot).at(lang);
      ASSERT_FALSE(want.empty()) << s.slot;
      ui::Text* source = SourceText(s);
      // In Arabic a placeholder is shaped in place; every other text keeps the words and a translator shows them.
      EXPECT_EQ(source->text, lang == "ar" && s.placeholder ? text::ArabicShaper::fix(want) : want) << s.path;
      if (lang != "ar") continue;
      // The registration form is up: its translators show the shaped words.
      if (!source->gameObject()->activeInHierarchy() || s.placeholder) continue;
      ASSERT_NO_FATAL_FAILURE(ExpectShownShaped(s, want));
      ++shaped;
    }
    for (const Shown& s : kContentView) EXPECT_EQ(SourceText(s)->text, published.at(s.slot).at(lang)) << s.path;
    if (lang == "ar") {
      // The registration form's heading, consent, submit and how-to-play button, the disconnected popup (no
      // realtime service here) and the settings sub-menu's two buttons, waiting off the left edge.
      EXPECT_EQ(shaped, 7);
      // The content view's labels over its dropdowns read in Arabic too once the view is open.
      auto* m = zorvik::UpdateAPIManager::Instance.get();
      m->ClickOpenContentChangeMenu();
      Run(3);
      for (const Shown& s : kContentView) ASSERT_NO_FATAL_FAILURE(ExpectShownShaped(s, published.at(s.slot).at(lang)));
      // Each label is drawn once: no copy of it rides along in another text's translator.
      for (const Shown& s : kContentView) {
        const std::string name = std::string(s.path).substr(std::string(s.path).rfind('/') + 1);
        int shown = 0;
        for (ui::Text* t : Driver::Require("ContentCanvas/UpdateMenu").GetComponentsInChildren<ui::Text>(false))
          shown += t->name() == name;
        EXPECT_EQ(shown, 1) << s.path;
      }
      m->CloseBtnClick(m->updateMenuGO.get());
      Run(1);
    }
    engine::GameObject* row = engine::Instantiate("RoomRow", rooms->roomsContentGridObj.get());
    ASSERT_NE(row, nullptr);
    engine::GameObject* join = row->FindChild("JoinBtn")->FindChild("Text");
    EXPECT_EQ(join->GetComponent<ui::Text>()->text, published.at("joinRoomBtnTxt").at(lang));
    engine::GameObject* joinClone = join->FindChild("Text_ArabicTranslator");
    EXPECT_EQ(joinClone != nullptr, lang == "ar");
    if (lang == "ar") {  // the room's name lines up on the right
      engine::GameObject* nameClone = row->FindChild("RoomNameTxt")->FindChild("RoomNameTxt_ArabicTranslator");
      ASSERT_NE(nameClone, nullptr);
      EXPECT_EQ(nameClone->GetComponent<ui::Text>()->alignment, ui::TextAnchor::MiddleRight);
    }
    engine::Destroy(row);
    engine::RunFrames(1, 1.0 / 60);
  }

  // Back in English: nothing shaped is shown or left in a source, on any screen.
  for (engine::GameObject* root : engine::SceneRoots())
    for (ui::Text* t : root->GetComponentsInChildren<ui::Text>(true)) {
      if (t->gameObject()->name().find("_ArabicTranslator") != std::string::npos) {
        EXPECT_FALSE(t->gameObject()->activeSelf()) << t->name();
        continue;
      }
      EXPECT_FALSE(HoldsShapedLetters(t->text)) << t->name() << ": " << t->text;
    }
}

}  // namespace
}  // namespace content_test
