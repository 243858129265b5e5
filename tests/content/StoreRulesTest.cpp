// One run of a small fixture whose every campaign carries one awkward case: which pictures are fetched and
// which stored, which campaigns and languages reach the store, and what the writers put in each file.
#include <map>
#include <vector>

#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "game/loaders/QuestionBank.h"
#include "game/loaders/UITextHolder.h"
#include "json/Json.h"
#include "media/ImageCodec.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"

namespace content_test {
namespace {

const fs::path kTiny = kFixtures / "tiny";

class StoreRules : public ContentEnv {
 protected:
  void SetUp() override {
    ContentEnv::SetUp();
    Serve(kTiny);
    BuildMainScene();
    ASSERT_TRUE(RunUntil([] { return support::SceneDriver::IsActive("ContentCanvas/RestartScreen"); }, 60))
        << support::SceneDriver::Dump();
    for (const auto& [path, n] : service->Counts()) counts[path] = n;
  }
  std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  zorvik::Quiz Bank(const std::string& campaign, const std::string& lang) {
    return json::Read<zorvik::Quiz>(ReadFile(Root() / "Questions" / campaign / lang / "Question.json"));
  }
  std::map<std::string, int64_t> counts;
};

TEST_F(StoreRules, PicturesFetchedAndStored) {
  // "2.JPG" (capitals) is fetched and dropped; code "x" is no number, so its picture is not fetched at all.
  EXPECT_EQ(Files(Root() / "CharactersImgs/Tiny Camp"), (std::vector<std::string>{"0.png"}));
  EXPECT_EQ(counts["/media/c/2.JPG"], 1);
  // "Second": the empty code of its second character ends its pictures, "Three" included.
  EXPECT_EQ(Files(Root() / "CharactersImgs/Second"), (std::vector<std::string>{"0.png"}));
  EXPECT_EQ(counts.count("/media/c/3.png"), 0u);
  // JPEG bytes under a link whose only ".png" is in its query: stored, re-encoded as PNG.
  auto served = media::LoadImageFile((kTiny / "media/c/photo").string());
  auto stored = media::LoadImageFile((Root() / "QuestionsImgs/Tiny Camp/en/0.png").string());
  ASSERT_TRUE(served && stored);
  EXPECT_EQ(stored->pixels(), served->pixels());
  EXPECT_EQ(counts["/media/c/photo"], 2) << "a shared link is fetched once per language";
  // Screen media: the logo stored per language, the ".JPG" background fetched and not stored.
  EXPECT_EQ(Files(Root() / "CampaignsCommonMedia/Tiny Camp/en"), (std::vector<std::string>{"logo.png"}));
  EXPECT_EQ(Files(Root() / "CampaignsCommonMedia/Tiny Camp/ar"), (std::vector<std::string>{"logo.png"}));
  EXPECT_EQ(counts["/media/c/bg.JPG"], 1);
  EXPECT_EQ(ReadFile(Root() / "TermsAndConditions/en.txt"), "Terms.\n");
  EXPECT_FALSE(fs::exists(Root() / "TermsAndConditions/ar.txt")) << "a 404 writes nothing";
}

TEST_F(StoreRules, UnsafeAndRepeatedNamesNeverReachTheStore) {
  EXPECT_EQ(ReadFile(Root() / "CampaingsNamesAndIds.json"), R"({"Tiny Camp":21,"Second":22,"Langs":25})");
  for (const auto& e : fs::recursive_directory_iterator(dataDir.parent_path() / dataDir.filename()))
    EXPECT_EQ(e.path().string().find("evil"), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists(Root() / "evil"));
  EXPECT_FALSE(fs::exists(dataDir / "evil"));
  EXPECT_EQ(Files(Root() / "UIText/Langs"), (std::vector<std::string>{"en"})) << "one \"en\", no \"../x\"";
  const auto list = json::Read<zorvik::CampaignsUpdateData>(ReadFile(Root() / "api_json"));
  ASSERT_EQ(list.campaigns.size(), 3u);
  EXPECT_EQ(list.campaigns[0].questions.size(), 4u) << "the first \"Tiny Camp\" is the one kept";
}

TEST_F(StoreRules, WritersPerLanguage) {
  // "en": every question; sorted by code with the unmatched ones (-1) first, list order kept among equals.
  const auto en = Bank("Tiny Camp", "en");
  std::vector<int> ids, codes;
  for (const auto& q : en.questionList) {
    ids.push_back(q.id);
    codes.push_back(q.typeIndex);
  }
  EXPECT_EQ(ids, (std::vector<int>{3, 4, 1, 2}));
  EXPECT_EQ(codes, (std::vector<int>{-1, -1, 1, 2}));
  const zorvik::Question& red = en.questionList[2];
  EXPECT_EQ(red.question, std::optional<std::string>("Red planet?"));
  EXPECT_EQ(red.explanation, std::optional<std::string>("Rust."));
  EXPECT_TRUE(red.haveQuestionExplanation);
  EXPECT_EQ(red.catgryCode, std::optional<std::string>("1"));
  EXPECT_EQ(red.spritePath, (Root() / "QuestionsImgs/Tiny Camp/en/0.png").string());
  EXPECT_EQ(en.questionList[1].categoryID, 0) << "no category";
  EXPECT_FALSE(en.questionList[1].categoryName);

  // "ar": the English-only question is left out, yet its position still names the pictures after it.
  const auto ar = Bank("Tiny Camp", "ar");
  ids.clear();
  for (const auto& q : ar.questionList) ids.push_back(q.id);
  EXPECT_EQ(ids, (std::vector<int>{3, 4, 1}));
  EXPECT_EQ(ar.questionList[0].spritePath, (Root() / "QuestionsImgs/Tiny Camp/ar/2.png").string());
  EXPECT_TRUE(fs::exists(Root() / "QuestionsImgs/Tiny Camp/ar/2.png"));
  EXPECT_EQ(ar.questionList[2].categoryName, std::optional<std::string>("ألفا"));

  // Interface texts never carry over from another campaign; tips per language, [] without tips.
  const auto second = json::Read<zorvik::UIInterfaceText>(ReadFile(Root() / "UIText/Second/en/UIText.json"));
  ASSERT_EQ(second.textContent.size(), zorvik::UITextHolder::Instance->allText.size());
  for (const auto& t : second.textContent) EXPECT_FALSE(t);
  const auto tinyAr = json::Read<zorvik::UIInterfaceText>(ReadFile(Root() / "UIText/Tiny Camp/ar/UIText.json"));
  EXPECT_EQ(tinyAr.textContent[static_cast<std::size_t>(zorvik::UITextHolder::Instance->IndexOf("downldFinishedTxt"))],
            std::optional<std::string>("تم."));
  EXPECT_EQ(ReadFile(Root() / "TextTips/Tiny Camp/ar/TextTips.json"), "{\n  \"textTipData\": [\n    \"نصيحة\"\n  ]\n}");
  EXPECT_EQ(ReadFile(Root() / "TextTips/Second/en/TextTips.json"), "{\n  \"textTipData\": []\n}");
}

// Written again later (a loader's rebuild) with another language selected and counters already used: the
// codes still come from the base names, and the counters start again.
TEST_F(StoreRules, RebuildAfterTheRunKeepsCodesAndCountsAfresh) {
  auto* manager = zorvik::UpdateAPIManager::Instance.get();
  auto list = zorvik::UpdateDataParser::Instance->CampaignList();
  ASSERT_TRUE(manager && list);
  engine::Preferences::SetString("SelectedLanguagePrefs", "ar");
  fs::remove_all(Root() / "Questions");
  manager->StartRoutine(manager->SaveQuestionsToJsonFile(list, false));
  manager->StartRoutine(manager->DownloadCharacterImages(list));
  Run(3);
  std::vector<int> codes;
  for (const auto& q : Bank("Tiny Camp", "en").questionList) codes.push_back(q.typeIndex);
  EXPECT_EQ(codes, (std::vector<int>{-1, -1, 1, 2}));
  // Counted again for this call, not added to the run's counts.
  EXPECT_EQ(manager->totalCharacter, 6);
  EXPECT_EQ(manager->totalNumOfQuestion, 5);
  EXPECT_EQ(manager->questionDownloadCounter, 8) << "one per question written, en 4 + ar 3 + Second 1";
}

// The explanation split: markers in order, both trimmed, the rest dropped; otherwise the text whole.
TEST(ExplanationSplit, Table) {
  struct Case {
    std::string text, main, explanation;
    bool has;
  } cases[] = {
      {"Q (!* E *!)", "Q", "E", true},
      {"  Q  (!*E*!) tail", "Q", "E", true},
      {"Q *!) E (!*", "Q *!) E (!*", "Q *!) E (!*", false},
      {"Q (!* E", "Q (!* E", "Q (!* E", false},
      {"Q (!*!)", "Q (!*!)", "Q (!*!)", false},
      {"plain", "plain", "plain", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zorvik::UpdateAPIManager::HasExplanation(c.text), c.has) << c.text;
    EXPECT_EQ(zorvik::UpdateAPIManager::DecryptExplanationForQuestionAnswers(c.text, false), c.main) << c.text;
    EXPECT_EQ(zorvik::UpdateAPIManager::DecryptExplanationForQuestionAnswers(c.text, true), c.explanation) << c.text;
  }
}

}  // namespace
}  // namespace content_test

