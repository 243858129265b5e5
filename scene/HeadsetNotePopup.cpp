// The headset note the voice chat's microphone and speaker buttons show; "Got it" hides it again.
#include "engine/GameObject.h"
#include "online/LobbyManager2.h"
#include "scene/LobbyScreens.h"
#include "scene/Widgets.h"

namespace zorvik {

void BuildHeadsetNotePopup() {
  ui::Button* gotIt = nullptr;
  // Over the chat panel, whose voice buttons open it.
  auto* popup = MessagePopup("HeadsetNotePopup", 38,
                             {"headsetNoteTxt",
                              "Use a headset for voice chat: without one, the others hear themselves through your "
                              "speaker.",
                              "gotItBtnTxt", "Got it"},
                             &gotIt);
  LobbyManager2* lobby = widgets::SceneComponent<LobbyManager2>("LobbyManager");
  if (!lobby) return;
  lobby->headsetExperienceNotePopupGO = popup;
  gotIt->onClick.AddListener(lobby, [lobby] { lobby->ShowHideExperiencePopup(false); });
}

}  // namespace zorvik
