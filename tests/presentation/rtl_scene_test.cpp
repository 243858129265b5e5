// The real main scene switched to Arabic and back: every screen's texts get translators that show their
// shaped form, and after the switch back every text is as it was, with nothing left shaped or shown twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "content/AutoUpdateFromApiCtrl.h"
#include "content/UpdateAPIManager.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneManager.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "scene/MainScene.h"
#include "text/ArabicShaper.h"
#include "ui/Text.h"
#include "support/FreshData.h"

namespace {

namespace fs = std::filesystem;

// Runs against the scene the game itself builds, so a screen added there is covered without a
// change here. Each test gets its own data folder, removed again in TearDown.
class MainSceneRtl : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    dataDir = support::FreshDataFolder("zorvik-rtl");
    engine::Reset();
    zorvik::RegisterScenes();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the test never runs on a
    // half-built scene.
    ASSERT_TRUE(engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName));
    // Taken out before the first frame runs, so this component gets no frame update during the
    // test.
    engine::Destroy(engine::FindObjectOfType<zorvik::AutoUpdateFromApiCtrl>());
    engine::RunFrames(2, 1.0 / 60);
  }
  void TearDown() override {
    engine::Reset();
    engine::Paths::SetDataDir("");
    std::error_code ec;
    // The error_code overload reports failure through ec and does not throw out of TearDown.
    fs::remove_all(dataDir, ec);
  }
  static void Choose(const std::string& lang) {
    // The preference is written before the event is raised, so a listener that reads it back
    // already finds the new language.
    engine::Preferences::SetString("SelectedLanguagePrefs", lang);
    zorvik::UpdateAPIManager::onLangChanged.Raise(lang);
  }
  fs::path dataDir;
};

struct Seen {
  std::string text;
  float alpha;
  bool enabled;
};

TEST_F(MainSceneRtl, EveryScreenSwitchesToArabicAndBackUnchanged) {
  auto* ctrl = zorvik::ArabicTranslatorCtrl::Instance.get();
  ASSERT_TRUE(ctrl);
  // Keyed by component, with inactive objects included, and filled before the first switch, so it
  // holds no translator clones.
  std::map<ui::TextBase*, Seen> before;
  for (auto* root : engine::SceneRoots()) {
    for (auto* t : root->GetComponentsInChildren<ui::Text>(true)) before[t] = {t->text, t->color.a, t->enabled()};
    for (auto* t : root->GetComponentsInChildren<ui::RichText>(true)) before[t] = {t->text, t->color.a, t->enabled()};
  }
  ASSERT_GT(before.size(), 50u);
  const std::string arabic = "مرحبا بك";  // written into one text while the translators are on
  // The second round meets the clones left by the first, which shows up state that is not put back
  // fully or is attached twice.
  for (int round = 0; round < 2; ++round) {
    Choose("ar");
    // The switch to Arabic takes effect after a delay, so the run has to be long enough to get
    // past it.
    engine::RunFor(2.5, 1.0 / 60);
    int shown = 0;
    for (const auto& ref : ctrl->textsArr) {
      ui::Text* t = ref.get();
      if (!t) continue;
      auto* clone = t->gameObject()->FindChild(t->name() + "_ArabicTranslator");
      // Only a direct child counts as this text's clone; texts without one are skipped here, and
      // the total is checked after the loop.
      if (!clone || clone->parent() != t->gameObject()) continue;
      ++shown;
      EXPECT_TRUE(clone->activeSelf()) << t->name();
      EXPECT_EQ(t->color.a, 0.0f) << t->name();
    }
    EXPECT_GT(shown, 50) << "the screens' texts have translators";
    // A game write while Arabic is on reaches the shown clone, shaped.
    ui::Text* probe = nullptr;
    for (const auto& ref : ctrl->textsArr)
      if (ref && ref->gameObject()->activeInHierarchy() && ref->gameObject()->FindChild(ref->name() + "_ArabicTranslator")) {
        probe = ref.get();
        break;
      }
    ASSERT_TRUE(probe);
    const std::string kept = probe->text;
    probe->text = arabic;
    engine::RunFrames(3, 1.0 / 60);
    auto* pc = probe->gameObject()->FindChild(probe->name() + "_ArabicTranslator");
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->GetComponent<ui::Text>()->text, text::ArabicShaper::fix(arabic));
    // The logical text goes back before the language does; otherwise the comparison with the
    // snapshot would fail on the test's own write.
    probe->text = kept;

    Choose("en");
    engine::RunFrames(3, 1.0 / 60);
    for (auto& [t, seen] : before) {
      EXPECT_EQ(t->text, seen.text) << "round " << round << ": " << t->name();
      EXPECT_EQ(t->color.a, seen.alpha) << "round " << round << ": " << t->name();
      EXPECT_EQ(t->enabled(), seen.enabled) << "round " << round << ": " << t->name();
    }
    // Clones may stay in the scene switched off, so only active objects are searched.
    for (auto* root : engine::SceneRoots())
      for (auto* t : root->GetComponentsInChildren<ui::Text>(false))
        EXPECT_EQ(t->name().find("_ArabicTranslator"), std::string::npos) << "still shown: " << t->name();
  }
}

// Started in Arabic: a text written while its screen is hidden shows shaped, and its source hidden, once the
// screen opens.
TEST_F(MainSceneRtl, ATextWrittenWhileHiddenShowsShapedWhenItsScreenOpens) {
  // A game started with Arabic chosen before.
  engine::Preferences::SetString("SelectedLanguagePrefs", "ar");
  engine::Reset();
  zorvik::RegisterScenes();
  ASSERT_TRUE(engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName));
  engine::Destroy(engine::FindObjectOfType<zorvik::AutoUpdateFromApiCtrl>());
  engine::GameObject* popup = nullptr;
  for (auto* root : engine::SceneRoots())
    if (root->name() == "QuizCanvas") popup = root->FindChild("QuestionExplanationPopup");
  ASSERT_TRUE(popup);
  auto* t = popup->FindChild("Title")->GetComponent<ui::Text>();
  engine::RunFor(8, 1.0 / 60);  // the start's delayed switch has run
  const std::string arabic = "هل تعلم؟";
  t->text = arabic;
  engine::RunFrames(3, 1.0 / 60);
  for (auto* p = popup; p; p = p->parent()) p->SetActive(true);
  engine::RunFrames(10, 1.0 / 60);
  auto* clone = t->gameObject()->FindChild("Title_ArabicTranslator");
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetComponent<ui::Text>()->text, text::ArabicShaper::fix(arabic));
  EXPECT_EQ(t->color.a, 0.0f);
}

}  // namespace
