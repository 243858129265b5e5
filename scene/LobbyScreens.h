#pragma once
#include <string>
#include <string_view>

// The screens of player entry and online rooms, one file each, built into the main scene in this order:
// room services first (the lobby and the protocol components), then splash, registration, host-or-join,
// waiting room and the connection popup.
namespace engine {
class GameObject;
}
namespace ui {
class Button;
}

namespace zorvik {

// The lobby, the ServerManager with its view, and the countdown on the ClientManager's object (which the
// board screen builds first).
void BuildRoomServices();
// The registration canvas is returned (built switched off); the splash switches it on when it ends.
engine::GameObject* BuildRegistrationScreen();
void BuildSplashScreen(engine::GameObject* registrationCanvas);
void BuildHostJoinScreen();
void BuildWaitingRoomScreen();
void BuildConnectionPopup();
// The lobby's notes: no internet, room connection lost, waiting for the connection, the headset note.
void BuildNoInternetPanel();
void BuildRoomConnectionLostPopup();
void BuildWaitingForConnection();
void BuildHeadsetNotePopup();

// A message and a button, each with the interface-text slot that takes it.
struct MessageTexts {
  std::string_view textSlot;
  std::string text;
  std::string_view buttonSlot;
  std::string button;
};
// The message and its button in `panel`; the button is returned.
ui::Button* MessageInto(engine::GameObject* panel, const MessageTexts& t);
// A popup of its own canvas drawn in `sortingOrder`, built switched off; its button comes back through buttonOut.
engine::GameObject* MessagePopup(const std::string& name, int sortingOrder, const MessageTexts& t,
                                 ui::Button** buttonOut);

// All of the above.
void BuildLobbyScreens();

}  // namespace zorvik
