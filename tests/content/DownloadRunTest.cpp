// A whole download run of the shipped sample on the real main scene: the store it leaves (file list and the
// bytes of every JSON file against a golden tree), the progress bar and status line on the way, the restart
// screen, the stored hash, and after the restart the downloaded questions asked with their pictures.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "content/AutoUpdateFromApiCtrl.h"
#include "content/UpdateAPIManager.h"
#include "core/Bus.h"
#include "rx/MessageBroker.h"
#include "game/loaders/QuizLoader.h"
#include "game/loaders/UITextHolder.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "media/ImageCodec.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"

namespace content_test {
namespace {

using zorvik::UpdateAPIManager;
using zorvik::UpdateDataParser;

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool IsJson(const fs::path& rel) { return rel.extension() == ".json" || rel.filename() == "api_json"; }

// Every file of the store (relative, sorted), and the JSON ones with the live base and root put back as tokens.
std::map<std::string, std::string> StoreTree(const fs::path& root, const std::string& base) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), root);
    std::string body;
    if (IsJson(rel)) {
      body = ReadFile(e.path());
      ReplaceAll(body, base, "{{base}}");
      ReplaceAll(body, root.string(), "{{root}}");
    }
    tree[rel.generic_string()] = body;
  }
  return tree;
}

// The English text of an interface-text identifier in the sample's default campaign.
std::string SampleText(const std::string& identifier) {
  const auto list = json::Read<zorvik::CampaignsUpdateData>(ReadFile(kSample / "campaigns.json"));
  for (const auto& c : list.campaigns)
    if (c.name == std::optional<std::string>("Glimmerkin Quest"))
      for (const auto& u : c.userInterfaceTexts)
        if (u.identifier == std::optional<std::string>(identifier))
          for (const auto& t : u.translations)
            if (t.language == std::optional<std::string>("en")) return t.text.value_or("");
  return "<missing " + identifier + ">";
}

// Path and query of a link under the live base.
std::string PathOf(const std::string& link, const std::string& base) {
  return link.rfind(base, 0) == 0 ? link.substr(base.size()) : link;
}

// The requests one run makes, in order, worked out from the kept list by the rules of the run: the list, the
// character pictures (an empty code ends a campaign's), the question pictures and videos by campaign,
// language and question, the screen media by campaign and language, then terms and privacy per language.
std::vector<std::string> ExpectedRunRequests(const zorvik::CampaignsUpdateData& kept, const std::string& base) {
  auto set = [](const std::optional<std::string>& t) { return t && !t->empty(); };
  std::vector<std::string> out = {"/api/v1/campaigns?gameId=5"};
  for (const auto& c : kept.campaigns)
    for (const auto& ch : c.characters) {
      if (!set(ch.image)) continue;
      if (!set(ch.code)) break;
      out.push_back(PathOf(*ch.image, base));
    }
  for (const auto& c : kept.campaigns)
    for (std::size_t k = 0; k < c.translations.size(); ++k)
      for (const auto& q : c.questions) {
        bool inLanguage = false;
        for (const auto& t : q.translations) inLanguage = inLanguage || t.language == c.translations[k].language;
        if (!inLanguage || q.translations.size() <= k) continue;
        if (set(q.translations[k].image)) out.push_back(PathOf(*q.translations[k].image, base));
        if (set(q.translations[k].video)) out.push_back(PathOf(*q.translations[k].video, base));
      }
  for (const auto& c : kept.campaigns)
    for (const auto& t : c.translations)
      for (const auto* link : {&t.logo, &t.backgroundImage, &t.splashScreenImage, &t.tutorBonusGameImage,
                               &t.backgroundVideo})
        if (set(*link)) out.push_back(PathOf(**link, base));
  for (const char* lang : {"ar", "bg", "en", "ro", "ru"}) {
    out.push_back(std::string("/termsandConditions/") + lang + ".txt");
    out.push_back(std::string("/privacypolicy/") + lang + ".txt");
  }
  return out;
}

const fs::path kGolden = kFixtures / "golden-sample";

class DownloadRun : public ContentEnv {};

