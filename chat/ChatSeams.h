#pragma once
// Calls into the voice wiring (VoiceChatManager) while it is not built.
// Each component binds its seams to itself when it wakes; an empty seam does nothing. A seam goes once its
// component exists and the callers reach it through its Instance.
#include "engine/Event.h"
#include "engine/Seam.h"

namespace zorvik::seams {

namespace VoiceChatManager {
inline engine::Seam<void()> UninitializeVoiceClient;
inline engine::Seam<void()> DestroyVoiceInstance;
// changeBackgroundMusicState: true exactly when microphone and speaker are both muted, and at logout.
inline engine::Event<bool> changeBackgroundMusicState;
}  // namespace VoiceChatManager

}  // namespace zorvik::seams
