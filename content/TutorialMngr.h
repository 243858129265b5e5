#pragma once
// The tutorial panels: the game tutorial video with its controls and the turn tutorial, opened over every
// screen and closed again when the video ends.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "media/VideoPlayer.h"

namespace zorvik {

class TutorialMngr : public engine::Component {
 public:
  engine::Ref<media::VideoPlayer> tutorialMediaPlayer;
  engine::Ref<engine::GameObject> tutorialVideoHolder, gameTutorialVideo, roundTutorialVideo, mediaGUIObj;
  engine::Ref<engine::GameObject> volumeMuteBtn, volumeUnmuteBtn;
  engine::Ref<media::VideoPlayer> defaultRegMediaPlayer, defaultLeaderboardMediaPlayer;

  void Start() override;

  engine::Routine ShowVideoTutorial();
  void ShowVideoRoundTutorial();
  void CloseAllTutorials();
  void VideoEnded(media::VideoPlayer* player);
  void TutorialSoundBtnClick(bool val);
};

}  // namespace zorvik
