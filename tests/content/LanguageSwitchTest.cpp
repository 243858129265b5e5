// The real main scene after a real download of the sample content: switching the language from English to
// Romanian and back changes the question asked, the interface texts and the terms shown; the terms of a
// language without a stored text fall back to the scene's; the campaign's pictures stand on their screens.
#include <optional>
#include <string>
#include <vector>

#include "content/GDRPScreenCtrl.h"
#include "content/UpdateAPIManager.h"
#include "core/Bus.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "media/ImageCodec.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"
#include "ui/Dropdown.h"
#include "ui/Graphic.h"

namespace content_test {
namespace {

using Driver = support::SceneDriver;
using zorvik::UpdateAPIManager;

const fs::path kGlimmerkin = kSample / "media/glimmerkin-quest";

const zorvik::CampaignData& Glimmerkin() {
  static const auto list = json::Read<zorvik::CampaignsUpdateData>(ReadFile(kSample / "campaigns.json"));
  for (const auto& c : list.campaigns)
    if (c.name == std::optional<std::string>("Glimmerkin Quest")) return c;
  throw std::runtime_error("no Glimmerkin Quest in the sample");
}

std::string SampleText(const std::string& identifier, const std::string& lang) {
  for (const auto& u : Glimmerkin().userInterfaceTexts)
    if (u.identifier == std::optional<std::string>(identifier))
      for (const auto& t : u.translations)
        if (t.language == std::optional<std::string>(lang)) return t.text.value_or("");
  return "<missing " + identifier + ">";
}

// Whether `shown` is the question part of one of the campaign's questions in `lang`.
bool IsQuestionIn(const std::string& shown, const std::string& lang) {
  if (shown.empty()) return false;
  for (const auto& q : Glimmerkin().questions)
    for (const auto& t : q.translations)
      if (t.language == std::optional<std::string>(lang) && t.text && t.text->rfind(shown, 0) == 0) return true;
  return false;
}

class SampleScene : public ContentEnv {
 protected:
  void SetUp() override {
    ContentEnv::SetUp();
    DownloadAndRestart(kSample);
    if (HasFatalFailure()) return;
    BuildMainScene();
    // The stored load, then the quiz loader's bank and category pictures, and the player's category counters.
    ASSERT_TRUE(RunUntil([] {
      auto* quiz = zorvik::QuizMngr::Instance.get();
      return quiz && !quiz->categoryList.empty() && !quiz->userInGameDetails->characterCategoryStats.empty();
    }, 5));
    manager = UpdateAPIManager::Instance.get();
    ASSERT_EQ(engine::Preferences::GetString("SelectedCampaignPrefs"), "Glimmerkin Quest");
    ASSERT_EQ(engine::Preferences::GetString("SelectedLanguagePrefs"), "en");
  }

  // Through the settings menu, as a player: the content view, then the row of the language.
  void ChooseLanguage(const std::string& code) {
    manager->ClickOpenContentChangeMenu();
    Run(2.5);
    ui::Dropdown* dd = manager->languageDropDown.get();
    ASSERT_TRUE(dd->gameObject()->activeInHierarchy());
    int option = -1;
    for (std::size_t i = 0; i < dd->options.size(); ++i)
      if (dd->options[i].text == code) option = static_cast<int>(i);
    ASSERT_GE(option, 0) << code << " is not offered";
    ASSERT_TRUE(driver.Tap(*dd->gameObject()));
    engine::GameObject* row = dd->gameObject()->FindChild("Dropdown List")->FindChild(
        "Content/Item " + std::to_string(option) + ": " + code);
    ASSERT_NE(row, nullptr) << Driver::Dump();
    ASSERT_TRUE(driver.Tap(*row));
    Run(0.5);  // the reload at the end of the frame, then the quiz loader
    manager->CloseBtnClick(manager->updateMenuGO.get());
    Run(0.5);
  }

  std::string AskedQuestion() {
    auto q = std::make_shared<zorvik::QuestionRecvFormat>();
    q->categoryID = 0;
    q->categoryCode = 1;
    zorvik::PublishBus<zorvik::MSG_ID::SEND_SELECTED_QUESTION_DETAILS>(nullptr, q);
    Run(0.1);
    const std::string shown = Driver::TextOf("QuizCanvas/QuestionBox/QuestionText");
    zorvik::QuizMngr::Instance->CloseAllQuizProcesses();
    Run(0.1);
    return shown;
  }

  void ExpectShownIn(const std::string& lang) {
    SCOPED_TRACE("language " + lang);
    const std::string asked = AskedQuestion();
    EXPECT_TRUE(IsQuestionIn(asked, lang)) << asked;
    EXPECT_EQ(Driver::TextOf("ContentCanvas/SettingsSubMenu/QuitBtn"), SampleText("quitBtnTxt", lang));
    EXPECT_EQ(Driver::TextOf("ContentCanvas/UpdateMenu/SelectContentTxt"), SampleText("settingsTitleTxt", lang));
    EXPECT_EQ(zorvik::GDRPScreenCtrl::Instance->termsAndConditionsText->text,
              ReadFile(kSample / "termsandConditions" / (lang + ".txt")));
    EXPECT_EQ(zorvik::GDRPScreenCtrl::Instance->privacyPolicyText->text,
              ReadFile(kSample / "privacypolicy" / (lang + ".txt")));
  }

