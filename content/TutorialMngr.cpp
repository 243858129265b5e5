#include "content/TutorialMngr.h"

#include "core/Bus.h"
#include "engine/Log.h"
#include "online/RegistrationMngr.h"

namespace zorvik {

namespace {
void Show(engine::Ref<engine::GameObject>& go, bool on) {
  if (auto* g = go.get()) g->SetActive(on);
}
}  // namespace

void TutorialMngr::Start() {
  SubscribeBus(this, BusHandlers().On<MSG_ID::REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT>(
                         [this] { StartRoutine("ShowVideoTutorial", ShowVideoTutorial()); }));
  // The registration manager outlives the scene; it has to reach the tutorial panels of this load.
  if (auto* reg = RegistrationMngr::Instance.get()) reg->tutorialMngrRef = this;
}

engine::Routine TutorialMngr::ShowVideoTutorial() {
  engine::Log::Error("--------------- Showing Tutorial Video ---------------");
  CloseAllTutorials();
  Show(tutorialVideoHolder, true);
  Show(gameTutorialVideo, true);
  // Through the sound switch, so its buttons show the muted state the video starts in.
  TutorialSoundBtnClick(false);
  if (auto* player = tutorialMediaPlayer.get()) player->Play();
  co_await engine::Seconds(0.5);
  // Not over a panel that was closed or swapped for the turn tutorial meanwhile.
  if (gameTutorialVideo && gameTutorialVideo->activeSelf()) Show(mediaGUIObj, true);
}

void TutorialMngr::ShowVideoRoundTutorial() {
  engine::Log::Error("--------------- Showing Tutorial Round Video ---------------");
  CloseAllTutorials();
  Show(tutorialVideoHolder, true);
  Show(roundTutorialVideo, true);
}

void TutorialMngr::CloseAllTutorials() {
  Show(tutorialVideoHolder, false);
  Show(gameTutorialVideo, false);
  Show(roundTutorialVideo, false);
  Show(mediaGUIObj, false);
}

void TutorialMngr::VideoEnded(media::VideoPlayer* player) {
  CloseAllTutorials();
  if (player) player->Rewind();
}

void TutorialMngr::TutorialSoundBtnClick(bool val) {
  Show(volumeMuteBtn, !val);
  Show(volumeUnmuteBtn, val);
  if (auto* player = tutorialMediaPlayer.get()) player->SetMute(!val);
}

}  // namespace zorvik
