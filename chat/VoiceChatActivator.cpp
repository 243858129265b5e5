/*
 * The delay runs in a routine, so Start returns at once; an unset object is skipped.
 */
#include "chat/VoiceChatActivator.h"

namespace zorvik {

void VoiceChatActivator::Start() { StartRoutine(ActivateLater()); }

engine::Routine VoiceChatActivator::ActivateLater() {
  co_await engine::Seconds(3);
  if (voiceChatGO) voiceChatGO->SetActive(true);
}

}  // namespace zorvik
