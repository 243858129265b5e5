// The stored load at each scene load: the missing-data alert, a stored list that does not parse, the names
// file made again, and the return to the built-in content.
#include "content/AutoUpdateFromApiCtrl.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "device/Device.h"
#include "game/loaders/QuizLoader.h"
#include "json/Json.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"

namespace content_test {
namespace {

using Driver = support::SceneDriver;
using zorvik::UpdateDataParser;

// Shared steps for tests that need a store left by an earlier run. Each test then changes one
// thing in that store, or in the network, before BuildMainScene, because the scene load is what
// reads it.
class StoredLoad : public ContentEnv {
 protected:
  // A complete run of the small fixture, then a fresh start on its store.
  void DownloadThenRestart() {
    Serve(kFixtures / "tiny");
    BuildMainScene();
    // The restart screen marks the end of a complete run. Resetting before it shows would leave a
    // half-made store.
    ASSERT_TRUE(RunUntil([] { return Driver::IsActive("ContentCanvas/RestartScreen"); }, 1e6, 60));
    engine::Reset();
    engine::Preferences::Reload();
  }
};

TEST_F(StoredLoad, InterruptedRunShowsTheAlert) {
  DownloadThenRestart();
  // The files on disk are still whole. Only this mark says that the last run did not finish, and
  // it must be in place before the scene is built.
  engine::Preferences::SetString("DownloadStatus", "Downloading");
  engine::Preferences::Save();
  PointAtNothing();
  BuildMainScene();
  Run(0.5);
  EXPECT_TRUE(Driver::IsActive("ContentCanvas/ApiAlertSign"));
  EXPECT_EQ(Driver::TextOf("ContentCanvas/CampaignErrorMsgTxt"),
            "Error: Campaign Data not downloaded properly last time. Download again!");
  EXPECT_TRUE(UpdateDataParser::Instance->needToCheckAPIData);
  // The alert does not discard the stored list: its names are still loaded, in list order.
  EXPECT_EQ(UpdateDataParser::Instance->campaignNames, (std::vector<std::string>{"Tiny Camp", "Second", "Langs"}));
}

TEST_F(StoredLoad, CompleteStoreShowsNoAlertAndGivesIds) {
  DownloadThenRestart();
  fs::remove(Root() / "CampaingsNamesAndIds.json");
  BuildMainScene();
  Run(0.5);
  EXPECT_FALSE(Driver::IsActive("ContentCanvas/ApiAlertSign"));
  EXPECT_FALSE(UpdateDataParser::Instance->needToCheckAPIData);
  // The names file is made again from the held list when it is missing.
  EXPECT_EQ(UpdateDataParser::Instance->GetCampaignIDByName("Second"), 22);
  // Looked at after the ID lookup, so it holds whether the load or the lookup writes the file.
  EXPECT_TRUE(fs::exists(Root() / "CampaingsNamesAndIds.json"));
  EXPECT_EQ(UpdateDataParser::Instance->GetCampaignIDByName("Nowhere"), -1);
  // The lookup of "Second" gave 22, yet the current campaign is still 21: asking for an ID does
  // not select that campaign.
  EXPECT_EQ(zorvik::UpdateAPIManager::Instance->CampaignID(), 21);
}

TEST_F(StoredLoad, UnreadableStoredListPlaysBuiltInAndDownloadsAgain) {
  DownloadThenRestart();
  // Cut off inside the first campaign object, so the file exists but cannot parse.
  std::ofstream(Root() / "api_json") << "{\"campaigns\": [ {";
  connectsBefore = zorvik::lobby_side::ConnectRequests();
  // Forgets the requests of the first download, so the count below covers this load only.
  service->ClearRequests();
  BuildMainScene();
  Run(1.5);
  EXPECT_TRUE(engine::Log::Contains("is not readable"));
  EXPECT_TRUE(engine::Log::Contains("Reading Questions from Resources Path"));
  EXPECT_EQ(engine::Preferences::GetString("DownloadStatus"), "Downloading");
  // The hash is unchanged, yet the store is marked: the check downloads again and the store is whole.
  ASSERT_TRUE(RunUntil([] { return Driver::IsActive("ContentCanvas/RestartScreen"); }, 1e6, 60));
  // One request from the check and one from the run that it starts.
  EXPECT_EQ(ListRequests(), 2);
  EXPECT_TRUE(json::TryRead<zorvik::CampaignsUpdateData>(ReadFile(Root() / "api_json")).has_value());
}

TEST_F(StoredLoad, ReturnToBuiltInContent) {
  DownloadThenRestart();
  // Taken before the reset, to compare with the value afterwards.
  const std::string hash = engine::Preferences::GetString("CurApiJsonHashSum");
  PointAtNothing();
  BuildMainScene();
  Run(0.5);
  UpdateDataParser::Instance->SetToDefault();
  Run(0.2);
  EXPECT_TRUE(Driver::IsActive("ContentCanvas/RestartScreen"));
  EXPECT_FALSE(fs::exists(Root() / "api_json"));
  for (const char* folder : {"UIText", "Questions", "QuestionsImgs", "CharactersImgs", "CampaignsCommonMedia",
                             "TextTips", "TermsAndConditions", "PrivacyPolicy"})
    EXPECT_FALSE(fs::exists(Root() / folder)) << folder;
  // Only the contents go; the root folder itself stays.
  EXPECT_TRUE(fs::exists(Root()));
  // The hash outlives the files, so a stored hash alone does not prove that there is a stored
  // list.
  EXPECT_EQ(engine::Preferences::GetString("CurApiJsonHashSum"), hash);
  EXPECT_FALSE(engine::Preferences::HasKey("SelectedCampaignPrefs"));
  // Nothing offers a deleted campaign after the restart.
  support::SceneDriver driver;
  ASSERT_TRUE(driver.Tap("ContentCanvas/RestartScreen/RestartPanel/RestartBtn"));
  // The loader must exist and hold a quiz before the parser's state is checked, since the tap only
  // begins the restart.
  ASSERT_TRUE(RunUntil([] { return zorvik::QuizLoader::Instance && zorvik::QuizLoader::Instance->quiz; }, 5));
  EXPECT_EQ(UpdateDataParser::Instance->campaignsUpdateDataObj(), nullptr);
  EXPECT_TRUE(UpdateDataParser::Instance->campaignNames.empty());
  EXPECT_FALSE(UpdateDataParser::Instance->needToCheckAPIData);
}

// No network when the check wants a run: no run, and the connection still starts.
TEST_F(StoredLoad, NoNetworkForTheRunStillConnects) {
  Serve(kFixtures / "tiny");
  // Changes only the reachability the game is told of. The service still answers, which is why the
  // check's list request is counted below.
  device::SetReachabilityOverride(true, device::NetworkReachability::NotReachable);
  BuildMainScene();
  ASSERT_TRUE(RunUntil([&] { return ConnectsAsked() > 0; }, 5));
  // No frame runs after this, so the checks below see the scene as it was while offline.
  device::SetReachabilityOverride(false);
  EXPECT_TRUE(engine::Log::Contains("Check Your Internet Connection"));
  EXPECT_TRUE(Driver::IsActive("NoInternetCanvas/NoInternetPanel"));
  EXPECT_FALSE(Driver::IsActive("ContentCanvas/AutoUpdateCanvas"));
  EXPECT_FALSE(UpdateDataParser::Instance->RunInProgress());
  // The check's own request; a run would have added a second.
  EXPECT_EQ(ListRequests(), 1);
}

TEST_F(StoredLoad, ConfirmationScreenStartsARunOnlyWhenAccepted) {
  DownloadThenRestart();
  connectsBefore = zorvik::lobby_side::ConnectRequests();
  service->ClearRequests();
  BuildMainScene();
  // Waiting for the connection shows that the check is over without a run, so a later run can only
  // come from the confirmation screen.
  ASSERT_TRUE(RunUntil([&] { return ConnectsAsked() > 0; }, 5)) << "the unchanged list downloads nothing";
  support::SceneDriver driver;
  UpdateDataParser::Instance->ShowHideDownloadConfirmation(true);
  ASSERT_TRUE(driver.Tap("ContentCanvas/DownloadConfirmation/DownloadConfirmationPanel/NoBtn"));
  EXPECT_FALSE(Driver::IsActive("ContentCanvas/DownloadConfirmation"));
  EXPECT_FALSE(UpdateDataParser::Instance->RunInProgress());
  // NoBtn closed the screen, so it has to be opened again for the other answer.
  UpdateDataParser::Instance->ShowHideDownloadConfirmation(true);
  ASSERT_TRUE(driver.Tap("ContentCanvas/DownloadConfirmation/DownloadConfirmationPanel/YesBtn"));
  EXPECT_FALSE(Driver::IsActive("ContentCanvas/DownloadConfirmation"));
  ASSERT_TRUE(RunUntil([] { return Driver::IsActive("ContentCanvas/RestartScreen"); }, 1e6, 60));
  // Counted since ClearRequests: one from the check, none after NoBtn, one after YesBtn.
  EXPECT_EQ(ListRequests(), 2) << "the check's request and the run's";
}

}  // namespace
}  // namespace content_test
