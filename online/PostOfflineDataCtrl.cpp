/*
 * Picks the stored files whose own name holds "Report", posts them in turn and deletes the ones
 * the service accepted. Start sets the folder and runs DelayedScan, which after the delay calls
 * CheckOfflineDataStatus; that starts Scan, and Scan waits for one POST before it begins the next.
 */
#include "online/PostOfflineDataCtrl.h"

#include "content/UpdateDataParser.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "http/Request.h"
#include "online/PostDataCtrl.h"
#include "online/ServerManager.h"

namespace zorvik {

using engine::Log;

namespace {
std::string Now() {
  const std::time_t t = std::time(nullptr);
  char buf[32];
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
  return buf;
}
}  // namespace

void PostOfflineDataCtrl::Start() {
  dataLocalSavePath = engine::Paths::PersistentDataPath() + PostDataCtrl::tempDataLocalSaveFolderName;
  StartRoutine("DelayedScan", DelayedScan());
}

engine::Routine PostOfflineDataCtrl::DelayedScan() {
  co_await engine::Seconds(startDelaySeconds);
  CheckOfflineDataStatus();
}

void PostOfflineDataCtrl::CheckOfflineDataStatus() {
  // Scan yields a frame before it looks at the folder, so this method returns with the work still
  // ahead. scanFinished turns true only when Scan reaches one of its ends.
  scanFinished = false;
  StartRoutine("Scan", Scan());
  Log::Info("CheckOfflineDataStatus finished in MultiThreading with result: SUCCESS " + Now());
}

engine::Routine PostOfflineDataCtrl::Scan() {
  co_await engine::NextFrame();
  collected.clear();
  if (!engine::Files::DirectoryExists(dataLocalSavePath)) {
    Log::Info("CheckOfflineDataStatus(): dataLocalSaveDir isn't exists " + Now());
    scanFinished = true;
    co_return;
  }
  const auto files = engine::Files::ListFiles(dataLocalSavePath);
  if (files.empty()) {
    Log::Info("Offline data folder is empty " + Now());
    scanFinished = true;
    co_return;
  }
  // The file's own name decides: a data folder whose path happens to hold "Report" must not send (and
  // delete) every other file in it.
  for (const auto& f : files)
    if (f.substr(f.find_last_of('/') + 1).find("Report") != std::string::npos) collected.push_back(f);
  co_await engine::NextFrame();
  const std::string link = UpdateDataParser::ContentHost() + ServerManager::SendLinkReport();
  for (const auto& path : collected) {
    // A report whose own post is still running here is that post's business.
    if (PostDataCtrl::InFlight().count(path)) continue;
    co_await POST(link, path);
  }
  scanFinished = true;
}

engine::Routine PostOfflineDataCtrl::POST(std::string sendLinkReport, std::string filePath) {
  const auto text = engine::Files::ReadAllText(filePath);
  // A file that is empty or can't be read is left where it is, without a post.
  if (!text || text->empty()) co_return;
  Log::Info("POST OFFLINE DATA REPORT");
  request = http::Request::Post(sendLinkReport, *text, "application/json");
  request->Send();
  // The local copy keeps this request alive through the wait, even if the member is given another
  // one meanwhile.
  auto req = request;
  co_await req;
  if (req->result() == http::Result::Success || !req->text().empty()) Log::Info("1Status: " + req->text());
  // Completing is not enough: a reply that holds "ERROR" fails this test too, and the file then
  // stays on disk.
  if (ReportPostSucceeded(*req)) {
    engine::Files::Delete(filePath);
  } else if (req->result() != http::Result::Success) {
    Log::Error("error: " + req->error());
  }
}

}  // namespace zorvik
