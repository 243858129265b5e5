/*
 * Drives the device layer through its desktop behaviour, using the override, answer and
 * page-message calls that stand in for a real phone or web page. Permission answers and page
 * messages are queued by a call and come out during engine::RunFrame, so those tests check that
 * nothing has happened before the frame and then look again after it. Device state, engine state
 * and the captured log are global, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "device/Device.h"
#include "engine/Engine.h"
#include "media/ImageCodec.h"

namespace {

const std::string kMic = "android.permission.RECORD_AUDIO";

class DeviceTest : public ::testing::Test {
 protected:
  // The log is cleared last, so that lines written by the two resets cannot satisfy a later
  // Log::Contains check.
  void SetUp() override {
    engine::Reset();
    device::ResetDevice();
    engine::Log::ClearCaptured();
  }
  void TearDown() override {
    device::ResetDevice();
    engine::Reset();
  }
};

TEST_F(DeviceTest, PermissionsAnswerOnALaterFrame) {
  EXPECT_TRUE(device::HasUserAuthorizedPermission(kMic));  // desktop default
  device::SetPermissionState(kMic, device::PermissionState::ShouldAsk);
  device::SetPermissionAnswer(kMic, false);
  EXPECT_FALSE(device::HasUserAuthorizedPermission(kMic));
  int answers = 0;
  bool granted = true;
  device::RequestUserPermission(kMic, [&](bool g) {
    ++answers;
    granted = g;
  });
  EXPECT_EQ(answers, 0);  // never inside the call
  engine::RunFrame(0.02);
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(granted);
  EXPECT_STREQ(device::ToString(device::GetPermissionState(kMic)), "Denied");
  // A denial is not final here: with the scripted answer changed to true, a second request is
  // answered anew and overwrites granted.
  device::SetPermissionAnswer(kMic, true);
  device::RequestUserPermission(kMic, [&](bool g) { granted = g; });
  engine::RunFrame(0.02);
  EXPECT_TRUE(granted);
  EXPECT_TRUE(device::HasUserAuthorizedPermission(kMic));
}

TEST_F(DeviceTest, PageMessagesReachTheirReceiverInTheFrameLoopAndUnknownOnesAreIgnored) {
  std::vector<std::string> got;
  device::RegisterPageReceiver("KeyboardCtrl", "IsMobileDevice", [&](const std::string& a) { got.push_back(a); });
  device::DeliverPageMessage("KeyboardCtrl", "IsMobileDevice", "true");
  device::DeliverPageMessage("KeyboardCtrl", "NoSuchOperation", "x");
  device::DeliverPageMessage("Nobody", "IsMobileDevice", "y");
  EXPECT_TRUE(got.empty());
  engine::RunFrame(0.02);
  EXPECT_EQ(got, (std::vector<std::string>{"true"}));
  EXPECT_FALSE(device::IsBrowserBuild());
  EXPECT_FALSE(device::SendToPage("SetLandscape", "1"));
  EXPECT_TRUE(engine::Log::Contains("Not a browser build"));
}

TEST_F(DeviceTest, SharingAPictureWritesItAndLogsTheText) {
  media::Texture2D pic(3, 2);
  // One marked corner pixel in a 3 by 2 picture: a flip of rows or columns on the way through the
  // file would put it elsewhere and fail the comparison.
  pic.SetPixel(2, 1, {9, 8, 7, 255});
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's picture.
  const auto path = (std::filesystem::temp_directory_path() / ("zorvik_share_" + std::to_string(::getpid()) + ".png"))
                        .string();
  ASSERT_TRUE(device::SharePicture(pic, {path, "Look at my score", ""}));
  const auto back = media::LoadImageFile(path);
  // Removed before the assertion, so a failed load does not leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels(), pic.pixels());
  ASSERT_EQ(device::SharedRequests().size(), 1u);
  EXPECT_EQ(device::SharedRequests()[0].text, "Look at my score");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "Look at my score"));
  // The directory does not exist, so the write fails; the call returns false and the list of
  // requests stays at one.
  EXPECT_FALSE(device::SharePicture(pic, {"/nonexistent-dir/zorvik/x.png", "t", ""}));
  EXPECT_EQ(device::SharedRequests().size(), 1u);
}

TEST_F(DeviceTest, ReachabilityOrientationAndSleep) {
  device::SetReachabilityOverride(true, device::NetworkReachability::NotReachable);
  EXPECT_EQ(device::InternetReachability(), device::NetworkReachability::NotReachable);
  device::SetReachabilityOverride(false);
  EXPECT_EQ(device::InternetReachability(), device::NetworkReachability::ReachableViaLocalAreaNetwork);  // lo is up
  EXPECT_EQ(device::OrientationName(720, 1280), "Portrait");
  // A square counts as portrait; width must exceed height for landscape.
  EXPECT_EQ(device::OrientationName(1000, 1000), "Portrait");
  EXPECT_EQ(device::OrientationName(1280, 720), "LandscapeLeft");
  EXPECT_EQ(device::GetDisplayRotation(), device::DisplayRotation::Rotation0);
  EXPECT_EQ(device::GetConfigurationOrientation(), device::ConfigurationOrientation::Portrait);
  device::SetSleepTimeout(device::kNeverSleep);
  EXPECT_EQ(device::sleepTimeout(), device::kNeverSleep);
}

}  // namespace
