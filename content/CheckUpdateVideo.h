#pragma once
// Sits beside a video player: plays a stored question video for the quiz, and on a tutorial player tells the
// tutorial manager once when the video has ended.
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "media/VideoPlayer.h"

namespace zorvik {

class CheckUpdateVideo : public engine::Component {
 public:
  engine::Ref<media::VideoPlayer> thisMediaPlayer;
  bool isTutorialVideo = false;
  std::string nameOfVideo = "/backgroundVideo.mp4";

  void Awake() override;
  void FixedUpdate() override;
  void OnDisable() override;

  void PlayQuizVideo(const std::string& quizVideoPath);

 private:
  media::VideoPlayer* Player();
  bool endVideoOnce = true;
};

}  // namespace zorvik
