// The settings menu on the real main scene with a downloaded store: the stored selection keys, the
// campaign and language changes with their events and reloads, the lock while a run goes, the five taps.
#include <string>
#include <vector>

#include "content/APIMenuBtnHandler.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "engine/Preferences.h"
#include "support/SceneDriver.h"
#include "ui/Canvas.h"
#include "ui/Layout.h"
#include "tests/content/ContentHarness.h"

namespace content_test {
namespace {

using Driver = support::SceneDriver;
using engine::Preferences;
using zorvik::UpdateAPIManager;

std::vector<std::string> Options(const ui::Dropdown* dd) {
  std::vector<std::string> out;
  for (const auto& o : dd->options) out.push_back(o.text);
  return out;
}

class SettingsMenu : public ContentEnv {
 protected:
  void SetUp() override {
    ContentEnv::SetUp();
    DownloadAndRestart(kFixtures / "tiny");
    if (HasFatalFailure()) return;
  }
  UpdateAPIManager* Start() {
    BuildMainScene();
    Run(0.5);
    auto* m = UpdateAPIManager::Instance.get();
    langs.clear();
    campaigns.clear();
    UpdateAPIManager::onLangChanged.Subscribe(m, [this](const std::string& l) { langs.push_back(l); });
    UpdateAPIManager::onCampaignChanged.Subscribe(m, [this](const std::string& c) { campaigns.push_back(c); });
    return m;
  }
  void Choose(ui::Dropdown* dd, int option) {
    Driver driver;
    ASSERT_TRUE(driver.Tap(*dd->gameObject()));
    ASSERT_TRUE(dd->isExpanded());
    engine::GameObject* row = dd->gameObject()->FindChild("Dropdown List")->FindChild(
        "Content/Item " + std::to_string(option) + ": " + dd->options[option].text);
    ASSERT_NE(row, nullptr) << Driver::Dump();
    ASSERT_TRUE(driver.Tap(*row));
  }
  std::vector<std::string> langs, campaigns;
};

TEST_F(SettingsMenu, StoredSelectionTable) {
  struct Case {
    const char* campaign;  // nullptr: the key is absent
    const char* language;
    std::string shownCampaign, storedCampaign, storedLanguage;
    int id;
    std::vector<std::string> languages;
  };
  const std::vector<Case> cases = {
      {"Second", "en", "Second", "Second", "en", 22, {"en"}},
      {nullptr, nullptr, "Tiny Camp", "Tiny Camp", "en", 21, {"en"}},
      // A name the list no longer holds falls back to the first campaign.
      {"Gone Camp", "en", "Tiny Camp", "Tiny Camp", "en", 21, {"en"}},
      // "ar" is listed by the campaign but one question lacks it: not offered, yet stays stored.
      {"Tiny Camp", "ar", "Tiny Camp", "Tiny Camp", "ar", 21, {"en"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.campaign ? c.campaign : "(absent)");
    c.campaign ? Preferences::SetString("SelectedCampaignPrefs", c.campaign) : Preferences::DeleteKey("SelectedCampaignPrefs");
    c.language ? Preferences::SetString("SelectedLanguagePrefs", c.language) : Preferences::DeleteKey("SelectedLanguagePrefs");
    Preferences::Save();
    auto* m = Start();
    m->FillDropDownValues();
    EXPECT_EQ(Options(m->campaignDropDown.get()), (std::vector<std::string>{"Tiny Camp", "Second", "Langs"}));
    EXPECT_EQ(m->campaignDropDown->captionText->text, c.shownCampaign);
    EXPECT_EQ(Preferences::GetString("SelectedCampaignPrefs"), c.storedCampaign);
    EXPECT_EQ(Preferences::GetString("SelectedLanguagePrefs"), c.storedLanguage);
    EXPECT_EQ(Options(m->languageDropDown.get()), c.languages);
    EXPECT_EQ(m->languageDropDown->value(), 0);
    EXPECT_EQ(m->CampaignID(), c.id);
    engine::Reset();
  }
}

TEST_F(SettingsMenu, CampaignAndLanguageChangesRaiseTheirEventAndReload) {
  auto* m = Start();
  Driver driver;
  m->ClickOpenContentChangeMenu();
  Run(2.5);
  ASSERT_TRUE(m->campaignDropDown->gameObject()->activeInHierarchy());
  EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::ChangeContent);

  engine::Log::ClearCaptured();
  Choose(m->campaignDropDown.get(), 1);
  EXPECT_EQ(campaigns, std::vector<std::string>{"Second"});
  EXPECT_TRUE(langs.empty());
  EXPECT_EQ(Preferences::GetString("SelectedCampaignPrefs"), "Second");
  EXPECT_EQ(Preferences::GetString("SelectedLanguagePrefs"), "en");
  EXPECT_EQ(m->CampaignID(), 22);
  EXPECT_TRUE(m->needToShowContentUpdMsg);
  Run(0.5);
  // The stored load of the new pair ran and the message names it.
  EXPECT_TRUE(engine::Log::Contains("Read UIText File"));
  EXPECT_EQ(m->campaignSelectionMsgTxt->text.rfind("\"Second - en\" ", 0), 0u) << m->campaignSelectionMsgTxt->text;

  // The language already stored: reloads and raises, but is not announced again.
  engine::Log::ClearCaptured();
  Preferences::SetString("LastSelectedLanguagePrefs", "en");
  m->LanguageSelectionChange();
  EXPECT_EQ(langs, std::vector<std::string>{"en"});
  EXPECT_FALSE(m->needToShowContentUpdMsg);
  Run(0.5);
  EXPECT_TRUE(engine::Log::Contains("Read UIText File"));

  // A dropdown without options ignores a change.
  m->languageDropDown->ClearOptions();
  m->LanguageSelectionChange();
  EXPECT_EQ(langs.size(), 1u);

  driver.Tap(*m->closeApiMenuBtn->gameObject());
  EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::None);
  EXPECT_FALSE(m->campaignDropDown->gameObject()->activeInHierarchy());
}

TEST_F(SettingsMenu, ARunLocksTheMenuUntilItEnds) {
  auto* m = Start();
  m->isDownloadingNow = true;
  Run(0.1);
  EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::Update);
  EXPECT_TRUE(m->updateMenuGO->activeInHierarchy());
  for (ui::Selectable* s : std::vector<ui::Selectable*>{m->APIUpdateBtn.get(), m->closeApiMenuBtn.get(),
                                                         m->campaignDropDown.get(), m->languageDropDown.get()})
    EXPECT_FALSE(s->interactable);
  // A choice while the run goes changes nothing: the dropdowns take no taps.
  Driver driver;
  driver.Tap(*m->closeApiMenuBtn->gameObject());
  EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::Update);
  m->isDownloadingNow = false;
  Run(0.1);
  EXPECT_TRUE(m->closeApiMenuBtn->interactable);
  EXPECT_TRUE(m->campaignDropDown->interactable);
}

