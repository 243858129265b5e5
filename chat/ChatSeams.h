#pragma once
// Calls into the room chat (ChatManager) and the voice wiring (VoiceChatManager) while those are not built.
// Each component binds its seams to itself when it wakes; an empty seam does nothing. A seam goes once its
// component exists and the callers reach it through its Instance.
#include "engine/Event.h"
#include "engine/Seam.h"

namespace zorvik::seams {

namespace ChatManager {
inline engine::Seam<void()> HideChatCanvas;
inline engine::Seam<void()> DisconnectChat;
}  // namespace ChatManager

namespace VoiceChatManager {
inline engine::Seam<void()> UninitializeVoiceClient;
inline engine::Seam<void()> DestroyVoiceInstance;
// changeBackgroundMusicState: true exactly when microphone and speaker are both muted, and at logout.
inline engine::Event<bool> changeBackgroundMusicState;
}  // namespace VoiceChatManager

}  // namespace zorvik::seams
