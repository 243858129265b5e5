#pragma once
// What the live lobby and the earlier one do alike: the form rules, the saved form, the player record, the
// room cache and the players list rows.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "net/realtime/Client.h"
#include "net/realtime/Types.h"
#include "ui/InputField.h"
#include "ui/Layout.h"
#include "ui/Text.h"

namespace zorvik {

// The e-mail matches the pattern (the invalid note shown or hidden accordingly; left as it was while the
// e-mail is empty) and the name and division are not empty.
bool FormIsComplete(const std::string& name, const std::string& email, const std::string& division,
                    ui::Text* invalidTxt);

// The terms consent: the terms screen's switch, else the first toggle on or under the consent row.
bool ConsentIsTicked(engine::GameObject* gdprHolder);

// Fills the three fields and ticks the consent from the saved form; false (and a log line) when it does
// not read back.
bool FillFormFromSaved(ui::InputField* name, ui::InputField* email, ui::InputField* division,
                       engine::GameObject* gdprHolder);

// The form as typed goes under "SavedRegFillData"; "isInitialData" becomes 1 the first time.
void WriteSavedRegForm(const std::string& name, const std::string& email, const std::string& division);

// A fresh player record becomes the quiz's own and goes to the room protocol (bus 33).
void PublishNewPlayerRecord(engine::Component* sender, const std::string& name, const std::string& nickName,
                            const std::string& email, const std::string& division);

// The lobby's room cache: a newer info replaces the cached one, and a hidden or removed room leaves it.
struct RoomListCache {
  std::map<std::string, realtime::RoomInfo> rooms;
  std::vector<std::string> order;  // first listed first

  // Applies one update (only the rooms that changed) and returns the whole cache in its order.
  std::vector<realtime::RoomInfo> Apply(const std::vector<realtime::RoomInfo>& update);
};

// Makes one row per player under the grid (new rows from the template, surplus rows destroyed last first),
// fits the grid's height, scrolls it to the top and writes each shown name into its row's first child.
// `onNewRow` sees every row made here.
void SyncPlayerNameRows(ui::GridLayoutGroup* grid, const std::string& rowTemplate,
                        const std::vector<realtime::Player>& players,
                        const std::function<void(engine::GameObject*)>& onNewRow = {});

// The board's list of full nicknames, refreshed from the room while no game runs.
void RefreshInGamePlayersList(bool inRoom, const std::vector<realtime::Player>& players);

// Asks for the microphone once at wake-up; the answer is read by the voice login.
void RequestMicrophonePermission();

// Tab moves name, e-mail, division, name.
void TabToNextField(ui::InputField* name, ui::InputField* email, ui::InputField* division);

// Slides the settings sub-menu back when the player types in the form while connected and outside a room.
void CheckForAPISubMenu(realtime::Client& client, ui::InputField* name, ui::InputField* email,
                                     ui::InputField* division);

// The room chat's open control and connection; a failure there is logged and the room stays.
void ConnectRoomChatSafely();

// Voice, the same for both lobbies. Logs out when logged in, else just closes the channels and the menu.
void DisconnectVoice();
// Leaves voice once the device is logged in but outside a room (the registration screen).
void DisconnectVoiceOutsideRoom(realtime::Client& client);
// A room entered starts from logged out, so the login below runs for this room.
void ResetVoiceLogin();
// Logs in with the player's name when the campaign allows voice; false when the login could not start yet
// (the caller tries again in 5 s).
bool ConnectVoiceForPlayer(const std::string& playerName);

// Leaves the room and the lobby (waiting at most `leaveTimeout` for the room to go), disconnects the chat,
// then quits or reloads the active scene.
engine::Routine LeaveThenReloadOrQuit(realtime::Client& client, bool isQuitting, bool asyncLoad, float leaveTimeout);

// The per-frame watch: the first connected frame sets `connectedOnce`; after that, the first frame without
// a connection while `mayReact` holds sets `shown`, leaves the room and returns true. Once per lobby life.
bool WatchConnection(realtime::Client& client, bool& connectedOnce, bool& shown, bool mayReact);

// The master's start: the room closed (and hidden when asked), bus 35, the start buttons off. Nothing
// outside a room or once the board runs, since a second start would set the board up again everywhere.
void StartGameInRoom(realtime::Client& client, bool hideRoom, const std::vector<engine::Ref<engine::GameObject>>& startButtons);
void SetButtonsInteractable(const std::vector<engine::Ref<engine::GameObject>>& buttons, bool interactable);
bool BoardGameStarted();

// The left-room handling: a board game that runs ends with the room.
void EndBoardGameOnRoomLeft();

// One error-level line per lobby of the service's statistics.
void LogLobbyStatistics(const std::vector<realtime::LobbyStats>& lobbies);

}  // namespace zorvik
