#pragma once
// The voice chat's objects: the voice service manager (kept across reloads), the LAN match manager, the voice
// menu (microphone and speaker switches, the voice panel, the voice text panel).
namespace zorvik {
void BuildVoicePanel();
}