TEST_F(SettingsMenu, FiveQuickTapsOpenTheSubMenu) {
  auto* m = Start();
  auto* opener = Driver::Find("RegistrationCanvas/APIMenuOpener");
  ASSERT_NE(opener, nullptr);
  // Without a realtime service the registration screen is not the one shown, so the clicks go to the
  // opener itself; the game clock times them.
  opener->parent()->SetActive(true);
  auto* handler = opener->GetComponent<zorvik::APIMenuBtnHandler>();
  ui::PointerEventData click;
  Driver driver;
  auto taps = [&](int n, double apart) {
    for (int i = 0; i < n; ++i) {
      handler->OnPointerClick(click);
      Run(apart);
    }
  };
  taps(4, 0.1);
  Run(0.5);
  taps(4, 0.1);
  EXPECT_FALSE(m->SubMenuShown());
  Run(0.5);
  taps(5, 0.15);
  EXPECT_TRUE(m->SubMenuShown());
  EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::SubMenu);
  Run(1);
  // The buttons have slid in and open the views.
  ASSERT_TRUE(driver.Tap("ContentCanvas/SettingsSubMenu/UpdateMenuBtn"));
  EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::Update);
  EXPECT_TRUE(m->APIUpdateBtn->gameObject()->activeInHierarchy());
  EXPECT_FALSE(m->SubMenuShown());
}

// The registration screen's popups lie over the opener: taps in its corner go to a shown popup, and open
// the sub-menu again once the popup is gone.
TEST_F(SettingsMenu, AShownPopupTakesTheTapsOverTheOpener) {
  auto* m = Start();
  auto* opener = Driver::Find("RegistrationCanvas/APIMenuOpener");
  auto* popup = Driver::Find("RegistrationCanvas/RegistrationDataFillPopup");
  ASSERT_NE(opener, nullptr);
  ASSERT_NE(popup, nullptr);
  // Without a realtime service other screens (and the connection-lost popup) would lie over this one.
  for (auto* root : engine::SceneRoots())
    if (root->GetComponent<ui::Canvas>()) root->SetActive(root == opener->parent());
  Run(0.2);
  const ui::Rect r = ui::RectTransform::Of(opener)->worldRect();
  const ui::Vector2 corner{r.x + r.width / 2, r.y + r.height / 2};
  Driver driver;
  auto taps = [&] {
    for (int i = 0; i < 5; ++i) {
      driver.TapAt(corner);
      Run(0.1);
    }
  };
  popup->SetActive(true);
  Run(0.5);
  taps();
  EXPECT_FALSE(m->SubMenuShown()) << "the popup's taps reached the opener";
  popup->SetActive(false);
  Run(1);
  auto* hit = Driver::HitAt(corner);
  ASSERT_TRUE(hit == opener) << (hit ? hit->name() : "nothing") << " lies over the opener";
  taps();
  EXPECT_TRUE(m->SubMenuShown()) << "the opener no longer opens the sub-menu";
}

}  // namespace
}  // namespace content_test