namespace content_test {
namespace {

// The status line's colour rules: a colour change keeps the text's alpha; a timed message sets all four
// channels, shows the line and hides it after its delay.
TEST_F(ContentEnv, StatusLineColours) {
  auto* manager = engine::GameObject::Create("UpdateAPIManager")->AddComponent<zorvik::UpdateAPIManager>();
  auto* status = engine::GameObject::Create("Status")->AddComponent<ui::Text>();
  status->color = {0.2f, 0.2f, 0.2f, 0.8f};
  manager->downloadStatusTxt = status;
  engine::RunFrames(1);
  EXPECT_EQ(manager->statusTextInitColor, (ui::Color{0.2f, 0.2f, 0.2f, 0.8f}));
  manager->SetStatusTextColor({0, 1, 0, 0.5f});
  EXPECT_EQ(status->color, (ui::Color{0, 1, 0, 0.8f}));
  manager->StartRoutine(manager->ShowProgressMsg("Nothing to download", {1, 0, 0, 0.5f}, 4));
  EXPECT_EQ(status->color, (ui::Color{1, 0, 0, 0.5f}));
  EXPECT_TRUE(status->gameObject()->activeSelf());
  EXPECT_EQ(status->text, "Nothing to download");
  engine::RunFor(3.9);
  EXPECT_TRUE(status->gameObject()->activeSelf());
  engine::RunFor(0.2);
  EXPECT_FALSE(status->gameObject()->activeSelf());
  manager->SetStatusTextInitColor();
  EXPECT_EQ(status->color, (ui::Color{0.2f, 0.2f, 0.2f, 0.8f}));
}

}  // namespace
}  // namespace content_test
