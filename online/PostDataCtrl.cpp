/*
 * Gathers the results of a game into a report, posts it as JSON and keeps a copy on disk until the
 * server has accepted it. CreateUserReports has to run before POST, which sends whatever report is
 * held and then drops it, so a second POST without a new report sends nothing. The report is
 * written to its own file before sending; the completion callback deletes that file on success and
 * leaves it on failure. InFlight marks the files whose post is still running.
 */
#include "online/PostDataCtrl.h"

#include <ctime>

#include "content/UpdateDataParser.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "game/board/ClientManager.h"
#include "game/loaders/QuizLoader.h"
#include "game/loaders/UITextHolder.h"
#include "game/quiz/QuizMngr.h"
#include "http/Request.h"
#include "online/ServerManager.h"

namespace zorvik {

using engine::Log;

// A completed request can still be a failure: the server reports its own errors in the reply, so a
// body containing "ERROR", in capitals, counts as not delivered.
bool ReportPostSucceeded(const http::Request& request) {
  return request.result() == http::Result::Success && request.text().find("ERROR") == std::string::npos;
}

// The folder must end in a separator, since the name is appended directly. Numbers are local time
// without padding: 5 March 2024 at 14:07:09 gives "Report_5_3_2024_14_7_9". tm_mon counts from 0
// and tm_year from 1900, hence the additions.
std::string NewReportFilePath(const std::string& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const std::string base = folder + "Report_" + std::to_string(tm.tm_mday) + "_" + std::to_string(tm.tm_mon + 1) +
                           "_" + std::to_string(tm.tm_year + 1900) + "_" + std::to_string(tm.tm_hour) + "_" +
                           std::to_string(tm.tm_min) + "_" + std::to_string(tm.tm_sec);
  std::string path = base;
  // Two reports within one second would share a name, so the later one gets "_2", then "_3", until
  // the path is free.
  for (int n = 2; engine::Files::Exists(path); ++n) path = base + "_" + std::to_string(n);
  return path;
}

// One set for the whole process, not for each instance, so the marks are still there when a scene
// reload replaces the object.
std::set<std::string>& PostDataCtrl::InFlight() {
  static std::set<std::string> paths;
  return paths;
}

void PostDataCtrl::Awake() {
  dataLocalSavePath = engine::Paths::PersistentDataPath() + tempDataLocalSaveFolderName;
  EnsureFolder();
}

void PostDataCtrl::OnDestroy() {
  // A post cut short by a scene reload leaves its file for the re-send.
  if (request && !request->IsDone()) InFlight().erase(inFlightPath_);
}

void PostDataCtrl::EnsureFolder() {
  if (!engine::Files::DirectoryExists(dataLocalSavePath)) engine::Files::CreateDirectory(dataLocalSavePath);
}

void PostDataCtrl::CreateUserReports() {
  Log::Info("Inside CreateUserReport");
  UpdateDataParser* parser = UpdateDataParser::Instance.get();
  if (parser)
    Log::Info("CreateUserReports. Num of campaignNames: " + std::to_string(parser->campaignNames.size()));
  // A report needs a downloaded campaign and a stored selection. Returning here leaves any report
  // built earlier in place.
  if (!parser || parser->campaignNames.empty() || !engine::Preferences::HasKey("SelectedCampaignPrefs")) {
    Log::Info(
        "The report wasn't generated because number of the downloaded campaigns is zero. Need to download even one "
        "campaign");
    return;
  }
  ReportInputs in;
  in.language = engine::Preferences::GetString("SelectedLanguagePrefs");
  if (in.language.empty()) in.language = "en";
  in.campaign = engine::Preferences::GetString("SelectedCampaignPrefs");
  in.campaignID = parser->GetCampaignIDByName(in.campaign);
  Log::Info("Report campaignID: " + std::to_string(in.campaignID) + " reportLanguage: " + in.language +
            " language: " + in.language);
  if (UITextHolder* texts = UITextHolder::Instance.get()) {
    for (size_t i = 0; i < texts->allText.size(); ++i) {
      // The identifiers and textContent are matched by index. The search stops at the first
      // identifier containing "gameName", even if its text is empty or absent, and the report then
      // keeps its default name.
      if (texts->allText[i].uiTextIdentifiers.find("gameName") == std::string::npos) continue;
      const auto& content = texts->uIInterfaceText.textContent;
      if (i < content.size() && content[i] && !content[i]->empty()) in.gameName = content[i];
      break;
    }
  }
  if (QuizLoader* loader = QuizLoader::Instance.get(); loader && loader->quiz) {
    for (const auto& q : loader->quiz->questionList) {
      if (!q.categoryName || q.categoryName->empty()) continue;
      // Adds each category once, in the order the questions first mention it.
      if (std::find(in.categories.begin(), in.categories.end(), *q.categoryName) == in.categories.end())
        in.categories.push_back(*q.categoryName);
    }
  }
  in.buildTime = std::chrono::system_clock::now();
  if (QuizMngr* quiz = QuizMngr::Instance.get()) {
    in.gameStartTime = quiz->gameStartTime;
    in.gameEndTime = quiz->gameEndTime;
  }
  ServerManager* server = ServerManager::Instance.get();
  // Kept apart from the user list so that having no server manager differs from having one with no
  // users.
  in.withUsers = server != nullptr;
  in.withLeaderboard = ClientManager::Instance.get() != nullptr;
  if (server) in.users = server->AllUsersDataList;
  report = BuildGameReport(in);
  Log::Info("total Attempted Question : " + std::to_string(report->totalNumOfAskedQuestions) +
            " Correct Answers : " + std::to_string(report->totalNumOfCorrectAnswers) +
            " Unique Answers : " + std::to_string(report->totalNumOfQuestions));
  generalUserRepData = ReportJson(*report);
  Log::Info("generalUserRepData:\n" + generalUserRepData);
  // A fixed name, overwritten by each new report. It is separate from the copies that POST saves
  // in the report folder.
  engine::Files::WriteAllText(engine::Files::Combine(engine::Paths::PersistentDataPath(), "testReport.json"),
                              generalUserRepData);
}

bool PostDataCtrl::SaveDataToLocal(const std::string& reportJson) {
  EnsureFolder();
  const std::string path = NewReportFilePath(dataLocalSavePath);
  // filePath changes only after a successful write. After a failure it still names an earlier
  // file, so callers must check the result before using it.
  if (!engine::Files::WriteAllText(path, reportJson)) return false;
  filePath = path;
  return true;
}

void PostDataCtrl::POST(const std::string& sendLinkReport) {
  if (report) {
    Log::Info("POSTING REPORT");
    const std::string body = ReportJson(*report);
    // On disk first: whatever happens to the post or to this process, the report is not lost.
    const bool saved = SaveDataToLocal(body);
    const std::string path = saved ? filePath : std::string();
    // Marked before sending, so the mark is in place whenever the callback comes to erase it.
    if (saved) InFlight().insert(path);
    inFlightPath_ = path;
    request = http::Request::Post(sendLinkReport, body, "application/json");
    engine::Ref<PostDataCtrl> self(this);
    // Path and body are captured by copy because the locals and the report itself are gone when
    // the reply arrives. The object may be gone too, so self is tested before it is used.
    request->onComplete = [self, path, body](http::Request& req) {
      PostDataCtrl::InFlight().erase(path);
      const bool ok = ReportPostSucceeded(req);
      if (req.result() == http::Result::Success || !req.text().empty()) Log::Info("1Status: " + req.text());
      if (ok) {
        if (!path.empty()) engine::Files::Delete(path);
        return;
      }
      if (req.result() == http::Result::Success) Log::Info("error: Inside ");
      else Log::Error("error: " + req.error());
      std::string kept = path;
      // The first save failed, so there is no file to fall back on. Saving is tried once more now
      // that the post has failed as well.
      if (kept.empty() && self) {
        if (self->SaveDataToLocal(body)) kept = self->filePath;
      }
      if (kept.empty()) {
        Log::Error("The report could not be saved to the local storage");
        return;
      }
      Log::Info("REPORT WAS SAVED TO THE LOCAL STORAGE:\n" + kept);
    };
    request->Send();
    Log::Info("Report : " + body);
  }
  // Runs right after sending, without waiting for the reply; the callback works from its own copy
  // of the body.
  report.reset();
}

}  // namespace zorvik
