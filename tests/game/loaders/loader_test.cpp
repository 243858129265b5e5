// The question loader against store fixtures: which source is read, which categories are built, shuffledID.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/ContentStore.h"
#include "content/UpdateAPIManager.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "game/quiz/QuizTestEnv.h"

namespace {

using namespace zorvik;
using quiz_test::fs::path;
// Runs the question loader on small store fixtures and checks which source it ended up reading.
// Each table row writes its preferences and files first, then builds the scene objects and starts
// the load, because the loader has to find the store ready. The results are read from three
// places: the category names and shuffledID in the quiz manager, the captured log, and the show
// and close calls of the downloading screen. Stored data that is absent, unreadable, empty or
// refused must end in the built-in categories. A separate test parses records without any loader.
class LoaderRecords : public quiz_test::QuizEnv {};

// Builds the text of a question file with one question per category. The code sets both the id and
// the category link: {3, "Stored Three"} gives id 301, typeIndex 3 and catgryCode "3". A non-empty
// answersJson replaces the answers of the first question alone, which lets a test write JSON that
// the Quiz type would not produce itself.
std::string Bank(const std::vector<std::pair<int, std::string>>& categories, const std::string& answersJson = "") {
  Quiz quiz;
  for (auto& [code, name] : categories) {
    Question q;
    q.id = code * 100 + 1;
    q.question = "Question of " + name;
    q.categoryName = name;
    q.typeIndex = code;
    q.catgryCode = std::to_string(code);
    q.answers = {Answer{"yes", true, false, std::nullopt}, Answer{"no", false, false, std::nullopt}};
    quiz.questionList.push_back(q);
  }
  std::string text = json::Write(quiz, json::Layout::Indented);
  if (!answersJson.empty()) {
    // Replace the first question's answers with raw JSON (e.g. an explicit null).
    const auto at = text.find("\"answers\": [");
    // The first closing bracket ends the answers array because the two answers hold no nested
    // array and no bracket in their texts. The search also relies on the indented layout putting
    // one space after the colon.
    const auto end = text.find(']', at);
    text = text.substr(0, at) + "\"answers\": " + answersJson + text.substr(end + 1);
  }
  return text;
}

// Records when the extra downloading screen is shown and hidden.
class ScreenCalls : public engine::Component {
 public:
  std::vector<std::string>* calls = nullptr;
  // calls is assigned after AddComponent has returned, so an enable that comes during the adding
  // finds null and records nothing.
  void OnEnable() override {
    if (calls) calls->push_back("show");
  }
  void OnDisable() override {
    if (calls) calls->push_back("close");
  }
};

// A stored list with one campaign "Camp" in "en": one question of the category "Stored" (code 1).
const char* kStoredList = R"({"campaigns": [{"id": 3, "name": "Camp", "translations": [{"language": "en"}],
  "characters": [{"name": "Stored", "code": "1", "translations": [{"language": "en", "name": "Stored"}]}],
  "questions": [{"id": 7, "translations": [{"language": "en", "text": "Written from the list"}],
                 "category": {"id": 5, "name": "Stored", "translations": [{"language": "en", "name": "Stored"}]},
                 "answers": [{"isCorrect": true, "translations": [{"language": "en", "answer": "yes"}]}]}]}]})";

// One row of the table. The name becomes the test's suffix through the generator at the end of the
// suite, so it must be unique and hold only letters, digits and underscores.
struct LoaderCase {
  std::string name;
  std::string campaign, language;
  std::function<void(quiz_test::QuizEnv&)> store;  // writes the store fixture
  bool withManager;                                // content manager present (link filled)
  std::string logged;                              // a line the load must write
  std::vector<std::string> categories;             // categoryList names, in order
  std::vector<std::string> managerCalls;           // calls the loader made into the content manager
};

