// The start-up check on the real main scene: what each stored state and each answer of the service lead
// to. Every row ends with the lobby asked to connect; none leaves the check's screen up.
#include <functional>
#include <string>

#include "content/AutoUpdateFromApiCtrl.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "game/loaders/QuizLoader.h"
#include "game/loaders/UITextHolder.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"

namespace content_test {
namespace {

using Driver = support::SceneDriver;

struct CheckCase {
  const char* name;
  // Stored before the scene starts: "" leaves the key out; "served" stores the hash of the served list.
  std::string hash;
  std::string status;
  // Applied to the running service (a fault rule), or "down" for no service at all.
  std::string fault;
  bool downloads;
  bool errorPopup;
};

class StartupCheck : public ContentEnv, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(StartupCheck, Outcome) {
  const CheckCase& c = GetParam();
  Serve(kFixtures / "tiny");
  // A store from an earlier run, which a failed check must leave alone.
  const fs::path marker = Root() / "api_json";
  fs::create_directories(Root());
  std::ofstream(marker) << R"({"campaigns": []})";
  if (c.hash == "served") {
    auto list = http::Request::Get(base + "/api/v1/campaigns?gameId=5")->Send();
    ASSERT_TRUE(RunUntil([&] { return list->IsDone(); }, 10));
    engine::Preferences::SetString("CurApiJsonHashSum", zorvik::AutoUpdateFromApiCtrl::CalculateMD5FromString(list->text()));
  } else if (!c.hash.empty()) {
    engine::Preferences::SetString("CurApiJsonHashSum", c.hash);
  }
  if (!c.status.empty()) engine::Preferences::SetString("DownloadStatus", c.status);
  engine::Preferences::Save();
  services::FaultRule rule;
  rule.path = "/api/v1/campaigns";
  if (c.fault == "down") {
    PointAtNothing();
  } else if (c.fault == "stall") {
    rule.action = "stall";
    service->AddFault(rule);
  } else if (!c.fault.empty()) {
    rule.action = "status";
    rule.status = std::stoi(c.fault);
    service->AddFault(rule);
  }
  service->ClearRequests();
  BuildMainScene();
  
