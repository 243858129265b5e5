#pragma once
// Ten seconds after the main scene starts, sends every report stored in the local report folder, one at a
// time, and deletes each once the service has stored it. A file that fails stays for the next start.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace http {
class Request;
}

namespace zorvik {

class PostOfflineDataCtrl : public engine::Component {
 public:
  std::string dataLocalSavePath;
  std::string progr;
  std::shared_ptr<http::Request> request;
  // Paths the last scan collected (every file of the folder whose path holds "Report").
  std::vector<std::string> collected;
  bool scanFinished = false;
  float startDelaySeconds = 10.0f;

  void Start() override;
  void CheckOfflineDataStatus();
  // Re-sends one stored report; the routine ends when the reply is in.
  engine::Routine POST(std::string sendLinkReport, std::string filePath);

 private:
  engine::Routine DelayedScan();
  engine::Routine Scan();
};

}  // namespace zorvik