TEST_F(DownloadRun, SampleFromFreshStartToQuestionsAfterRestart) {
  Serve(kSample);
  BuildMainScene();
  auto* manager = UpdateAPIManager::Instance.get();
  ASSERT_NE(manager, nullptr);

  // Progress and status as the run shows them, frame by frame.
  std::vector<float> fills;
  std::vector<std::string> statuses;
  auto restartUp = [] { return support::SceneDriver::IsActive("ContentCanvas/RestartScreen"); };
  ASSERT_TRUE(RunUntil(
      [&] {
        const float f = manager->DownloadProgress();
        if (fills.empty() || fills.back() != f) fills.push_back(f);
        const std::string s = support::SceneDriver::TextOf("ContentCanvas/DownloadStatusTxt");
        if (!s.empty() && (statuses.empty() || statuses.back() != s)) statuses.push_back(s);
        return restartUp();
      },
      120, 120))
      << support::SceneDriver::Dump();

  EXPECT_EQ(ListRequests(), 2) << "one list request of the check, one of the run";
  // The run's requests in their order, one at a time.
  std::vector<std::string> seen;
  for (const auto& r : service->Requests()) seen.push_back(r.path + (r.query.empty() ? "" : "?" + r.query));
  ASSERT_FALSE(seen.empty());
  seen.erase(seen.begin());  // the start-up check's list request
  const auto kept = json::Read<zorvik::CampaignsUpdateData>(ReadFile(Root() / "api_json"));
  EXPECT_EQ(seen, ExpectedRunRequests(kept, base));
  // The fixed values come in this order, and the bar ends at 0 under the restart screen.
  std::vector<float> fixed;
  for (float f : fills)
    for (float v : {0.1f, 0.3f, 0.55f, 0.75f, 0.98f, 0.99f})
      if (f == v && (fixed.empty() || fixed.back() != v)) fixed.push_back(v);
  EXPECT_EQ(fixed, (std::vector<float>{0.1f, 0.3f, 0.55f, 0.75f, 0.98f, 0.99f}));
  EXPECT_EQ(manager->DownloadProgress(), 0.0f);
  EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](float f) { return f > 0.35f && f < 0.75f; }))
      << "the question band moves the bar";
  // The status lines of the new campaign's texts, ending in the finished text.
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), SampleText("downldFinishedTxt"));
  EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), SampleText("downldQuestionsTxt")) != statuses.end());
  EXPECT_EQ(support::SceneDriver::TextOf("ContentCanvas/RestartScreen/RestartPanel/RestartMsg"),
            zorvik::UITextHolder::Instance->GetUITextByIndentifier("downloadCompletePopupTxt"));
  EXPECT_FALSE(support::SceneDriver::IsActive("ContentCanvas/AutoUpdateCanvas"));
  EXPECT_GE(ConnectsAsked(), 1) << "the end of the run lets the lobby connect";

  EXPECT_EQ(engine::Preferences::GetString("DownloadStatus"), "Successful");
  EXPECT_EQ(engine::Preferences::GetString("SelectedCampaignPrefs"), "Glimmerkin Quest");
  EXPECT_EQ(engine::Preferences::GetString("SelectedLanguagePrefs"), "en");
  auto list = http::Request::Get(base + "/api/v1/campaigns?gameId=5")->Send();
  ASSERT_TRUE(RunUntil([&] { return list->IsDone(); }, 10));
  EXPECT_EQ(engine::Preferences::GetString("CurApiJsonHashSum"),
            zorvik::AutoUpdateFromApiCtrl::CalculateMD5FromString(list->text()));

  // The store against the golden tree.
  const auto tree = StoreTree(Root(), base);
  if (std::getenv("ZORVIK_UPDATE_GOLDEN")) {
    fs::remove_all(kGolden);
    fs::create_directories(kGolden);
    std::ofstream list2(kGolden / "files.txt", std::ios::binary);
    for (const auto& [rel, body] : tree) {
      list2 << rel << "\n";
      if (!IsJson(rel)) continue;
      fs::create_directories((kGolden / "store" / rel).parent_path());
      std::ofstream(kGolden / "store" / rel, std::ios::binary) << body;
    }
  }
  std::string listed;
  for (const auto& [rel, body] : tree) listed += rel + "\n";
  EXPECT_EQ(listed, ReadFile(kGolden / "files.txt"));
  for (const auto& [rel, body] : tree)
    if (IsJson(rel)) {
      EXPECT_EQ(body, ReadFile(kGolden / "store" / rel)) << rel;
    }

  // Terms and videos byte for byte; pictures as the pixels that were served.
  EXPECT_EQ(ReadFile(Root() / "TermsAndConditions/ro.txt"), ReadFile(kSample / "termsandConditions/ro.txt"));
  EXPECT_EQ(ReadFile(Root() / "PrivacyPolicy/ar.txt"), ReadFile(kSample / "privacypolicy/ar.txt"));
  EXPECT_EQ(ReadFile(Root() / "CampaignsCommonMedia/Glimmerkin Quest/en/backgroundVideo.mp4"),
            ReadFile(kSample / "media/glimmerkin-quest/common/backgroundVideo.mp4"));
  auto served = media::LoadImageFile((kSample / "media/glimmerkin-quest/common/background.jpg").string());
  auto stored = media::LoadImageFile((Root() / "CampaignsCommonMedia/Glimmerkin Quest/ro/background.png").string());
  ASSERT_TRUE(served && stored);
  EXPECT_EQ(stored->pixels(), served->pixels()) << "the JPEG is stored re-encoded as PNG, rows unflipped";

  // Restart: the new scene reads the downloaded bank of the selection, with its pictures.
  support::SceneDriver driver;
  ASSERT_TRUE(driver.Tap("ContentCanvas/RestartScreen/RestartPanel/RestartBtn"));
  const auto bank = json::Read<zorvik::Quiz>(ReadFile(Root() / "Questions/Glimmerkin Quest/en/Question.json"));
  ASSERT_TRUE(RunUntil(
      [&] {
        auto* loader = zorvik::QuizLoader::Instance.get();
        return loader && loader->quiz && loader->quiz->questionList.size() == bank.questionList.size() &&
               zorvik::QuizMngr::Instance && !zorvik::QuizMngr::Instance->categoryList.empty();
      },
      5))
      << "the downloaded bank after the restart";
  EXPECT_FALSE(support::SceneDriver::IsActive("ContentCanvas/RestartScreen")) << "a new scene";
  auto* loader = zorvik::QuizLoader::Instance.get();
  int pictures = 0;
  for (const auto& q : loader->quiz->questionList)
    if (q.spritePath) {
      EXPECT_TRUE(q.quest_sprite) << *q.spritePath;
      ++pictures;
    }
  EXPECT_GT(pictures, 0);

  auto* quiz = zorvik::QuizMngr::Instance.get();
  rx::MessageBroker::Default().Publish(
      zorvik::RXMsg::Create(zorvik::MSG_ID::SET_USER_STATS_ATSTART, std::make_shared<zorvik::User>()));
  auto ask = std::make_shared<zorvik::QuestionRecvFormat>();
  ask->categoryID = 0;
  ask->categoryCode = 1;
  rx::MessageBroker::Default().Publish(zorvik::RXMsg::Create(zorvik::MSG_ID::SEND_SELECTED_QUESTION_DETAILS, ask));
  ASSERT_TRUE(quiz->currentAskedQuestion);
  std::set<std::string> downloaded;
  for (const auto& q : bank.questionList) downloaded.insert(q.question.value_or(""));
  EXPECT_TRUE(downloaded.count(quiz->currentAskedQuestion->question.value_or(""))) << "a downloaded question";
  EXPECT_EQ(quiz->currentAskedQuestion->catgryCode.value_or(""), "1");

  // The new scene's check finds the list unchanged: no second download.
  const int lists = ListRequests();
  const int connects = ConnectsAsked();
  ASSERT_TRUE(RunUntil([&] { return ConnectsAsked() > connects; }, 5));
  Run(1);
  EXPECT_EQ(ListRequests(), lists + 1);
  EXPECT_FALSE(support::SceneDriver::IsActive("ContentCanvas/RestartScreen"));
  EXPECT_TRUE(engine::Log::Contains("$$$# Last Download was successful. No need to download again!"));
}

}  // namespace
}  // namespace content_test
