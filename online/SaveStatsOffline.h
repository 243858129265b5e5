#pragma once
// Player records kept in numbered files under the data folder, published again on the bus when read back.
#include <string>
#include <vector>

#include "core/User.h"
#include "engine/Component.h"

namespace zorvik {

class SaveStatsOffline : public engine::Component {
 public:
  std::string pendingDirectoryPath;
  int offlineUserFileNum = 0;
  std::string userOfflineFileName, userOfflineFilePath;
  std::vector<std::string> pendingFilesName;

  void Start() override;
  // Writes the carried record to the next numbered pending file.
  void SaveUserOffline(const User& data);
  void DummyDataSaving();
  void CheckForPendingUserFiles();
  static bool IsFileLocked(const std::string& path);

 private:
  engine::Routine SendandDeletePendingFiles();
};

}  // namespace zorvik
