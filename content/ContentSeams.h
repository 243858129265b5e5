#pragma once
// Calls into the video player (CheckUpdateVideo), which is not built yet. It
// binds its seams when it wakes, to itself; an empty seam means there is no such part, and every caller treats
// that as "nothing to do". A seam goes once its part exists and the callers reach it through its Instance.
#include <string>

#include "engine/Routine.h"
#include "engine/Seam.h"

namespace engine {
class GameObject;
}

namespace zorvik::seams {

namespace CheckUpdateVideo {
// PlayQuizVideo(path) on the video player's object.
inline engine::Seam<void(engine::GameObject* playerObject, const std::string& path)> PlayQuizVideo;
}  // namespace CheckUpdateVideo

// Empties every content seam and event (tests, a teardown of the content side).
inline void ClearContentSeams() {
  CheckUpdateVideo::PlayQuizVideo.Clear();
}

}  // namespace zorvik::seams
