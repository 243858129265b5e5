// The tutorial panels on the real main scene (the game tutorial video, its sound switch and its end, the turn
// tutorial), and the end report of a tutorial player, on the manual clock.
#include <string>

#include "content/CheckUpdateVideo.h"
#include "content/TutorialMngr.h"
#include "core/Bus.h"
#include "engine/SceneManager.h"
#include "media/VideoPlayer.h"
#include "online/RegistrationMngr.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"
#include "ui/Graphic.h"

namespace content_test {
namespace {

using Driver = support::SceneDriver;
using zorvik::RegistrationMngr;
using zorvik::TutorialMngr;

// 1 s, 10 fps, a test pattern that changes every frame (tests/platform/media/fixtures/make_fixtures.sh).
const std::string kTinyVideo = ZORVIK_SOURCE_DIR "/tests/platform/media/fixtures/tiny.mp4";

// The registration manager lives across scene loads; it is made before the scene, as the game's first
// load does, so the scene's tutorial manager finds it.
void EnsureRegistrationMngr() {
  if (!RegistrationMngr::Instance) engine::GameObject::Create("RegistrationMngr")->AddComponent<RegistrationMngr>();
}

class TutorialPanels : public ContentEnv {
 protected:
  void SetUp() override {
    ContentEnv::SetUp();
    DownloadAndRestart(kFixtures / "tiny");
    if (HasFatalFailure()) return;
    EnsureRegistrationMngr();
    BuildMainScene();
    // The splash ends and the start-up check closes its screen (the stored list is current).
    ASSERT_TRUE(RunUntil([] { return Driver::IsActive("RegistrationCanvas/HowToPlayBtn") && !Driver::IsActive("SplashCanvas") &&
                                     !Driver::IsActive("ContentCanvas/AutoUpdateCanvas"); }, 10));
    // No realtime service runs here: its popup would cover the screen.
    if (auto* popup = Driver::Find("ConnectionCanvas/DisconnectedPopup")) popup->SetActive(false);
    tutorials = engine::FindObjectOfType<TutorialMngr>();
    ASSERT_NE(tutorials, nullptr);
    player = Driver::Require("TutorialCanvas/TutorialVideoHolder/GameTutorialVideo/TutorialMediaPlayer")
                 .GetComponent<media::VideoPlayer>();
  }
  static bool Shown(const std::string& part) { return Driver::IsActive("TutorialCanvas/TutorialVideoHolder/" + part); }

  TutorialMngr* tutorials = nullptr;
  media::VideoPlayer* player = nullptr;
  Driver driver;
};

TEST_F(TutorialPanels, HowToPlayRunsTheGameTutorialMutedAndItsEndClosesThePanel) {
  EXPECT_EQ(RegistrationMngr::Instance->tutorialMngrRef.get(), tutorials);
  EXPECT_FALSE(Shown(""));
  EXPECT_FALSE(player->isOpen()) << "nothing opens the tutorial before it is asked for";

  ASSERT_TRUE(driver.Tap("RegistrationCanvas/HowToPlayBtn"));
  EXPECT_TRUE(engine::Log::Contains("--------------- Showing Tutorial Video ---------------"));
  EXPECT_TRUE(Shown("GameTutorialVideo"));
  EXPECT_FALSE(Shown("RoundTutorialVideo"));
  EXPECT_FALSE(Shown("MediaGUI")) << "the controls come half a second later";
  ASSERT_TRUE(player->isPlaying()) << player->error();
  EXPECT_TRUE(player->mute());
  auto* view = Driver::Require("TutorialCanvas/TutorialVideoHolder/GameTutorialVideo").GetComponent<ui::RawImage>();
  EXPECT_EQ(view->texture, player->texture());

  driver.Step(0.6);
  ASSERT_TRUE(Shown("MediaGUI"));
  // The button shown tells the sound's state: "Sound on" while muted, "Sound off" while it plays aloud.
  EXPECT_TRUE(Shown("MediaGUI/VolumeMuteBtn"));
  EXPECT_FALSE(Shown("MediaGUI/VolumeUnmuteBtn"));
  ASSERT_TRUE(driver.Tap("TutorialCanvas/TutorialVideoHolder/MediaGUI/VolumeMuteBtn"));
  EXPECT_FALSE(player->mute());
  EXPECT_FALSE(Shown("MediaGUI/VolumeMuteBtn"));
  EXPECT_TRUE(Shown("MediaGUI/VolumeUnmuteBtn"));
  ASSERT_TRUE(driver.Tap("TutorialCanvas/TutorialVideoHolder/MediaGUI/VolumeUnmuteBtn"));
  EXPECT_TRUE(player->mute());
  EXPECT_TRUE(Shown("MediaGUI/VolumeMuteBtn"));

  // Frames follow the game clock (the pin steps along the blocks).
  const auto early = player->texture()->pixels();
  const double before = player->time();
  driver.Step(2.0);
  EXPECT_NEAR(player->time() - before, 2.0, 0.05);
  EXPECT_NE(player->texture()->pixels(), early);

  ASSERT_TRUE(driver.StepUntil([] { return !Shown(""); }, player->length() + 1)) << "the end closes the panel";
  EXPECT_FALSE(Shown("GameTutorialVideo"));
  EXPECT_FALSE(Shown("MediaGUI"));
  // Back at its start, paused, ready for the next time.
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->hasFinished());
  EXPECT_EQ(player->time(), 0.0);

