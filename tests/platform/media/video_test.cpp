/*
 * Plays a one-second clip through VideoPlayer on the engine's stepped clock, and once through
 * VideoDecoder with the test loop as the clock. The player tests create a component, open a source
 * and then run engine frames, because playback moves with engine time. They read the outcome from
 * the player's state, its texture and its callbacks. Sources are a local path, a loopback HTTP
 * server, and paths or files that must fail to open.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Engine.h"
#include "media/VideoDecoder.h"
#include "media/VideoPlayer.h"
#include "support/http/TestHttpServer.h"

namespace {

const std::string kTiny = ZORVIK_SOURCE_DIR "/tests/platform/media/fixtures/tiny.mp4";  // 1 s, 10 fps, 64x48

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already set in the environment; the dummy one is only the
    // default.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The tests never destroy the objects they create, so the engine is reset both before and
    // after each one.
    engine::Reset();
    engine::Log::ClearCaptured();
  }
  void TearDown() override { engine::Reset(); }
};

// Looks at raw bytes, alpha included: {0, 0, 0, 255} already counts as a pixel through its fourth
// byte. False means that every byte is zero or that there are none.
bool AnyPixel(const media::Texture2D& t) {
  for (auto b : t.pixels())
    if (b != 0) return true;
  return false;
}

TEST_F(VideoTest, PlaysOnTheGameClockAndReportsItsEnd) {
  auto* player = engine::GameObject::Create("Video")->AddComponent<media::VideoPlayer>();
  int finishedCalls = 0;
  player->onFinished = [&](media::VideoPlayer&) { ++finishedCalls; };
  ASSERT_TRUE(player->Open(kTiny)) << player->error();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->texture()->width(), 64);
  EXPECT_EQ(player->texture()->height(), 48);
  EXPECT_NEAR(player->length(), 1.0, 0.05);
  EXPECT_TRUE(player->hasAudio());

  // 25 steps of 0.02 s reach the middle of the clip.
  engine::RunFor(0.5, 0.02);
  EXPECT_FALSE(player->hasFinished());
  EXPECT_TRUE(AnyPixel(*player->texture()));
  // A copy, since the texture's contents change as playback goes on.
  const auto midFrame = player->texture()->pixels();

  // Paused: the clock and the picture stand still.
  player->Pause();
  const double t = player->time();
  engine::RunFor(0.5, 0.02);
  // Compared exactly: even one step of 0.02 s during the pause would show.
  EXPECT_EQ(player->time(), t);
  EXPECT_EQ(player->texture()->pixels(), midFrame);

  player->Play();
  // 0.5 s played before the pause plus 0.7 s makes 1.2 s, past the clip's 1.0 s.
  engine::RunFor(0.7, 0.02);
  EXPECT_TRUE(player->hasFinished());
  EXPECT_FALSE(player->isPlaying());
  // Frames kept running for about 0.2 s after the end, so this also shows that the callback does
  // not repeat.
  EXPECT_EQ(finishedCalls, 1);
  EXPECT_NE(player->texture()->pixels(), midFrame);  // the test pattern moves

  // Rewind shows the start and stays paused; playing again reaches the end again.
  player->Rewind();
  EXPECT_FALSE(player->hasFinished());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->time(), 0.0);
  player->Play();
  EXPECT_TRUE(engine::RunUntil([&] { return player->hasFinished(); }, 3.0, 0.02));
  EXPECT_EQ(finishedCalls, 2);
  // The tolerance is one picture at 10 fps.
  EXPECT_NEAR(player->time(), 1.0, 0.1);
}

TEST_F(VideoTest, TheSoundTrackComesOutAsStereoAtTheMixerRate) {
  media::VideoDecoder dec;
  std::string why;
  ASSERT_TRUE(dec.Open("file:" + kTiny, why)) << why;
  dec.SetAudioOutput(44100);
  media::Texture2D frame;
  std::size_t samples = 0;
  double peak = 0;
  // Runs 0.2 s past the end so that the last of the sound is handed out too.
  for (double t = 0; t <= 1.2; t += 0.05) {
    ASSERT_TRUE(dec.AdvanceTo(t, frame, why)) << why;
    // Each call's samples are added to the total; left and right count separately, hence the
    // division by two below.
    for (auto s : dec.TakeAudio()) {
      ++samples;
      peak = std::max(peak, std::abs(static_cast<double>(s)));
    }
  }
  EXPECT_TRUE(dec.Finished(1.2));
  // One second of 440 Hz tone: about 44100 stereo pairs (the encoder pads a little), clearly audible.
  EXPECT_NEAR(static_cast<double>(samples) / 2, 44100, 44100 * 0.1);
  // The count alone would also pass on silence of the right length.
  EXPECT_GT(peak, 3000);
}

TEST_F(VideoTest, TimeScaleSpeedsPlaybackUp) {
  auto* player = engine::GameObject::Create("Video")->AddComponent<media::VideoPlayer>();
  ASSERT_TRUE(player->Open(kTiny));
  engine::Time::SetTimeScale(4.0f);
  // 0.4 s of frames at four times the speed is 1.6 s of clip time; at normal speed the clip would
  // still be playing.
  engine::RunFor(0.4, 0.02);
  engine::Time::SetTimeScale(1.0f);
  EXPECT_TRUE(player->hasFinished());
}

TEST_F(VideoTest, PlaysFromAnAddress) {
  std::ifstream in(kTiny, std::ios::binary);
  // The handler below captures this by reference, so it is declared before the server and outlives
  // it.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  support::TestHttpServer svr;
  svr.Get("/v.mp4", [&](const support::HttpRequestIn&, support::HttpReply& res) {
    res.type = "video/mp4";
    res.body = bytes;
  });
  svr.Start();
  const int port = svr.port();

  auto* player = engine::GameObject::Create("Video")->AddComponent<media::VideoPlayer>();
  const bool opened = player->Open("http://127.0.0.1:" + std::to_string(port) + "/v.mp4");
  EXPECT_TRUE(opened) << player->error();
  // A plain branch instead of ASSERT, which would return at once and skip the missing-file check
  // and the server's Stop.
  if (opened) {
    EXPECT_TRUE(engine::RunUntil([&] { return player->hasFinished(); }, 3.0, 0.02));
  }
  EXPECT_FALSE(player->Open("http://127.0.0.1:" + std::to_string(port) + "/missing.mp4"));
  svr.Stop();
}

TEST_F(VideoTest, MissingOrBrokenFilesAreReportedNotFatal) {
  auto* player = engine::GameObject::Create("Video")->AddComponent<media::VideoPlayer>();
  std::string reported;
  player->onError = [&](media::VideoPlayer&, const std::string& why) { reported = why; };
  EXPECT_FALSE(player->Open("/nonexistent/zorvik/video.mp4"));
  EXPECT_EQ(reported, "file not found");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "file not found"));

  // The process id keeps test processes running side by side off each other's file.
  const auto broken = std::filesystem::temp_directory_path() / ("zorvik_broken_" + std::to_string(::getpid()) + ".mp4");
  {
    std::ifstream in(kTiny, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Any four bytes in a row include an index divisible by 3, so every four-byte box type in the
    // container is touched.
    for (std::size_t i = 0; i < bytes.size(); i += 3) bytes[i] = 0x11;  // wreck the container
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // player opens it.
    std::ofstream(broken, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // After a good video a broken one shows black, not the good one's last frame.
  ASSERT_TRUE(player->Open(kTiny));
  engine::RunFor(0.3, 0.02);
  ASSERT_TRUE(AnyPixel(*player->texture()));
  EXPECT_FALSE(player->Open(broken.string()));
  std::filesystem::remove(broken);
  // The failed open has replaced the 64x48 picture with a 2x2 one of opaque black.
  EXPECT_EQ(player->texture()->width(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(player->texture()->GetPixel(x, y), (media::Color32{0, 0, 0, 255}));
  EXPECT_FALSE(player->isOpen());
  EXPECT_FALSE(player->error().empty());
  EXPECT_FALSE(player->Open("ftp://127.0.0.1/x.mp4"));
  engine::RunFrames(3);  // a closed player is harmless in the frame loop
  EXPECT_FALSE(player->hasFinished());
}

}  // namespace
