#pragma once
// VoiceChatManager::changeBackgroundMusicState: raised by the voice chat (true exactly when microphone and
// speaker are both muted, and at logout), heard by the sound manager. The voice chat raises this one event.
#include "engine/Event.h"

namespace zorvik {

struct VoiceChatLink {
  static engine::Event<bool>& changeBackgroundMusicState() {
    static engine::Event<bool> event;
    return event;
  }
};

}  // namespace zorvik
