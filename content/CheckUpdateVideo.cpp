#include "content/CheckUpdateVideo.h"

#include <filesystem>

#include "content/TutorialMngr.h"
#include "engine/Log.h"
#include "online/RegistrationMngr.h"

namespace zorvik {

void CheckUpdateVideo::Awake() { Player(); }

media::VideoPlayer* CheckUpdateVideo::Player() {
  if (!thisMediaPlayer) thisMediaPlayer = gameObject()->GetComponent<media::VideoPlayer>();
  return thisMediaPlayer.get();
}

void CheckUpdateVideo::PlayQuizVideo(const std::string& quizVideoPath) {
  engine::Log::Error("Video File : " + quizVideoPath);
  media::VideoPlayer* player = Player();
  std::error_code ec;
  if (std::filesystem::is_regular_file(quizVideoPath, ec)) engine::Log::Error("Video File Exists");
  // The player takes an absolute path as it is, a relative one under the data folder, and an address; a
  // source it cannot open leaves it without video (it logs why).
  if (player) player->Open(quizVideoPath, true);
}

void CheckUpdateVideo::FixedUpdate() {
  media::VideoPlayer* player = thisMediaPlayer.get();
  if (!isTutorialVideo || !endVideoOnce || !player || !player->isOpen() || !player->hasFinished()) return;
  endVideoOnce = false;
  if (auto* reg = RegistrationMngr::Instance.get())
    if (auto* tutorials = dynamic_cast<TutorialMngr*>(reg->tutorialMngrRef.get())) tutorials->VideoEnded(player);
}

void CheckUpdateVideo::OnDisable() { endVideoOnce = true; }

}  // namespace zorvik