  UpdateAPIManager* manager = nullptr;
  Driver driver;
};

TEST_F(SampleScene, EnglishToRomanianAndBackChangesQuestionsTextsAndTerms) {
  ExpectShownIn("en");
  ASSERT_NE(SampleText("quitBtnTxt", "en"), SampleText("quitBtnTxt", "ro"));
  ASSERT_NE(SampleText("settingsTitleTxt", "en"), SampleText("settingsTitleTxt", "ro"));

  ChooseLanguage("ro");
  EXPECT_EQ(engine::Preferences::GetString("SelectedLanguagePrefs"), "ro");
  ExpectShownIn("ro");

  ChooseLanguage("en");
  EXPECT_EQ(engine::Preferences::GetString("SelectedLanguagePrefs"), "en");
  ExpectShownIn("en");
}

TEST_F(SampleScene, TermsOfALanguageWithoutAStoredTextFallBackToTheScenesTexts) {
  auto* terms = zorvik::GDRPScreenCtrl::Instance.get();
  const std::string sceneTerms = terms->defaultTermsAndConditions;
  const std::string scenePrivacy = terms->defaultPrivacyPolicy;
  ASSERT_FALSE(sceneTerms.empty());
  ASSERT_NE(sceneTerms, ReadFile(kSample / "termsandConditions/en.txt")) << "the fallback is the scene's own text";
  // An empty stored English terms file, a Russian one gone.
  std::ofstream(Root() / "TermsAndConditions/en.txt", std::ios::trunc).flush();
  fs::remove(Root() / "PrivacyPolicy/ru.txt");

  struct Case {
    const char* lang;
    std::string terms, privacy;
  };
  const std::vector<Case> cases = {
      {"ro", ReadFile(kSample / "termsandConditions/ro.txt"), ReadFile(kSample / "privacypolicy/ro.txt")},
      {"de", sceneTerms, scenePrivacy},  // not among the languages with stored texts
      {"en", sceneTerms, ReadFile(kSample / "privacypolicy/en.txt")},
      {"ru", ReadFile(kSample / "termsandConditions/ru.txt"), scenePrivacy},
      {"bg", ReadFile(kSample / "termsandConditions/bg.txt"), ReadFile(kSample / "privacypolicy/bg.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    UpdateAPIManager::onLangChanged.Raise(c.lang);
    EXPECT_EQ(terms->termsAndConditionsText->text, c.terms);
    EXPECT_EQ(terms->privacyPolicyText->text, c.privacy);
  }
}

TEST_F(SampleScene, TheCampaignsPicturesStandOnTheirScreens) {
  auto served = [](const fs::path& p) {
    auto t = media::LoadImageFile(p.string());
    if (!t) throw std::runtime_error("cannot read " + p.string());
    return t;
  };
  auto pixelsOf = [](const std::shared_ptr<media::Sprite>& s) { return s ? s->texture()->pixels() : std::vector<std::uint8_t>{}; };

  // The left half of the background on each player-entry screen.
  const auto background = served(kGlimmerkin / "common/background.jpg");
  for (const char* path : {"RegistrationCanvas/Background/CampaignBackground", "Canvas/Background/CampaignBackground"}) {
    SCOPED_TRACE(path);
    auto* img = Driver::Require(path).GetComponent<ui::Image>();
    ASSERT_TRUE(img->sprite);
    EXPECT_EQ(img->sprite->rect(), (media::SpriteRect{0, 0, 512, 512}));
    EXPECT_EQ(pixelsOf(img->sprite), background->pixels());
  }
  // The whole splash of the selected language.
  auto* splash = Driver::Require("SplashCanvas/CampaignSplash").GetComponent<ui::Image>();
  EXPECT_EQ(pixelsOf(splash->sprite), served(kGlimmerkin / "en/splash.png")->pixels());
  EXPECT_EQ(splash->sprite->rect(), (media::SpriteRect{0, 0, 540, 960}));
  // The tutorial picture in the turn tutorial, at its own size.
  auto* tutorial = Driver::Require("TutorialCanvas/TutorialVideoHolder/RoundTutorialVideo/TutorialImage").GetComponent<ui::Image>();
  EXPECT_EQ(pixelsOf(tutorial->sprite), served(kGlimmerkin / "common/tutorial.png")->pixels());
  EXPECT_EQ(ui::RectTransform::Of(tutorial->gameObject())->sizeDelta, (ui::Vector2{512, 256}));

  // Another language brings its own splash.
  ChooseLanguage("ro");
  splash = Driver::Require("SplashCanvas/CampaignSplash").GetComponent<ui::Image>();
  EXPECT_EQ(pixelsOf(splash->sprite), served(kGlimmerkin / "ro/splash.png")->pixels());
}

}  // namespace
}  // namespace content_test
