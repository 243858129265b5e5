/*
 * Presses the share button's handler and starts the storage permission check, then reads back what
 * the device layer recorded. The fixture draws two coloured shapes on a canvas and points the data
 * directory at a temporary folder, where the shared picture is written. A share is handed over
 * only when a frame ends, so the tests step frames between the press and the checks on the result.
 * Device state and the data directory are global, which is why they are reset around each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "device/Device.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "media/ImageCodec.h"
#include "platform/ui/UiFixture.h"
#include "presentation/NativeShare.h"
#include "render/Renderer.h"

namespace {

constexpr double kDt = 0.02;
namespace fs = std::filesystem;
using namespace zorvik;

class Share : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    device::ResetDevice();
    // The process id keeps test programs that run side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("zorvik-share-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    engine::Paths::SetDataDir(dir.string());
    auto* canvas = Canvas("Leaderboard");
    // The band and the dot differ in colour from each other, which gives the blank-picture check
    // something to find.
    Rect("Band", canvas, {0, 100}, {900, 200})->AddComponent<ui::Image>()->color = {0.9f, 0.4f, 0.1f, 1};
    Rect("Dot", canvas, {-250, -120}, {60, 60})->AddComponent<ui::Image>()->color = {0.1f, 0.8f, 0.3f, 1};
    share = engine::GameObject::Create("Share")->AddComponent<NativeShare>();
  }
  void TearDown() override {
    device::ResetDevice();
    UiTest::TearDown();
    engine::Paths::SetDataDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  NativeShare* share = nullptr;
};

TEST_F(Share, ASharePressWritesTheDrawnFrameAndHandsItOverWithTheText) {
  ui::Screen::SetSize(640, 360);
  share->ShareScreenShotBtn();
  EXPECT_TRUE(device::SharedRequests().empty());  // waits for the end of the frame
  engine::RunFrames(1, kDt);
  const auto shared = device::SharedRequests();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].text, "My result in Zorvik \n" + std::string(kStorePageAndroid));
  EXPECT_EQ(shared[0].subject, "");
  EXPECT_EQ(fs::path(shared[0].filePath), dir / "ZazAvadScreenshot.png");
  EXPECT_TRUE(engine::Log::Contains("Sharing Screen : My result in Zorvik "));

  // Nothing changes on the canvas after the share, so a second capture serves as the reference for
  // an exact pixel comparison.
  const fs::path frame = dir / "frame.png";
  ASSERT_TRUE(render::CaptureScreenToPng(frame.string()));
  std::string why;
  auto picture = media::LoadImageFile(shared[0].filePath, &why);
  auto expected = media::LoadImageFile(frame.string(), &why);
  ASSERT_TRUE(picture && expected) << why;
  ASSERT_EQ(picture->width(), 640);
  ASSERT_EQ(picture->height(), 360);
  EXPECT_EQ(picture->pixels(), expected->pixels());
  // Not a blank picture: the band and the dot are in it.
  std::set<std::uint32_t> colours;
  // Four bytes make a pixel; the first three are packed into one number and the fourth is ignored.
  // Bytes 255, 128, 0 become 0xFF8000.
  for (std::size_t i = 0; i + 3 < picture->pixels().size(); i += 4)
    colours.insert(std::uint32_t(picture->pixels()[i]) << 16 | std::uint32_t(picture->pixels()[i + 1]) << 8 |
                   picture->pixels()[i + 2]);
  EXPECT_GE(colours.size(), 3u);

  share->ShareScreenShotBtn();  // a second share overwrites the picture
  share->ShareScreenShotBtn();
  engine::RunFrames(1, kDt);
  // One request from before plus two presses within a single frame: presses are not merged.
  EXPECT_EQ(device::SharedRequests().size(), 3u);
}

TEST_F(Share, WithoutAShareTextTheButtonOnlyLogs) {
  share->shareMessageAndroid.clear();
  share->ShareScreenShotBtn();
  // The test above needs one frame for its share, so after two a late one would have shown.
  engine::RunFrames(2, kDt);
  EXPECT_TRUE(device::SharedRequests().empty());
  EXPECT_TRUE(engine::Log::Contains("Sharing Screen : "));
  EXPECT_FALSE(fs::exists(dir / "ZazAvadScreenshot.png"));
}

TEST_F(Share, StoragePermissionIsAskedForOnlyWhenNotGranted) {
  struct Row {
    device::PermissionState state;
    const char* name;
    bool asks;
  } rows[] = {{device::PermissionState::Granted, "Granted", false},
              {device::PermissionState::Denied, "Denied", true},
              {device::PermissionState::ShouldAsk, "ShouldAsk", true}};
  for (const auto& r : rows) {
    // Without this, the request line logged for Denied would still be there to satisfy the
    // ShouldAsk row.
    engine::Log::ClearCaptured();
    device::SetPermissionState(kStoragePermission, r.state);
    // The prepared answer is a grant, so a row that asks must end as Granted, while the first row
    // keeps its state without asking.
    device::SetPermissionAnswer(kStoragePermission, true);
    engine::GameObject::Create("Browser")->AddComponent<CheckPermissionFileBrowser>();
    engine::RunFrames(2, kDt);
    EXPECT_TRUE(engine::Log::Contains(std::string("CheckPermission 1: ") + r.name));
    EXPECT_EQ(engine::Log::Contains("CheckPermission 2: RequestPermission"), r.asks) << r.name;
    EXPECT_EQ(device::GetPermissionState(kStoragePermission),
              r.asks ? device::PermissionState::Granted : r.state);
  }
}

}  // namespace
