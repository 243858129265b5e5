#pragma once
// Calls into the parts of the content manager (UpdateAPIManager) that are not built yet (the stored pictures
// on screens) and into the video player (CheckUpdateVideo). Each
// binds its seams when it wakes, to itself; an empty seam means there is no such part, and every caller treats
// that as "nothing to do". A seam goes once its part exists and the callers reach it through its Instance.
#include <string>

#include "engine/Routine.h"
#include "engine/Seam.h"

namespace engine {
class GameObject;
}

namespace zorvik::seams {

namespace UpdateAPIManager {
// LoadCharacterImages(): true when the selected campaign is not in the stored list.
inline engine::Seam<bool()> loadCharacterImages;
// The stored screen pictures put on the screens, in this order by the stored load.
inline engine::Seam<void()> UpdateLogoImages;
inline engine::Seam<void()> UpdateSplashImages;
inline engine::Seam<void()> UpdateBackgroundImages;
inline engine::Seam<void()> UpdateTutorialGameImage;
}  // namespace UpdateAPIManager

namespace CheckUpdateVideo {
// PlayQuizVideo(path) on the video player's object.
inline engine::Seam<void(engine::GameObject* playerObject, const std::string& path)> PlayQuizVideo;
}  // namespace CheckUpdateVideo

// Empties every content seam and event (tests, a teardown of the content side).
inline void ClearContentSeams() {
  UpdateAPIManager::loadCharacterImages.Clear();
  UpdateAPIManager::UpdateLogoImages.Clear();
  UpdateAPIManager::UpdateSplashImages.Clear();
  UpdateAPIManager::UpdateBackgroundImages.Clear();
  UpdateAPIManager::UpdateTutorialGameImage.Clear();
  CheckUpdateVideo::PlayQuizVideo.Clear();
}

}  // namespace zorvik::seams
