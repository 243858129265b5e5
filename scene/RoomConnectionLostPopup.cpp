// The room-connection-lost popup, offered to whatever needs to tell the player; its button closes it.
#include "engine/GameObject.h"
#include "online/LobbyManager2.h"
#include "scene/LobbyScreens.h"
#include "scene/Widgets.h"

namespace zorvik {

void BuildRoomConnectionLostPopup() {
  ui::Button* close = nullptr;
  auto* popup = MessagePopup("RoomConnectionLostPopup", 31,
                             {"roomConnectionLostTxt", "The connection to the room was lost.", "closeBtnTxt", "Close"},
                             &close);
  close->onClick.AddListener(close, [p = engine::Ref<engine::GameObject>(popup)] {
    if (p) p->SetActive(false);
  });
  if (auto* lobby = widgets::SceneComponent<LobbyManager2>("LobbyManager")) lobby->roomConnectionLostPopup = popup;
}

}  // namespace zorvik
