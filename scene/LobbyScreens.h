#pragma once
// The screens of player entry and online rooms, one file each, built into the main scene in this order:
// room services first (the lobby and the protocol components), then splash, registration, host-or-join,
// waiting room and the connection popup.
namespace engine {
class GameObject;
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

// All of the above.
void BuildLobbyScreens();

}  // namespace zorvik