  // A second showing plays it from the start, muted again, and ends again.
  ASSERT_TRUE(driver.Tap("RegistrationCanvas/HowToPlayBtn"));
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(player->mute());
  EXPECT_TRUE(driver.StepUntil([] { return !Shown(""); }, player->length() + 1));
}

TEST_F(TutorialPanels, TheTurnTutorialReplacesTheGameTutorialAndTheCloseButtonsHideAll) {
  zorvik::PublishBus<zorvik::MSG_ID::REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT>(nullptr);
  ASSERT_TRUE(Shown("GameTutorialVideo"));
  driver.Step(0.2);
  tutorials->ShowVideoRoundTutorial();
  EXPECT_TRUE(engine::Log::Contains("--------------- Showing Tutorial Round Video ---------------"));
  EXPECT_TRUE(Shown("RoundTutorialVideo"));
  EXPECT_FALSE(Shown("GameTutorialVideo"));
  const double stoppedAt = player->time();
  driver.Step(0.6);
  EXPECT_FALSE(Shown("MediaGUI")) << "the game tutorial's controls stay off the turn tutorial";
  EXPECT_EQ(player->time(), stoppedAt) << "the hidden game tutorial stands still";
  ASSERT_TRUE(driver.Tap("TutorialCanvas/TutorialVideoHolder/RoundTutorialVideo/CloseRoundTutorialBtn"));
  EXPECT_FALSE(Shown(""));

  zorvik::PublishBus<zorvik::MSG_ID::REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT>(nullptr);
  driver.Step(0.6);
  ASSERT_TRUE(driver.Tap("TutorialCanvas/TutorialVideoHolder/MediaGUI/CloseTutorialBtn"));
  EXPECT_FALSE(Shown(""));
}

TEST_F(TutorialPanels, AfterAReloadTheEndReachesTheNewScenesTutorials) {
  const engine::Ref<TutorialMngr> old = tutorials;
  engine::SceneManager::LoadScene(zorvik::kMainSceneName);
  Run(0.2);
  auto* fresh = engine::FindObjectOfType<TutorialMngr>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(old) << "the first load's tutorials are gone";
  EXPECT_EQ(RegistrationMngr::Instance->tutorialMngrRef.get(), fresh);
}

// A tutorial player on its own, beside the panels it closes.
class TutorialEnd : public ContentEnv {
 protected:
  void SetUp() override {
    ContentEnv::SetUp();
    EnsureRegistrationMngr();
    tutorials = engine::GameObject::Create("TutorialMngr")->AddComponent<TutorialMngr>();
    holder = engine::GameObject::Create("Holder");
    tutorials->tutorialVideoHolder = holder;
    auto* go = engine::GameObject::Create("Player");
    player = go->AddComponent<media::VideoPlayer>();
    check = go->AddComponent<zorvik::CheckUpdateVideo>();
    check->isTutorialVideo = true;
    engine::RunFrames(1, 0.02);
    ASSERT_EQ(RegistrationMngr::Instance->tutorialMngrRef.get(), tutorials);
  }
  // Plays to the end (and a little past it); true when the end closed the panel.
  bool PlayToTheEnd() {
    holder->SetActive(true);
    player->Play();
    engine::RunFor(1.3, 0.02);
    return !holder->activeSelf();
  }
  TutorialMngr* tutorials = nullptr;
  engine::GameObject* holder = nullptr;
  media::VideoPlayer* player = nullptr;
  zorvik::CheckUpdateVideo* check = nullptr;
};

TEST_F(TutorialEnd, ReportedOncePerActivation) {
  EXPECT_FALSE(PlayToTheEnd()) << "a player without a video never counts as finished";
  EXPECT_FALSE(check->thisMediaPlayer == nullptr) << "the player on the same object is taken at wake";

  player->url = kTinyVideo;
  ASSERT_TRUE(PlayToTheEnd()) << player->error();
  EXPECT_EQ(player->time(), 0.0);
  EXPECT_FALSE(player->isPlaying());

  // Ends again without the component switched off in between: not reported, so it stays at its end.
  EXPECT_FALSE(PlayToTheEnd());
  EXPECT_TRUE(player->hasFinished());

  // Switching the component off and on again arms the report once more.
  check->SetEnabled(false);
  check->SetEnabled(true);
  engine::RunFor(0.1, 0.02);
  EXPECT_FALSE(holder->activeSelf());
  EXPECT_EQ(player->time(), 0.0);

  // Without the registration manager the end is not reported, and not later either once it is back.
  check->SetEnabled(false);
  check->SetEnabled(true);
  engine::Destroy(RegistrationMngr::Instance->gameObject());
  EXPECT_FALSE(PlayToTheEnd());
}

}  // namespace
}  // namespace content_test