class QuizLoaderTable : public quiz_test::QuizEnv, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(QuizLoaderTable, ReadsTheRightSourceAndBuildsCategories) {
  const LoaderCase& c = GetParam();
  engine::Preferences::SetString("SelectedCampaignPrefs", c.campaign);
  engine::Preferences::SetString("SelectedLanguagePrefs", c.language);
  if (c.store) c.store(*this);
  std::vector<std::string> calls;
  if (c.withManager) {
    // The real manager and parser rebuild the question file from the stored list; the character has no
    // stored picture, so its category plays without one.
    auto* screen = engine::GameObject::Create("ExtraDownloadScreen");
    // The screen is hidden before recording begins, so the first entry in calls is the loader's
    // own request to show it.
    screen->SetActive(false);
    screen->AddComponent<ScreenCalls>()->calls = &calls;
    auto* manager = engine::GameObject::Create("UpdateAPIManager")->AddComponent<UpdateAPIManager>();
    manager->extraDownloadScreenGO = screen;
    // Reads back the list that the row's store function wrote, so the parser and the disk hold the
    // same campaigns. That function must therefore have run before this point.
    quiz_test::ParserHolding(json::Read<CampaignsUpdateData>(engine::Files::ReadAllText(ContentStore::ApiJsonPath()).value_or("")));
  }

  auto* quizMngr = engine::GameObject::Create("QuizManager")->AddComponent<QuizMngr>();
  auto* loader = engine::GameObject::Create("QuizLoader")->AddComponent<QuizLoader>();
  // Six default sprites named "1" to "6" stand for the category codes. The built-in bank fills all
  // six, while a stored bank with codes 1 and 3 yields two categories.
  for (int code = 1; code <= 6; ++code) {
    auto sprite = media::Sprite::FromTexture(std::make_shared<media::Texture2D>(2, 2));
    sprite->name = std::to_string(code);
    loader->defaultCategoryData.push_back(sprite);
  }
  loader->StartLoad();
  // The two runs straddle the one-second wait: at 0.9 s nothing may be built yet, and at 1.2 s the
  // load must have finished.
  engine::RunFor(0.9);
  EXPECT_TRUE(quizMngr->categoryList.empty()) << "the load waits one second first";
  engine::RunFor(0.3);

  EXPECT_TRUE(engine::Log::Contains(c.logged)) << c.logged;
  // The bank holds which answers are correct: a player reading the log must not learn them.
  EXPECT_FALSE(engine::Log::Contains("\"isCorrect\"")) << "the question bank was logged";
  std::vector<std::string> names;
  // A category without a name shows up as "<null>" in the comparison instead of passing for an
  // empty name.
  for (auto& cat : quizMngr->categoryList) names.push_back(cat.categoryName.value_or("<null>"));
  EXPECT_EQ(names, c.categories);
  std::vector<int> expectedIds;
  // shuffledID must be the plain sequence from 0, one index per loaded category texture. Two
  // categories give {0, 1}; the size check below ties that count to the row's expectation.
  for (int i = 0; i < static_cast<int>(loader->categoryTexturesList.size()); ++i) expectedIds.push_back(i);
  EXPECT_EQ(quizMngr->shuffledID, expectedIds);
  EXPECT_EQ(quizMngr->shuffledID.size(), c.categories.size());
  if (c.withManager) engine::RunFor(1.6);  // the extra downloading screen goes 1.5 s after it is closed
  EXPECT_EQ(calls, c.managerCalls);
  ASSERT_TRUE(loader->quiz);
}

// Names are compared as a whole vector, so their order counts as well as their presence.
const std::vector<std::string> kBuiltIn = {"General Knowledge", "Science", "Geography", "Animals", "Space", "Numbers"};

std::string StoreFile(const std::string& campaign, const std::string& lang) {
  return (path(ContentStore::QuestionsPath()) / campaign / lang / "Question.json").string();
}