  Run(1.9);
  EXPECT_EQ(service->Requests().size(), 0u) << "the check waits two seconds";
  EXPECT_EQ(ConnectsAsked(), 0);
  ASSERT_TRUE(RunUntil([&] { return ConnectsAsked() > 0; }, 1e6, 30)) << Driver::Dump();
  EXPECT_FALSE(Driver::IsActive("ContentCanvas/AutoUpdateCanvas"));
  if (c.downloads) {
    EXPECT_TRUE(Driver::IsActive("ContentCanvas/RestartScreen"));
    EXPECT_EQ(ListRequests(), 2);
    EXPECT_EQ(engine::Preferences::GetString("DownloadStatus"), "Successful");
    EXPECT_EQ(engine::Preferences::GetString("CurApiJsonHashSum").size(), 32u);
    EXPECT_NE(ReadFile(marker), R"({"campaigns": []})");
  } else {
    Run(0.5);
    EXPECT_FALSE(Driver::IsActive("ContentCanvas/RestartScreen"));
    EXPECT_LE(ListRequests(), 1);
    EXPECT_EQ(ReadFile(marker), R"({"campaigns": []})") << "the store is untouched";
    EXPECT_EQ(engine::Preferences::GetString("DownloadStatus"), c.status);
  }
  EXPECT_EQ(Driver::IsActive("ContentCanvas/ServerErrorPopup"), c.errorPopup);
  if (c.errorPopup) {
    // The check's own mode: retry and restart offered (and close, so the game goes on without the service).
    EXPECT_TRUE(Driver::IsActive("ContentCanvas/ServerErrorPopup/ServerErrorPanel/RetryBtn"));
    EXPECT_TRUE(Driver::IsActive("ContentCanvas/ServerErrorPopup/ServerErrorPanel/RestartBtn"));
    support::SceneDriver driver;
    ASSERT_TRUE(driver.Tap("ContentCanvas/ServerErrorPopup/ServerErrorPanel/CloseBtn"));
    EXPECT_FALSE(Driver::IsActive("ContentCanvas/ServerErrorPopup"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartupCheck,
    ::testing::Values(CheckCase{"FirstStart", "", "", "", true, false},
                      CheckCase{"SameHash", "served", "Successful", "", false, false},
                      CheckCase{"SameHashInterrupted", "served", "Downloading", "", true, false},
                      CheckCase{"SameHashNoStatus", "served", "", "", true, false},
                      CheckCase{"ChangedHash", "00000000000000000000000000000000", "Successful", "", true, false},
                      CheckCase{"ServerError500", "served", "Successful", "500", false, true},
                      CheckCase{"NotFound404", "served", "Successful", "404", false, true},
                      CheckCase{"Stall", "served", "Successful", "stall", false, true},
                      CheckCase{"ServiceDown", "served", "Successful", "down", false, true}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

// The popup's text in the check's mode: the failed text, a break and the error in brackets.
TEST_F(StartupCheck, ErrorTextOfA500) {
  Serve(kFixtures / "tiny");
  services::FaultRule rule;
  rule.path = "/api/v1/campaigns";
  rule.action = "status";
  service->AddFault(rule);
  BuildMainScene();
  ASSERT_TRUE(RunUntil([] { return Driver::IsActive("ContentCanvas/ServerErrorPopup"); }, 5));
  const std::string failed = zorvik::UITextHolder::Instance->GetUITextByIndentifier("updateFailedTxt");
  EXPECT_FALSE(failed.empty());
  EXPECT_EQ(Driver::TextOf("ContentCanvas/ServerErrorPopup/ServerErrorPanel/ServerErrorMsgTxt"),
            failed + "\n(HTTP/1.1 500 Internal Server Error)");
  EXPECT_EQ(Driver::TextOf("ContentCanvas/DownloadStatusTxt"), "Server Error.");
  Run(3.1);
  EXPECT_EQ(Driver::TextOf("ContentCanvas/DownloadStatusTxt"), "") << "the status line clears after 3 s";
  EXPECT_TRUE(Driver::IsActive("ContentCanvas/ServerErrorPopup")) << "the popup stays until closed";
  // Retry runs the check again at once; with the fault gone it downloads.
  service->ClearFaults();
  support::SceneDriver driver;
  ASSERT_TRUE(driver.Tap("ContentCanvas/ServerErrorPopup/ServerErrorPanel/RetryBtn"));
  ASSERT_TRUE(RunUntil([] { return Driver::IsActive("ContentCanvas/RestartScreen"); }, 30));
}

// A service down at start: the game plays on the built-in bank.
TEST_F(StartupCheck, ServiceDownPlaysOnBuiltInContent) {
  PointAtNothing();
  BuildMainScene();
  ASSERT_TRUE(RunUntil([&] { return ConnectsAsked() > 0; }, 10));
  auto* loader = zorvik::QuizLoader::Instance.get();
  ASSERT_TRUE(loader && loader->quiz);
  EXPECT_TRUE(engine::Log::Contains("Reading Questions from Resources Path"));
  EXPECT_FALSE(loader->quiz->questionList.empty());
  EXPECT_FALSE(fs::exists(Root() / "api_json"));
}

}  // namespace
}  // namespace content_test

namespace content_test {
namespace {

TEST(Md5, Rfc1321Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, hex] : vectors) EXPECT_EQ(zorvik::AutoUpdateFromApiCtrl::CalculateMD5FromString(text), hex);
}

// What a run does when the list it fetches is broken or empty, or a file fails on the way.
struct RunCase {
  const char* name;
  services::FaultRule rule;
  bool completes;       // restart screen and "Successful"
  bool keepsSelection;  // the selection keys survive
};

class RunFailures : public ContentEnv, public ::testing::WithParamInterface<RunCase> {};

services::FaultRule ListRule(const std::string& action, const std::string& body) {
  services::FaultRule r;
  r.path = "/api/v1/campaigns";
  r.action = action;
  r.body = body;
  r.after = 1;  // the check's request passes; the run's gets the fault
  return r;
}

TEST_P(RunFailures, Outcome) {
  const RunCase& c = GetParam();
  Serve(kFixtures / "tiny");
  fs::create_directories(Root());
  std::ofstream(Root() / "api_json") << R"({"campaigns": []})";
  engine::Preferences::SetString("SelectedCampaignPrefs", "Kept");
  engine::Preferences::Save();
  service->AddFault(c.rule);
  int finished = 0;
  bool lastOk = true;
  std::string lastText = "?";
  zorvik::UpdateDataParser::onUpdateFinished.Subscribe([&](bool ok, const std::string& text) {
    ++finished;
    lastOk = ok;
    lastText = text;
  });
  BuildMainScene();
  ASSERT_TRUE(RunUntil([&] { return finished > 0; }, 1e6, 30)) << "every run ends with the event";
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(zorvik::UpdateAPIManager::Instance->isDownloadingNow);
  EXPECT_GE(ConnectsAsked(), 1);
  if (c.completes) {
    EXPECT_TRUE(lastOk);
    EXPECT_TRUE(Driver::IsActive("ContentCanvas/RestartScreen"));
    EXPECT_EQ(engine::Preferences::GetString("DownloadStatus"), "Successful");
  } else {
    EXPECT_FALSE(lastOk);
    EXPECT_EQ(lastText, "");
    EXPECT_EQ(ReadFile(Root() / "api_json"), R"({"campaigns": []})") << "the store is untouched";
    EXPECT_FALSE(Driver::IsActive("ContentCanvas/RestartScreen"));
    EXPECT_EQ(engine::Preferences::GetString("CurApiJsonHashSum"), "");
  }
  EXPECT_EQ(engine::Preferences::HasKey("SelectedCampaignPrefs"), c.keepsSelection);
  zorvik::UpdateDataParser::onUpdateFinished.Clear();
}

services::FaultRule DropPicture() {
  services::FaultRule r;
  r.path = "/media/c/1.png";
  r.action = "drop";
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RunFailures,
    ::testing::Values(RunCase{"Unparsable", ListRule("body", "{\"campaigns\": [ {"), false, true},
                      RunCase{"WrongType", ListRule("body", "{\"campaigns\": 5}"), false, true},
                      RunCase{"NullCampaigns", ListRule("body", "{\"campaigns\": null}"), false, false},
                      RunCase{"AllFilteredOut",
                              ListRule("body", R"({"campaigns": [{"name": "B", "distributionModel": "B2B",
                                                  "compatibleGames": ["Sablewick"]}]})"),
                              false, false},
                      RunCase{"DroppedPicture", DropPicture(), true, true}),
    [](const ::testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

// A second start while a run goes on is refused: two runs would wipe and write the store over each other.
TEST_F(RunFailures, OneRunAtATime) {
  Serve(kFixtures / "tiny");
  BuildMainScene();
  auto* parser = zorvik::UpdateDataParser::Instance.get();
  ASSERT_TRUE(RunUntil([&] { return parser->RunInProgress(); }, 5));
  EXPECT_FALSE(parser->DownloadCampainsUpdData());
  EXPECT_TRUE(engine::Log::Contains("A content download is already running"));
  ASSERT_TRUE(RunUntil([] { return Driver::IsActive("ContentCanvas/RestartScreen"); }, 60));
  EXPECT_EQ(ListRequests(), 2);
}

}  // namespace
}  // namespace content_test
