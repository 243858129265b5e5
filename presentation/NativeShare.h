#pragma once
// Shares a screenshot of the result with a short text through the share sheet, and asks for the storage
// permission of the file browser when the scene starts.
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace zorvik {

inline constexpr const char* kStorePageAndroid = "https://play.example.org/store/apps/details?id=org.zorvik.game";
inline constexpr const char* kStorePageIOS = "https://apps.example.org/app/zorvik/id0000000000";

class NativeShare : public engine::Component {
 public:
  std::string shareMessageIOS = std::string("My result in Zorvik \n") + kStorePageIOS;
  std::string shareMessageAndroid = std::string("My result in Zorvik \n") + kStorePageAndroid;

  void ShareScreenShotBtn();
  engine::Routine ShareScreenShot();
  // Where the picture goes: the data folder, overwritten by every share.
  std::string ScreenshotPath() const;

 private:
  std::string screenshotName = "ZazAvadScreenshot";
};

// The file browser's storage permission, as the device reports it.
inline constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

class CheckPermissionFileBrowser : public engine::Component {
 public:
  void Start() override;
};

}  // namespace zorvik