INSTANTIATE_TEST_SUITE_P(
    Store, QuizLoaderTable,
    ::testing::Values(
        LoaderCase{"NothingStored", "", "", nullptr, false, "Reading Questions from Resources Path", kBuiltIn, {}},
        LoaderCase{"StoredFileMatchesOnlyItsCodes", "Camp", "en",
                   [](quiz_test::QuizEnv& e) {
                     e.WriteFile(StoreFile("Camp", "en"), Bank({{1, "Stored One"}, {3, "Stored Three"}}));
                   },
                   false, "Reading Questions from Persistent Data Path -> en", {"Stored One", "Stored Three"}, {}},
        LoaderCase{"CorruptStoredFileFallsBackToBuiltIn", "Camp", "en",
                   [](quiz_test::QuizEnv& e) { e.WriteFile(StoreFile("Camp", "en"), "{\"questionList\": [ {"); },
                   false, "is not readable", kBuiltIn, {}},
        LoaderCase{"NullQuestionListFallsBackToBuiltIn", "Camp", "en",
                   [](quiz_test::QuizEnv& e) { e.WriteFile(StoreFile("Camp", "en"), "{\"questionList\": null}"); },
                   false, "holds no questions", kBuiltIn, {}},
        LoaderCase{"EmptyQuestionListFallsBackToBuiltIn", "Camp", "en",
                   [](quiz_test::QuizEnv& e) { e.WriteFile(StoreFile("Camp", "en"), "{\"questionList\": []}"); },
                   false, "holds no questions", kBuiltIn, {}},
        LoaderCase{"MissingQuestionListFallsBackToBuiltIn", "Camp", "en",
                   [](quiz_test::QuizEnv& e) { e.WriteFile(StoreFile("Camp", "en"), "{}"); },
                   false, "holds no questions", kBuiltIn, {}},
        LoaderCase{"ExplicitNullAnswersReadAsEmpty", "Camp", "en",
                   [](quiz_test::QuizEnv& e) {
                     e.WriteFile(StoreFile("Camp", "en"), Bank({{1, "Nulls"}}, "null"));
                   },
                   false, "Read Questions : ", {"Nulls"}, {}},
        LoaderCase{"ListStoredQuestionsMissingWithoutManager", "Camp", "en",
                   [](quiz_test::QuizEnv& e) { e.WriteFile(ContentStore::ApiJsonPath(), "{}"); }, false,
                   "Questions Directory Not Found ---- Now Saving Question from apijson.json File", kBuiltIn, {}},
        LoaderCase{"ListStoredQuestionsMissingRebuiltByManager", "Camp", "en",
                   [](quiz_test::QuizEnv& e) { e.WriteFile(ContentStore::ApiJsonPath(), kStoredList); }, true,
                   "Questions Directory Not Found ---- Now Saving Question from apijson.json File", {"Stored"},
                   {"show", "close"}},
        LoaderCase{"CampaignNameThatClimbsOutIsRefused", "../Camp", "en",
                   [](quiz_test::QuizEnv& e) {
                     // A readable bank lies outside the questions folder. If the ".." in the
                     // campaign name were followed to it, the category list would be "Outside" and
                     // not the built-in names.
                     e.WriteFile(path(ContentStore::RootPath()) / "Camp" / "en" / "Question.json", Bank({{1, "Outside"}}));
                   },
                   false, "Refusing campaign name as a folder name: \"../Camp\"", kBuiltIn, {}},
        LoaderCase{"LanguageWithBackslashIsRefused", "Camp", "en\\..",
                   nullptr, false, "Refusing language code as a folder name", kBuiltIn, {}}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) { return info.param.name; });

// Checks the parsing alone: an explicit null must give an empty list, both for the answers inside
// a question and for the question list itself, and must not make the whole read fail.
TEST_F(LoaderRecords, ExplicitNullListsReadAsEmpty) {
  auto q = json::TryRead<Quiz>(R"({"questionList":[{"id":1,"answers":null,"catgryCode":"1"}]})");
  ASSERT_TRUE(q);
  ASSERT_EQ(q->questionList.size(), 1u);
  EXPECT_TRUE(q->questionList[0].answers.empty());
  auto nullList = json::TryRead<Quiz>(R"({"questionList":null})");
  ASSERT_TRUE(nullList);
  EXPECT_TRUE(nullList->questionList.empty());
}

}  // namespace
