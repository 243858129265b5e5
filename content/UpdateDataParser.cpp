/*
 * Keeps the campaign list of the content store: at start-up it loads the stored list, and on
 * request it downloads a new one, wipes the store and fills it again. Awake keeps one parser
 * across scene loads, and CheckCampaignFile starts the loaders on stored or built-in content. A
 * download goes from DownloadCampainsUpdData through RunSteps, which filters the reply before
 * anything is deleted, then has the content manager write texts and media in turn. The held list,
 * the selection preferences and the "DownloadStatus" mark tie the two paths together, and EndRun
 * reports how a download ended.
 */
#include "content/UpdateDataParser.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <set>

#include "content/GDRPScreenCtrl.h"
#include "content/LobbySide.h"
#include "content/UpdateAPIManager.h"
#include "device/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Time.h"
#include "content/ContentStore.h"
#include "game/loaders/QuizLoader.h"
#include "content/SafePath.h"
#include "game/loaders/UITextHolder.h"
#include "http/Request.h"
#include "json/Json.h"
#include "presentation/ArabicTranslatorCtrl.h"

namespace zorvik {

namespace fs = std::filesystem;
using engine::Log;
using engine::Preferences;

engine::Ref<UpdateDataParser> UpdateDataParser::Instance;
// Raised by EndRun: true with the service's reply after a full run, false with an empty text when
// a run ends early.
UpdateDataParser::UpdateFinished UpdateDataParser::onUpdateFinished;

namespace {

// A local static is built on first use, so the host can be set before any parser has woken.
std::string& HostSetting() {
  static std::string host = "http://127.0.0.1:8765";
  return host;
}

// Paths of the store as the live manager has them; the default layout when there is none.
struct StoreFiles {
  std::string root, apiJson, namesFile;
  std::vector<std::string> folders;  // in wipe order
};

// Worked out anew on each call, so a change of the manager's paths is picked up. A manager whose
// root path is still empty has not computed its paths yet and counts as none. Take the result once
// per operation when several paths must agree.
StoreFiles Files() {
  StoreFiles f;
  if (auto* m = UpdateAPIManager::Instance.get(); m && !m->campaingsFileFolderPath.empty()) {
    f.root = m->campaingsFileFolderPath;
    f.apiJson = m->allApiFilePath;
    f.namesFile = m->campaignNamesFilePath;
    f.folders = {m->textTipsPath,         m->videoTipsPath,       m->quizJsonFilePath,
                 m->uiTextJsonFilePath,   m->questionImagesPath,  m->questionVideosPath,
                 m->characterImagesPath,  m->campaignsCommonMediaFolderPath};
  } else {
    f.root = ContentStore::RootPath();
    f.apiJson = f.root + "/api_json";
    f.namesFile = f.root + "/CampaingsNamesAndIds.json";
    for (const char* name : {"TextTips", "VideoTips", "Questions", "UIText", "QuestionsImgs", "QuestionsVideos",
                             "CharactersImgs", "CampaignsCommonMedia"})
      f.folders.push_back(f.root + "/" + name);
  }
  // The manager holds no path for these two, so they are added under the root in both cases and
  // the wipe reaches them too.
  f.folders.push_back(f.root + "/TermsAndConditions");
  f.folders.push_back(f.root + "/PrivacyPolicy");
  return f;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A failed request whose text names an error (a 5xx, or anything the service calls an error).
bool IsServerErrorText(const std::string& error) {
  // The match is case-sensitive and looks anywhere in the text. "500 Internal Server Error"
  // matches, "connection timed out" does not, and RunSteps then ends the run without the error
  // popup.
  return Contains(error, "500 Internal Server Error") || Contains(error, "Server Error") || Contains(error, "Error");
}

const char* kNoCampaignText = "Error: No campaign is available for this game";

// Resets the run flag however the run ends (also when its routine is stopped part-way).
struct RunFlag {
  // The flag is a member of the parser, so the reference is tested before the flag is written: a
  // routine may be torn down together with its parser.
  engine::Ref<UpdateDataParser> parser;
  bool* flag;
  ~RunFlag() {
    if (parser) *flag = false;
  }
};

}  // namespace

// All trailing slashes are cut, since the path joined on below begins with its own. A live parser
// gets its link rebuilt at once, and one that wakes later builds it in Awake. A run already under
// way keeps the address it was started with, because it holds its own copy.
void UpdateDataParser::SetContentHost(std::string host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  HostSetting() = std::move(host);
  if (auto* p = Instance.get()) p->apiDownloadLink = HostSetting() + "/api/v1/campaigns?gameId=5";
}

const std::string& UpdateDataParser::ContentHost() { return HostSetting(); }

void UpdateDataParser::Awake() {
  // Only one parser may live on. A later one hands the load to the kept parser and removes its
  // whole game object, so nothing else on that object survives either.
  if (Instance && Instance.get() != this) {
    // The main scene was loaded again: the kept parser reads the store for the new scene.
    Instance->StartStoredLoad();
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  gameObject()->DontDestroyOnLoad();
  apiDownloadLink = ContentHost() + "/api/v1/campaigns?gameId=5";
  StartStoredLoad();
}

void UpdateDataParser::StartStoredLoad() { StartRoutine("CheckCampaignFile", CheckCampaignFile()); }

// The pointer leads into the held list and is good only until that list is replaced or reset;
// don't keep it across a wait. A campaign without a name is not found, not even by an empty name.
const CampaignData* UpdateDataParser::FindCampaign(const std::string& name) const {
  if (!campaignsUpdateData) return nullptr;
  for (const auto& c : campaignsUpdateData->campaigns)
    if (c.name && *c.name == name) return &c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// names file and ids

int UpdateDataParser::GetCampaignIDByName(const std::string& campaignName) {
  // Gives the stored id, or -1 when the name is unknown, the file is empty or anything below
  // throws. The answer is 6 when there is no names file and none can be made from the held list.
  // Exceptions end here as a log line, so callers need no handler.
  try {
    const StoreFiles f = Files();
    std::string text;
    if (engine::Files::Exists(f.namesFile)) {
      auto read = engine::Files::ReadAllText(f.namesFile);
      if (!read) throw std::runtime_error("cannot read " + f.namesFile);
      text = *read;
    } else {
      if (CreateCampaignNamesFile() != 1) return 6;
      text = engine::Files::ReadAllText(f.namesFile).value_or("");
    }
    if (text.empty()) return -1;
    const json::Value map = json::Parse(text);
    if (!map.is_object()) throw std::runtime_error("the names file is not a JSON object");
    auto it = map.find(campaignName);
    if (it == map.end()) return -1;
    // An id stored as the text "12" is refused rather than converted; the throw ends in the
    // handler below and gives -1.
    if (!it->is_number_integer()) throw std::runtime_error("the id of \"" + campaignName + "\" is not an integer");
    return it->get<int>();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception at Getting Campaign ID by Name: ") + e.what());
    return -1;
  }
}

// Answers 1 when the file was written and -1 when there is no campaign to write or the write
// fails; GetCampaignIDByName tests for the 1.
int UpdateDataParser::CreateCampaignNamesFile() {
  if (!campaignsUpdateData || campaignsUpdateData->campaigns.empty()) return -1;
  json::Value map = json::Value::object();
  // The first campaign of a name keeps its id. With "A" as 3 and again "A" as 7, the file says 3,
  // the same campaign FindCampaign would return.
  for (const auto& c : campaignsUpdateData->campaigns)
    if (c.name && !map.contains(*c.name)) map[*c.name] = c.id;
  const StoreFiles f = Files();
  engine::Files::CreateDirectory(f.root);
  if (!engine::Files::WriteAllText(f.namesFile, json::Dump(map, json::Layout::Compact))) return -1;
  return 1;
}

std::vector<std::string> UpdateDataParser::GetCampaignNames(const CampaignsUpdateData* campaignData) {
  std::vector<std::string> names;
  if (!campaignData) return names;
  // A missing name becomes an empty entry instead of being skipped, so position i in the names
  // stays campaign i in the list.
  for (const auto& c : campaignData->campaigns) names.push_back(c.name.value_or(""));
  return names;
}

void UpdateDataParser::UpdateCampaignNames() { campaignNames = GetCampaignNames(campaignsUpdateData.get()); }

// ---------------------------------------------------------------------------------------------------------
// stored load

engine::Routine UpdateDataParser::CheckCampaignFile() {
  // The load reaches the manager, the text holder and the quiz loader through their Instance, so
  // it first waits out the frame in which the parser woke.
  co_await engine::EndOfFrame();
  if (engine::Files::Exists(Files().apiJson)) {
    ReadDataFromDownloadedCampaignData();
  } else {
    // With no stored list the holder and the loader are still started, as nothing else here would
    // give the screens their texts and questions.
    if (auto* holder = UITextHolder::Instance.get()) holder->StartLoad();
    if (auto* loader = QuizLoader::Instance.get()) loader->StartLoad();
  }
  CheckCampaignMissingData_And_ShowAlert();
}

void UpdateDataParser::ReadDataFromDownloadedCampaignData() {
  const std::string path = Files().apiJson;
  std::string error = "cannot read the file";
  std::optional<CampaignsUpdateData> parsed;
  // The error text set above stands when the file cannot be read; when it is read but does not
  // parse, the parser puts its own reason there.
  if (auto text = engine::Files::ReadAllText(path)) parsed = json::TryRead<CampaignsUpdateData>(*text, &error);
  if (!parsed) {
    // A stored list that cannot be read is as good as none: play on the built-in content and mark the store
    // for a new download, which the start-up check then runs.
    Log::Error("Stored campaign list " + path + " is not readable: " + error);
    Preferences::SetString("DownloadStatus", "Downloading");
    Preferences::Save();
    if (auto* holder = UITextHolder::Instance.get()) holder->StartLoad();
    if (auto* loader = QuizLoader::Instance.get()) loader->StartLoad();
    return;
  }
  campaignsUpdateData = std::make_shared<CampaignsUpdateData>(std::move(*parsed));
  // The selection has to name a held campaign before the paths are set and the loaders start,
  // because the loaders read their files by the selected campaign and language.
  CheckCampaignPrefs();
  auto* manager = UpdateAPIManager::Instance.get();
  if (manager) manager->SetAllFilesPath();
  // While a download is running the question files are being replaced, so the quiz load is left
  // out. This happens when the main scene is loaded again in the middle of a run. Without a
  // manager there is no such mark and the loader starts.
  if (!(manager && manager->isDownloadingNow))
    if (auto* loader = QuizLoader::Instance.get()) loader->StartLoad();
  if (manager) {
    manager->LoadUIInterfaceText();
  } else if (auto* holder = UITextHolder::Instance.get()) {
    holder->StartLoad();
  }
  if (manager) {
    manager->UpdateLogoImages();
    manager->UpdateSplashImages();
    manager->UpdateBackgroundImages();
    manager->UpdateTutorialGameImage();
  }
  UpdateCampaignNames();
}

void UpdateDataParser::CheckCampaignPrefs() {
  if (!campaignsUpdateData) return;
  const auto& list = campaignsUpdateData->campaigns;
  const std::string selected = Preferences::GetString("SelectedCampaignPrefs");
  // An empty selection and one that names no held campaign are both replaced by the first
  // campaign. If the store holds "A" and "B" and the preference says "C", it becomes "A". An empty
  // list leaves the preference alone.
  if ((selected.empty() || !FindCampaign(selected)) && !list.empty()) {
    Preferences::SetString("SelectedCampaignPrefs", list.front().name.value_or(""));
    Preferences::Save();
  }
  // The language is filled in only when none is stored, from the first translation of the first
  // campaign.
  if (Preferences::GetString("SelectedLanguagePrefs").empty() && !list.empty() &&
      !list.front().translations.empty()) {
    Preferences::SetString("SelectedLanguagePrefs", list.front().translations.front().language.value_or(""));
    Preferences::Save();
  }
}

// Without a held list the answer is false before any preference is read. A selection that is not
// in the list skips the question test and leaves the decision to the download mark.
bool UpdateDataParser::IsCampaingInfoMissing() const {
  if (!campaignsUpdateData) return false;
  if (campaignsUpdateData->campaigns.empty()) return true;
  const auto* selected = FindCampaign(Preferences::GetString("SelectedCampaignPrefs"));
  if (selected && selected->questions.empty()) return true;
  return Preferences::GetString("DownloadStatus") == "Downloading";
}

// Tests the cases in the same order as IsCampaingInfoMissing, so the text names the reason that
// raised the alert. Change the two together. Both calls in this class are made when one of the
// first three cases holds, so the last text is a fallback for other callers.
std::string UpdateDataParser::CheckCampaignMissingData() const {
  if (campaignsUpdateData && campaignsUpdateData->campaigns.empty()) return kNoCampaignText;
  const auto* selected = FindCampaign(Preferences::GetString("SelectedCampaignPrefs"));
  if (selected && selected->questions.empty()) return "Error: No questions are linked to this campaign";
  if (Preferences::GetString("DownloadStatus") == "Downloading")
    return "Error: Campaign Data not downloaded properly last time. Download again!";
  return "Server Error!";
}

// Brings the menu's message, its alert sign and needToCheckAPIData into line with the current
// state, in both directions: an earlier alert is taken down once nothing is missing.
void UpdateDataParser::CheckCampaignMissingData_And_ShowAlert() {
  auto* manager = UpdateAPIManager::Instance.get();
  if (!IsCampaingInfoMissing()) {
    needToCheckAPIData = false;
    if (manager) {
      manager->ShowCampaignDownloadErrorMsg("");
      manager->SetActiveApiAlertText(false);
    }
    return;
  }
  if (manager) {
    manager->ShowCampaignDownloadErrorMsg(CheckCampaignMissingData());
    manager->SetActiveApiAlertText(true);
  }
  needToCheckAPIData = true;
}

// ---------------------------------------------------------------------------------------------------------
// wipe

engine::Routine UpdateDataParser::DeleteAllDownloadedData() {
  // The paths are taken once, so the whole wipe works on one layout even if the manager goes away.
  const StoreFiles f = Files();
  for (const std::string& file : {f.apiJson, f.namesFile}) {
    std::error_code ec;
    // The error_code forms do not throw, so a file that cannot be deleted is logged and the wipe
    // goes on with the rest.
    if (fs::exists(file, ec) && !fs::remove(file, ec))
      Log::Error("Cannot delete " + file + ": " + ec.message());
  }
  // A write cut short by a killed process leaves its temporary file beside the target.
  for (const std::string& file : engine::Files::ListFiles(f.root))
    if (file.ends_with(".tmp")) {
      std::error_code ec;
      fs::remove(file, ec);
    }
  for (const std::string& folder : f.folders) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) continue;
    fs::remove_all(folder, ec);
    if (ec) Log::Error("Cannot delete " + folder + ": " + ec.message());
  }
  DeleteAllPlayerPrefs();
  co_await engine::NextFrame();
}

// Removes the selection but not "DownloadStatus". RunSteps relies on that: it sets the mark to
// "Downloading" before the wipe, and the mark has to outlast it.
void UpdateDataParser::DeleteAllPlayerPrefs() {
  for (const char* key :
       {"SelectedCampaignPrefs", "SelectedLanguagePrefs", "LastSelectedCampaignPrefs", "LastSelectedLanguagePrefs"})
    Preferences::DeleteKey(key);
  Preferences::Save();
}

void UpdateDataParser::SetToDefault() {
  // The held list goes with the files, so nothing after the restart offers a deleted campaign.
  campaignsUpdateData.reset();
  campaignNames.clear();
  StartRoutine("DeleteAllDownloadedData", DeleteAllDownloadedData());
  if (auto* manager = UpdateAPIManager::Instance.get()) manager->ShowRestartScreenToApplyUpdate(false);
}

// ---------------------------------------------------------------------------------------------------------
// download run

bool UpdateDataParser::DownloadCampainsUpdData() {
  // True means only that a run was asked for; how it ended comes later through onUpdateFinished.
  // False means no run was started, either for lack of a connection or because one is already
  // going.
  if (device::InternetReachability() == device::NetworkReachability::NotReachable) {
    Log::Error("Check Your Internet Connection");
    lobby_side::ShowInternetConnectionCanvas();
    return false;
  }
  // Two runs at once would wipe and write the store over each other.
  if (runInProgress_) {
    Log::Error("A content download is already running");
    return false;
  }
  runInProgress_ = true;
  StartRoutine("DownloadCampainUpdData", DownloadCampainUpdData(apiDownloadLink));
  // When the routine is no longer running right after its start, nothing is left to guard, and a
  // flag left up would refuse later downloads.
  if (!IsRoutineRunning("DownloadCampainUpdData")) runInProgress_ = false;
  return true;
}

void UpdateDataParser::ShowHideDownloadConfirmation(bool activeStatus) {
  if (auto* manager = UpdateAPIManager::Instance.get())
    if (auto* screen = manager->downloadConfirmationScreenGO.get()) screen->SetActive(activeStatus);
}

// The screen closes on either answer. A refused start is not reported here, only by
// DownloadCampainsUpdData itself.
void UpdateDataParser::DownloadConfirmationInputResult(bool continueDownloading) {
  ShowHideDownloadConfirmation(false);
  if (continueDownloading) DownloadCampainsUpdData();
}

// Takes the identifier of an interface text, not the text to show. Without a text holder the
// status line is emptied.
void UpdateDataParser::UpdateCurrentDownloadingTextStatus(const std::string& progressTextIdentifier) {
  auto* manager = UpdateAPIManager::Instance.get();
  if (!manager) return;
  const auto* holder = UITextHolder::Instance.get();
  manager->SetStatusText(holder ? holder->GetUITextByIndentifier(progressTextIdentifier) : "");
}

// Edits the list in place and keeps the service's order. The length limit counts bytes: a name of
// 40 two-byte letters has 80 and is dropped. Campaigns of another model or game are passed over
// before the name tests, so they neither log nor use up a name.
void UpdateDataParser::FilterCampaigns(CampaignsUpdateData& list, const std::string& distributionModel,
                                       const std::string& gameName) {
  std::vector<CampaignData> kept;
  std::set<std::string> names;
  for (auto& c : list.campaigns) {
    const std::string name = c.name.value_or("");
    if (c.distributionModel.value_or("") != distributionModel) continue;
    bool forThisGame = false;
    // Null entries are skipped, and a campaign that lists no games at all fits none and is
    // dropped.
    for (const auto& g : c.compatibleGames) forThisGame = forThisGame || (g && *g == gameName);
    if (!forThisGame) continue;
    // Names become folder names in the store: one that could leave its folder, or repeats an earlier one,
    // is dropped rather than written.
    if (!IsSafePathPart(name) || name.size() > 64 || name.find(':') != std::string::npos) {
      Log::Error("Dropping a campaign whose name cannot be a folder name: \"" + name + "\"");
      continue;
    }
    // The insert fails when the name was taken by a campaign kept earlier, so the first one stays.
    if (!names.insert(name).second) {
      Log::Error("Dropping a second campaign named \"" + name + "\"");
      continue;
    }
    std::set<std::string> langs;
    // The set is captured by reference, so languages already seen are remembered even if the
    // algorithm copies the predicate. A translation without a language reads as "" and is refused
    // by IsSafePathPart.
    std::erase_if(c.translations, [&](const CampaignTranslations& t) {
      const std::string lang = t.language.value_or("");
      if (!IsSafePathPart(lang) || lang.size() > 64 || lang.find(':') != std::string::npos) {
        Log::Error("Dropping a language of \"" + name + "\" that cannot be a folder name: \"" + lang + "\"");
        return true;
      }
      if (!langs.insert(lang).second) {
        Log::Error("Dropping a second language \"" + lang + "\" of \"" + name + "\"");
        return true;
      }
      return false;
    });
    // A campaign may be kept with no translation left; RunSteps allows for that when it picks the
    // language.
    kept.push_back(std::move(c));
  }
  list.campaigns = std::move(kept);
}

// Each way out of RunSteps has to pass through here, or subscribers would not hear of the end.
// Both marks are cleared before the event, so a subscriber that looks at them sees no run in
// progress.
void UpdateDataParser::EndRun(bool success, const std::string& text) {
  if (auto* manager = UpdateAPIManager::Instance.get()) manager->isDownloadingNow = false;
  runInProgress_ = false;
  if (onUpdateFinished.HasSubscribers()) onUpdateFinished.Raise(success, text);
}

engine::Routine UpdateDataParser::DownloadCampainUpdData(std::string url) {
  // Lives in this outer routine's frame, so it spans every wait inside RunSteps and is destroyed
  // when the routine is stopped at one of them.
  RunFlag flag{this, &runInProgress_};
  runInProgress_ = true;
  co_await RunSteps(std::move(url));
}

engine::Routine UpdateDataParser::RunSteps(std::string url) {
  const double started = engine::Time::realtimeSinceStartup();
  auto request = http::Request::Get(url);
  if (auto* m = UpdateAPIManager::Instance.get()) {
    if (auto* status = m->downloadStatusTxt.get()) status->gameObject()->SetActive(true);
    m->SetStatusTextInitColor();
    UpdateCurrentDownloadingTextStatus("downloadingUpdatesText");
    m->isDownloadingNow = true;
  }
  co_await request->Send();

  // Nothing stored has been touched at this point, so a failed request leaves the old content
  // playable.
  if (request->result() != http::Result::Success) {
    const std::string error = request->error();
    Log::Error(error);
    if (IsServerErrorText(error))
      if (auto* m = UpdateAPIManager::Instance.get())
        StartRoutine(m->ResetUIOnServerFailure(error, ServerErrorOnScreen::ManualUpdate));
    request->Dispose();
    EndRun(false, "");
    co_return;
  }

  // The reply is copied out before the request is disposed of; it is parsed below and passed to
  // the subscribers at the very end.
  const std::string reply = request->text();
  request->Dispose();
  {
    const int secs = static_cast<int>(engine::Time::realtimeSinceStartup() - started);
    char elapsed[16];
    // Seconds were cut to a whole number above: 75.9 becomes 75, which prints as "01:15". Minutes
    // are not folded into hours, so 4000 seconds print as "66:40".
    std::snprintf(elapsed, sizeof elapsed, "%02d:%02d", secs / 60, secs % 60);
    Log::Error(std::string("Campaign list received in ") + elapsed);
  }
  std::string parseError;
  auto parsed = json::TryRead<CampaignsUpdateData>(reply, &parseError);
  if (!parsed) {
    // Treated as a failed request: the store stays as it is.
    Log::Error("The campaign list is not readable: " + parseError);
    if (auto* m = UpdateAPIManager::Instance.get())
      StartRoutine(m->ResetUIOnServerFailure("Error: the campaign list is not readable", ServerErrorOnScreen::ManualUpdate));
    EndRun(false, "");
    co_return;
  }
  auto list = std::make_shared<CampaignsUpdateData>(std::move(*parsed));
  // The held list and the local one are the same object, so the filter below changes both. The
  // local share keeps it alive for the writers even if SetToDefault drops the held one during a
  // run.
  campaignsUpdateData = list;
  FilterCampaigns(*list, lobby_side::DistributionModelName(), lobby_side::GameNameForAPIServer());

  if (list->campaigns.empty()) {
    // The stored files stay when no campaign is left; only the selection goes.
    DeleteAllPlayerPrefs();
    if (auto* m = UpdateAPIManager::Instance.get()) {
      m->StartRoutine(m->ShowProgressMsg(kNoCampaignText, ui::Color{1, 0, 0, 1}, 4));
      m->ShowCampaignDownloadErrorMsg(CheckCampaignMissingData());
    }
    // The request itself was answered, so the mark must not make the next start take this for a
    // broken run. The alert below comes from the empty list instead.
    Preferences::SetString("DownloadStatus", "Successful");
    Preferences::Save();
    CheckCampaignMissingData_And_ShowAlert();
    if (auto* m = UpdateAPIManager::Instance.get()) m->SetActiveApiAlertText(true);
    EndRun(false, "");
    co_return;
  }

  // Marked before the wipe: a run stopped from here on is found by the next start and downloaded again.
  Preferences::SetString("DownloadStatus", "Downloading");
  Preferences::Save();
  co_await DeleteAllDownloadedData();

  // Looked up only after the wipe, since a scene change during the waits may have removed the
  // manager. Leaving here keeps the mark at "Downloading", so the lost content is noticed at the
  // next start.
  auto* m = UpdateAPIManager::Instance.get();
  if (!m) {
    Log::Error("The content manager went away during the download");
    EndRun(false, "");
    co_return;
  }
  m->UpdateDownloadProgress(0);
  {
    // What is stored is the filtered list, so a later start reads only names that can be folder
    // names and need not filter again. The names file is built from the held list.
    const StoreFiles f = Files();
    engine::Files::CreateDirectory(f.root);
    if (!engine::Files::WriteAllText(f.apiJson, json::Write(*list, json::Layout::Indented)))
      Log::Error("Cannot write " + f.apiJson);
    CreateCampaignNamesFile();
  }
  // The list was found not empty above, so there is a first campaign. The wipe removed the old
  // selection, and a new one must be saved before the drop-downs and paths are set up.
  const CampaignData& first = list->campaigns.front();
  Preferences::SetString("SelectedCampaignPrefs", first.name.value_or(""));
  Preferences::SetString("SelectedLanguagePrefs",
                         first.translations.empty() ? "" : first.translations.front().language.value_or(""));
  Preferences::Save();
  m->FillDropDownValues();
  m->SetAllFilesPath();
  Preferences::SetString("DownloadStatus", "Downloading");
  Preferences::Save();
  m->ShowCampaignDownloadErrorMsg("");

  // Interface texts come first and are loaded at once, because the status lines of the later steps
  // are looked up in the holder.
  co_await m->SaveUITextToJsonFile(list);
  if (auto* holder = UITextHolder::Instance.get()) co_await holder->LoadUITextFromJson();
  ArabicTranslatorCtrl::SetupIfPresent();
  m->SetStatusTextInitColor();
  UpdateCurrentDownloadingTextStatus("downldUITxt");
  co_await engine::Seconds(0.2);

  // From here each step has a band of the bar: characters 0.1 to 0.3, tips to 0.55, questions to
  // 0.75, screen media to 0.98. The end of a band is set after its step, so the bar moves on even
  // when a step had nothing to download.
  m->UpdateDownloadProgress(0.1f);
  UpdateCurrentDownloadingTextStatus("downldCharacterTxt");
  co_await m->DownloadCharacterImages(list);
  m->UpdateDownloadProgress(0.3f);
  co_await engine::Seconds(0.2);

  UpdateCurrentDownloadingTextStatus("downldTipsTxt");
  co_await m->SaveTextTips(list);
  m->UpdateDownloadProgress(0.55f);
  co_await engine::Seconds(0.2);

  UpdateCurrentDownloadingTextStatus("downldQuestionsTxt");
  // True asks for the pictures and videos of the questions to be downloaded as well; the wipe has
  // just removed the stored ones.
  co_await m->SaveQuestionsToJsonFile(list, true);
  m->UpdateDownloadProgress(0.75f);
  co_await engine::Seconds(0.2);

  UpdateCurrentDownloadingTextStatus("downldUIImagesTxt");
  co_await m->DownloadUIImagesVideos(list);
  m->UpdateDownloadProgress(0.98f);
  co_await engine::Seconds(0.1);

  // The wipe also cleared the terms and privacy folders, so they are fetched again when that
  // screen is present.
  if (auto* terms = GDRPScreenCtrl::Instance.get()) co_await terms->DownloadGdrpDataFromServer();
  m->UpdateDownloadProgress(0.99f);
  co_await engine::Seconds(0.2);

  m->DownloadingCompleted(true);
  // Subscribers get the reply as it was received, so it can hold campaigns that the filter
  // dropped.
  EndRun(true, reply);
}

}  // namespace zorvik
