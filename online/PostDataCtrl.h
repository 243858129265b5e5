#pragma once
// Builds the report of a finished game on the master client and posts it to the report endpoint. The report
// is written to the local report folder before the post and removed only once the service has stored it, so
// a failed post, a stalled one or a killed process all leave it on disk for the next start to send.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Component.h"
#include "online/GameReport.h"

namespace http {
class Request;
}

namespace zorvik {

// The one rule for both posts: the request completed and its reply holds no "ERROR".
bool ReportPostSucceeded(const http::Request& request);

// A new report file name from the local time of the write: Report_d_m_yyyy_h_m_s, with "_2", "_3" ... added
// when that name is taken, so two reports of the same second are both kept.
std::string NewReportFilePath(const std::string& folder);

class PostDataCtrl : public engine::Component {
 public:
  static inline const std::string tempDataLocalSaveFolderName = "/TempDataLocalSave/";

  std::string dataLocalSavePath;
  std::optional<GeneralStatReport> report;
  std::string generalUserRepData;
  std::string filePath;
  std::string progr;

  // Report files whose post is still in flight in this process; the start-up re-send leaves them alone.
  static std::set<std::string>& InFlight();

  void Awake() override;
  void OnDestroy() override;
  void CreateUserReports();
  void POST(const std::string& sendLinkReport);
  // Writes the text to a new report file; false when it could not be written.
  bool SaveDataToLocal(const std::string& reportJson);

  std::shared_ptr<http::Request> request;  // the post in flight (tests wait on it)

 private:
  void EnsureFolder();
  std::string inFlightPath_;
};

}  // namespace zorvik
