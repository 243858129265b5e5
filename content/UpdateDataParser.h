#pragma once
// The content parser: one for the whole process, kept across scene reloads. It holds the parsed campaign
// list, runs the stored load at every load of the main scene and runs the download run.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/UpdateRecords.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace zorvik {

class UpdateDataParser : public engine::Component {
 public:
  static engine::Ref<UpdateDataParser> Instance;

  // Raised at the end of every download run: on success the service's reply exactly as received (before the
  // filter), otherwise false and "".
  using UpdateFinished = engine::Event<bool, std::string>;
  static UpdateFinished onUpdateFinished;

  // The content service host ("http://127.0.0.1:8765" unless the program sets another).
  static void SetContentHost(std::string host);
  static const std::string& ContentHost();

  std::vector<std::string> campaignNames;
  bool needToCheckAPIData = false;
  std::string apiDownloadLink;
  const std::string& ApiDownloadLink() const { return apiDownloadLink; }

  const CampaignsUpdateData* campaignsUpdateDataObj() const { return campaignsUpdateData.get(); }
  std::shared_ptr<const CampaignsUpdateData> CampaignList() const { return campaignsUpdateData; }

  void Awake() override;

  // --- store (names file, ids) ---
  int GetCampaignIDByName(const std::string& campaignName);
  int CreateCampaignNamesFile();
  static std::vector<std::string> GetCampaignNames(const CampaignsUpdateData* campaignData);
  void UpdateCampaignNames();
  // The first held campaign with that name, or null.
  const CampaignData* FindCampaign(const std::string& name) const;

  // --- stored load ---
  engine::Routine CheckCampaignFile();
  void StartStoredLoad();
  void ReadDataFromDownloadedCampaignData();
  void CheckCampaignPrefs();
  void CheckCampaignMissingData_And_ShowAlert();
  bool IsCampaingInfoMissing() const;
  std::string CheckCampaignMissingData() const;

  // --- wipe ---
  engine::Routine DeleteAllDownloadedData();
  static void DeleteAllPlayerPrefs();
  void SetToDefault();

  // --- download run ---
  // Starts a run; false (and why, logged) when none was started: no network, or one is running.
  bool DownloadCampainsUpdData();
  void ShowHideDownloadConfirmation(bool activeStatus);
  void DownloadConfirmationInputResult(bool continueDownloading);
  engine::Routine DownloadCampainUpdData(std::string url);
  static void UpdateCurrentDownloadingTextStatus(const std::string& progressTextIdentifier);
  bool RunInProgress() const { return runInProgress_; }

  // Keeps a campaign of the list when it is meant for this build and safe to store; drops the rest, logged.
  static void FilterCampaigns(CampaignsUpdateData& list, const std::string& distributionModel,
                              const std::string& gameName);

  // For tests: a list held as if loaded.
  void SetCampaignList(std::shared_ptr<CampaignsUpdateData> list) { campaignsUpdateData = std::move(list); }

 private:
  engine::Routine RunSteps(std::string url);
  void EndRun(bool success, const std::string& text);
  std::shared_ptr<CampaignsUpdateData> campaignsUpdateData;
  bool runInProgress_ = false;
};

}  // namespace zorvik
