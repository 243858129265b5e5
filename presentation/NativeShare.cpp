/*
 * Captures the finished frame as a PNG and hands its path and the message text to the device's
 * share call; a separate component requests the storage permission at start unless it is already
 * granted. Sharing runs as a routine because the capture has to wait for the end of the frame.
 */
#include "presentation/NativeShare.h"

#include <filesystem>

#include "device/Device.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "render/Renderer.h"

namespace zorvik {

void NativeShare::ShareScreenShotBtn() { StartRoutine(ShareScreenShot()); }

std::string NativeShare::ScreenshotPath() const {
  return (std::filesystem::path(engine::Paths::PersistentDataPath()) / (screenshotName + ".png")).string();
}

engine::Routine NativeShare::ShareScreenShot() {
  co_await engine::EndOfFrame();  // the screen is completely drawn by now
  engine::Log::Error("Sharing Screen : " + shareMessageAndroid);
  if (shareMessageAndroid.empty()) co_return;
  const std::string path = ScreenshotPath();
  std::string why;
  // The path is the same for each share, so going on after a failed capture could send an earlier
  // picture.
  if (!render::CaptureScreenToPng(path, &why)) {
    engine::Log::Error("Sharing Screen : the screen could not be captured: " + why);
    co_return;
  }
  device::Share({path, shareMessageAndroid, ""});
}

void CheckPermissionFileBrowser::Start() {
  const device::PermissionState state = device::GetPermissionState(kStoragePermission);
  engine::Log::Error(std::string("CheckPermission 1: ") + device::ToString(state));
  if (state == device::PermissionState::Granted) return;
  device::RequestUserPermission(kStoragePermission);
  engine::Log::Error("CheckPermission 2: RequestPermission");
}

}  // namespace zorvik
