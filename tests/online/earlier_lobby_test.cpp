// The earlier lobby in place of the live one, in the real main scene against a live realtime server: one
// button that joins a fitting room or creates the next numbered one.
#include <algorithm>

#include <memory>

#include "chat/VoiceChatManager.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "device/Device.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Templates.h"
#include "game/board/ClientManager.h"
#include "net/voice/VoiceServiceManager.h"
#include "online/LobbyManager.h"
#include "online/LobbyManager2.h"
#include "online/Timer.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "tests/online/LiveVoice.h"
#include "tests/online/OnlineHarness.h"
#include "ui/Button.h"
#include "ui/InputField.h"

namespace zorvik::onlinetest {
namespace {

using support::SceneDriver;

constexpr const char* kRow = "EarlierLobbyNameRow";
constexpr const char* kButton = "RegistrationCanvas/CreateRoomBtn";
constexpr const char* kError = "RegistrationCanvas/RoomErrorMsg";

// Puts a LobbyManager in the place of LobbyManager2 and wires it by hand to the objects of the
// real scene. The usual order in a test is bots with their rooms, FillForm, Connect, a wait until
// the rooms are Listed, then Press.
class EarlierLobby : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    // This is the campaign part of the room names the tests expect, as in Zorvik_LIVESpring_8.
    engine::Preferences::SetString("SelectedCampaignPrefs", "Spring");
    // The earlier lobby takes the live one's place on the same screens.
    engine::Destroy(LobbyManager2::Instance.get());
    // One row of the players list. The tests find the name through the child called nameText, so
    // that name has to stay.
    engine::RegisterTemplate(kRow, [](engine::GameObject& root) {
      root.AddComponent<ui::RectTransform>();
      engine::GameObject::Create("nameText", &root)->AddComponent<ui::Text>();
    });
    auto* obj = engine::GameObject::Create("EarlierLobby");
    // A panel of the test's own, with Body under Panel as its first child. It starts hidden, so
    // seeing it active later means that the lobby showed it.
    noInternet = engine::GameObject::Create("NoInternetPanel");
    engine::GameObject::Create("Panel", noInternet);
    engine::GameObject::Create("Body", noInternet->GetChild(0));
    noInternet->SetActive(false);
    // No frame runs between adding the component and the last assignment below, so the lobby's
    // first frame finds its references set.
    lobby = obj->AddComponent<LobbyManager>();
    auto input = [](const char* path) { return SceneDriver::Require(path).GetComponent<ui::InputField>(); };
    lobby->playerNameInput = input("RegistrationCanvas/RegInputFieldHolder/NameInput");
    lobby->emailInput = input("RegistrationCanvas/RegInputFieldHolder/EmailInput");
    lobby->divisionInput = input("RegistrationCanvas/RegInputFieldHolder/DivisionInput");
    lobby->regInputFieldHolder = &SceneDriver::Require("RegistrationCanvas/RegInputFieldHolder");
    lobby->gdprHolder = &SceneDriver::Require("RegistrationCanvas/GdprHolder");
    lobby->createRoomBtn = SceneDriver::Require(kButton).GetComponent<ui::Button>();
    lobby->errorRoomJoiningMsg = &SceneDriver::Require(kError);
    lobby->dataMissingAlert = &SceneDriver::Require("RegistrationCanvas/DataMissingAlert");
    lobby->noInternetPanel = noInternet;
    lobby->playersListScreen = &SceneDriver::Require("WaitingRoomCanvas/PlayersListScreen");
    lobby->playerNamesGridObj =
        SceneDriver::Require("WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid").GetComponent<ui::GridLayoutGroup>();
    lobby->playerNameRowTemplate = kRow;
    lobby->startGameBtn = {&SceneDriver::Require("WaitingRoomCanvas/PlayersListScreen/StartGameBtn")};
  }
  void TearDown() override {
    // TearDown also runs after a test that stopped at a failed ASSERT, so the override cannot leak
    // into the next test.
    device::SetReachabilityOverride(false);
    OnlineTest::TearDown();
  }

  // The form filled and the terms ticked, the button ready to press.
  void FillForm(const std::string& name = "Ann") {
    Step(4.6);  // the splash, then the form
    ASSERT_TRUE(SceneDriver::IsActive("RegistrationCanvas"));
    // The texts are set directly, without the taps and keys that Register uses, and nothing is
    // sent or connected yet.
    lobby->playerNameInput->SetText(name);
    lobby->emailInput->SetText("ann@example.com");
    lobby->divisionInput->SetText("North");
    ASSERT_TRUE(driver.Tap("RegistrationCanvas/GdprHolder/ConsentToggle"));
    Step(0.1);
    // Press depends on this. Checking it here keeps a form problem from looking like a matchmaking
    // failure later.
    ASSERT_TRUE(lobby->createRoomBtn->interactable);
  }
  // What the start-up check would do: connect, and the master handling takes the device into the lobby.
  void Connect() {
    lobby->ConnectToMasterServer();
    ASSERT_TRUE(RunUntil([this] { return client().inLobby(); }));
  }
  // The bot stays in the room it creates, so the room is listed with one player. The checks here
  // are EXPECT because an ASSERT cannot be used in a function that returns a value.
  Peer& RoomBot(const std::string& nick, const std::string& room, int limit) {
    Peer& p = AddPeer(nick);
    p.client->createRoom(room, {limit, true, true});
    EXPECT_TRUE(RunUntil([&p] { return p.client->inRoom(); }));
    return p;
  }
  // Reads the list held by the lobby under test, not the server's. Waiting on it makes sure that a
  // following Press decides with these rooms in view.
  bool Listed(const std::string& name) {
    const auto& l = lobby->currentRoomsList;
    return std::any_of(l.begin(), l.end(), [&](const realtime::RoomInfo& r) { return r.name == name; });
  }
  // Counts log entries that contain the text, not occurrences within an entry, since the last
  // ClearCaptured; SetUp clears the log before the scene is built.
  int Logged(const std::string& text) {
    int n = 0;
    for (const auto& l : engine::Log::Captured()) n += l.text.find(text) != std::string::npos;
    return n;
  }
  // The button, then the 3-s wait of the "still inside" test.
  void Press() {
    ASSERT_TRUE(driver.Tap(kButton));
    // 3.1 s is 186 frames, just past the 180 of the wait. The answer from the server may come
    // later still, so tests go on with RunUntil.
    Step(3.1);
  }

  // Both are borrowed from the engine's objects; the fixture never deletes them.
  LobbyManager* lobby = nullptr;
  engine::GameObject* noInternet = nullptr;
};

// The earlier lobby's voice against a live voice server: a room entered logs the player in where the
// campaign allows voice, and leaving the room logs out again.
class EarlierLobbyVoice : public EarlierLobby, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Start changes the voice defaults and so comes before the scene, while PointManager needs the
    // scene's manager and returns null without one.
    voice.Start();
    EarlierLobby::SetUp();
    ASSERT_NE(voice.PointManager(), nullptr);
    auto list = std::make_shared<CampaignsUpdateData>();
    list->campaigns.emplace_back();
    // The name has to equal the selected campaign set in EarlierLobby::SetUp, so that the flag
    // below applies to the campaign being played.
    list->campaigns.back().name = "Spring";
    list->campaigns.back().isVoiceChatAvailable = GetParam();
    list->campaigns.back().questions.emplace_back();
    UpdateDataParser::Instance->SetCampaignList(list);
  }
  void TearDown() override {
    // The voice client is shut down while the scene's manager still exists. The server stops last,
    // and Stop also puts the saved voice defaults back.
    voice.Release();
    EarlierLobby::TearDown();
    voice.Stop();
  }
  static voicenet::LoginState Login() { return voicenet::VoiceServiceManager::Instance()->loginState(); }

  LiveVoice voice;
};

// Runs once for each value of the flag. The room is created by the device itself, since no bot
// hosts one.
TEST_P(EarlierLobbyVoice, ARoomEnteredLogsInWhereTheCampaignAllowsVoiceAndLeavingLogsOut) {
  const bool allowed = GetParam();
  // Confirms that the campaign list took effect; otherwise the run without voice could pass for
  // the wrong reason.
  ASSERT_EQ(VoiceChatManager::IsVoiceChatAllowedInCampaign(), allowed);
  FillForm();
  Connect();
  Press();
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }));
  if (!allowed) {
    // Two seconds of frames give an unwanted login the chance to start. The log entry then shows
    // that voice was considered and turned down, not merely never reached; it may appear more than
    // once.
    Step(2);
    EXPECT_EQ(Login(), voicenet::LoginState::LoggedOut);
    EXPECT_GE(Logged("Voice chat feature not allowed for this campaign!!!"), 1);
    return;
  }
  ASSERT_TRUE(RunUntil([] { return Login() == voicenet::LoginState::LoggedIn; }, 10)) << "voice login";
  // Voice shows the name as typed, without the user id that the nickname carries.
  EXPECT_EQ(voicenet::VoiceServiceManager::Instance()->client().loginDisplayName(), "Ann");
  EXPECT_TRUE(SceneDriver::IsActive("VoiceCanvas/VoiceChat/ChatMenu"));
  // Outside a room the repeating check leaves voice.
  client().leaveRoom();
  ASSERT_TRUE(RunUntil([this] { return !client().inRoom(); }));
  EXPECT_TRUE(RunUntil([] { return Login() == voicenet::LoginState::LoggedOut; }, 10)) << "voice logout";
  Step(0.5);
  EXPECT_FALSE(SceneDriver::IsActive("VoiceCanvas/VoiceChat/ChatMenu"));
}

// Bool() yields false and true, so the test runs twice, and the lambda gives the runs readable
// name endings in place of an index.
INSTANTIATE_TEST_SUITE_P(Campaign, EarlierLobbyVoice, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "VoiceAllowed" : "VoiceNotAllowed"; });

// Neither listed room fits, yet both count for the number: the largest is 7, so the new room gets
// 8.
TEST_F(EarlierLobby, CreatesTheNextNumberedRoomWhenNoneOfThisGameAndCampaignIsListed) {
  RoomBot("Od_o1", "Other_LIVESpring_7", 4);    // another game
  RoomBot("Au_a1", "Zorvik_LIVEAutumn_3", 45);  // another campaign
  FillForm();
  Connect();
  EXPECT_EQ(Logged("Lobby Joinned!@!"), 1);
  EXPECT_EQ(Logged("Lobby Joining Status Here"), 1);
  // Both rooms must be in before the press. With only Zorvik_LIVEAutumn_3 listed the new room
  // would be number 4, and with an empty list number 1.
  ASSERT_TRUE(RunUntil([this] { return Listed("Other_LIVESpring_7") && Listed("Zorvik_LIVEAutumn_3"); }));
  Press();
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }));
  realtime::Room& room = *client().currentRoom();
  EXPECT_EQ(room.name(), "Zorvik_LIVESpring_8");  // after 3 and 7, whatever they belong to
  EXPECT_EQ(room.maxPlayers(), 45);
  EXPECT_EQ(room.playerCount(), 1);
  EXPECT_TRUE(client().isMasterClient());
  EXPECT_EQ(lobby->CreatedRoomName(), "Zorvik_LIVESpring_8");
  // This flag tells joining from creating: it stays false here although the device is in a room.
  EXPECT_FALSE(lobby->isRoomJoined);
  EXPECT_TRUE(lobby->allRoomsOfCurrentGame.empty());
  // The property may arrive after the room is entered, hence the wait. Campaign is the only one,
  // and it is also published to the lobby.
  ASSERT_TRUE(RunUntil([&] { return room.customProperties().count("campaign") == 1; }));
  EXPECT_EQ(room.customProperties().size(), 1u);
  EXPECT_EQ(room.propertiesListedInLobby(), std::vector<std::string>{"campaign"});
  // The player and the saved form were taken from the form.
  EXPECT_EQ(client().localPlayer().nickName(), "Ann_" + client().localPlayer().userId());
  // The age is null because the form has no such field; the other three values come from the
  // inputs.
  EXPECT_EQ(engine::Preferences::GetString("SavedRegFillData"),
            "{\"userName\":\"Ann\",\"userEmail\":\"ann@example.com\",\"userAge\":null,\"userDivision\":\"North\"}");
  // The waiting room: the form gone, the players list, the countdown, the start button on the master.
  Step(2.1);
  EXPECT_FALSE(SceneDriver::IsActive("RegistrationCanvas/RegInputFieldHolder"));
  EXPECT_TRUE(SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen"));
  EXPECT_TRUE(Timer::Instance->IsCounting());
  EXPECT_TRUE(SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen/StartGameBtn"));
  auto& grid = SceneDriver::Require("WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid");
  ASSERT_EQ(grid.childCount(), 1);
  // The row shows the plain name, while InGamePlayersList below keeps the full nickname with the
  // user id.
  EXPECT_EQ(SceneDriver::TextOf(*grid.GetChild(0)->FindChild("nameText")), "Ann");
  EXPECT_EQ(ClientManager::Instance->InGamePlayersList, std::vector<std::string>{client().localPlayer().nickName()});
}

// Two bots host rooms one after the other, the second only once the first is listed, so that the
// lobby gets a separate later update.
TEST_F(EarlierLobby, JoinsAFittingRoomListedBeforeLaterUpdatesAndDoesNotMatchAgainOnceInside) {
  Peer& host = RoomBot("Bo_b1", "Zorvik_LIVESpring_1", 45);
  FillForm();
  Connect();
  ASSERT_TRUE(RunUntil([this] { return Listed("Zorvik_LIVESpring_1"); }));
  // A later update names only the room that changed; the earlier room must stay findable.
  RoomBot("Od_o1", "Other_LIVESpring_2", 4);
  ASSERT_TRUE(RunUntil([this] { return Listed("Other_LIVESpring_2"); }));
  EXPECT_TRUE(Listed("Zorvik_LIVESpring_1"));
  Press();
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }));
  EXPECT_EQ(client().currentRoom()->name(), "Zorvik_LIVESpring_1");
  EXPECT_TRUE(lobby->isRoomJoined);
  EXPECT_EQ(lobby->CreatedRoomName(), "Zorvik_LIVESpring_1");
  // Counted before this device came in and over fitting rooms only: the host is the one player,
  // and the bot in Other_LIVESpring_2 is left out.
  EXPECT_EQ(lobby->totalPlayersInCurrenGameRooms, 1);
  ASSERT_TRUE(RunUntil([&] { return host.client->currentRoom()->playerCount() == 2; }));
  Step(0.2);
  EXPECT_TRUE(SceneDriver::IsActive("WaitingRoomCanvas/PlayersListScreen"));
  // The order matters in this comparison: the host comes first, then the device that joined.
  EXPECT_EQ(ClientManager::Instance->InGamePlayersList,
            (std::vector<std::string>{"Bo_b1", client().localPlayer().nickName()}));
  // Once inside, the button finds this device among the room's players and starts nothing more.
  engine::Log::ClearCaptured();
  // Starts the routine directly. The log was cleared just before because the first Press ran the
  // same test, and its messages would spoil the counts of 1 and 0 below.
  lobby->StartRoutine(lobby->CheckIfStillInside());
  Step(3.2);
  EXPECT_EQ(Logged("User already exist in GameList !!!"), 1);
  EXPECT_EQ(Logged("User Doesn't Exists in GameList"), 0);
  EXPECT_TRUE(client().inRoom());
  EXPECT_EQ(client().currentRoom()->name(), "Zorvik_LIVESpring_1");
}

// Three rooms carry the right game and campaign, but none can be joined: one is full, one closed
// and one hidden.
TEST_F(EarlierLobby, FullClosedAndHiddenRoomsAreSkippedAndTheNextNumberIsCreated) {
  RoomBot("Fu_f1", "Zorvik_LIVESpring_4", 1);  // full with its one player
  Peer& closed = RoomBot("Cl_c1", "Zorvik_LIVESpring_5", 45);
  closed.client->currentRoom()->setOpen(false);
  Peer& hidden = RoomBot("Hi_h1", "Zorvik_LIVESpring_9", 45);
  FillForm();
  Connect();
  // Room 9 has to be seen in the list first; otherwise the wait for its absence could succeed
  // before it was ever listed.
  ASSERT_TRUE(RunUntil([this] {
    return Listed("Zorvik_LIVESpring_4") && Listed("Zorvik_LIVESpring_5") && Listed("Zorvik_LIVESpring_9");
  }));
  hidden.client->currentRoom()->setVisible(false);  // a started game leaves the lists
  ASSERT_TRUE(RunUntil([this] { return !Listed("Zorvik_LIVESpring_9"); }));
  Press();
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }));
  // The numbers still listed are 4 and 5, so 6 comes next. Had the hidden room 9 stayed in the
  // list, it would be 10.
  EXPECT_EQ(client().currentRoom()->name(), "Zorvik_LIVESpring_6");
  // Rooms 4 and 5 fit by name and are kept here although neither takes a player; with one bot in
  // each, the total is 2.
  EXPECT_EQ(lobby->allRoomsOfCurrentGame.size(), 2u);
  EXPECT_EQ(lobby->totalPlayersInCurrenGameRooms, 2);
  EXPECT_FALSE(lobby->isRoomJoined);
}

// Makes the lobby ask for a room that looks free in its list, 1 of 2 players, but has filled up on
// the server.
TEST_F(EarlierLobby, AJoinTheServiceRefusesShowsTheMessageThenFreesTheButton) {
  Peer& host = RoomBot("Bo_b1", "Zorvik_LIVESpring_1", 2);
  FillForm();
  Connect();
  ASSERT_TRUE(RunUntil([this] { return Listed("Zorvik_LIVESpring_1"); }));
  // Out of the lobby the list is no longer kept up to date, so it still shows room in a room now full.
  client().leaveLobby();
  ASSERT_TRUE(RunUntil([this] { return !client().inLobby(); }));
  Peer& cy = AddPeer("Cy_c1");
  ASSERT_TRUE(cy.client->joinRoom("Zorvik_LIVESpring_1"));
  // The host's own view confirms the second player. Pressing earlier could let this device take
  // the last place.
  ASSERT_TRUE(RunUntil([&] { return host.client->currentRoom()->playerCount() == 2; }));
  Press();
  EXPECT_TRUE(lobby->isRoomJoined);  // the request went out
  ASSERT_TRUE(RunUntil([] { return SceneDriver::IsActive(kError); }));
  EXPECT_FALSE(client().inRoom());
  EXPECT_FALSE(lobby->createRoomBtn->interactable);
  // The message stays for 2 s and the button is locked meanwhile; 2.1 s goes just past that, after
  // which the form can be used again.
  Step(2.1);
  EXPECT_FALSE(SceneDriver::IsActive(kError));
  EXPECT_TRUE(SceneDriver::IsActive("RegistrationCanvas/RegInputFieldHolder"));
  EXPECT_TRUE(SceneDriver::IsActive(kButton));
  EXPECT_FALSE(lobby->regBtnPressed);
  EXPECT_TRUE(lobby->createRoomBtn->interactable);
}

// The three rounds share one scene and one filled form, so each has to leave a button that the
// next Press can tap.
TEST_F(EarlierLobby, WithoutNetworkDataOrServiceNothingIsJoinedAndThePlayerIsTold) {
  struct Case {
    const char* what;
    const char* shown;  // the object that tells the player
    const char* logged;
  };
  const Case cases[] = {
      {"no network", "NoInternetPanel", "Check Your Internet Connection"},
      {"content missing", "RegistrationCanvas/DataMissingAlert", "Playable Data missing Alert!"},
      {"service down", kError, "Room request refused: Zorvik_LIVESpring_1"},
  };
  FillForm();
  server.reset();  // nobody listens; this lobby never connects by itself
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    // Each round switches on at most one obstacle. In the last one both are off, and only the
    // stopped server stands in the way.
    device::SetReachabilityOverride(what == "no network");
    UpdateDataParser::Instance->needToCheckAPIData = what == "content missing";
    // The panel is not expected to close by itself, which is why it is hidden here and left out of
    // the check after the wait.
    noInternet->SetActive(false);
    engine::Log::ClearCaptured();
    Press();
    EXPECT_TRUE(SceneDriver::IsActive(c.shown));
    EXPECT_EQ(Logged(c.logged), 1);
    EXPECT_FALSE(client().isConnected());
    EXPECT_FALSE(client().inRoom());
    Step(2.1);
    if (what != "no network") {
      EXPECT_FALSE(SceneDriver::IsActive(c.shown));  // shown 2 s
    }
  }
  // The service down: the form is back and the button can be pressed again.
  EXPECT_TRUE(SceneDriver::IsActive("RegistrationCanvas/RegInputFieldHolder"));
  EXPECT_TRUE(lobby->createRoomBtn->interactable);
  UpdateDataParser::Instance->needToCheckAPIData = false;
}

TEST_F(EarlierLobby, ASecondCopyRemovesOnlyItselfAndTheSavedFormIsOfferedWithoutACampaignList) {
  auto* other = engine::GameObject::Create("SecondLobby");
  other->AddComponent<LobbyManager>();
  // One frame lets the removal take effect. Only the second component goes; its game object stays
  // alive and Instance keeps the first lobby.
  driver.Frames(1);
  EXPECT_EQ(LobbyManager::Instance.get(), lobby);
  EXPECT_TRUE(other->IsAlive());
  EXPECT_EQ(other->GetComponent<LobbyManager>(), nullptr);
  // The offer needs a saved form and the first-save flag, and nothing else.
  struct Case {
    int initial;
    const char* saved;
    bool offered;
  };
  // The offered case comes first, so the two after it also show that the call hides a popup that
  // was already open.
  const Case cases[] = {
      {1, "{\"userName\":\"Ann\"}", true},
      {0, "{\"userName\":\"Ann\"}", false},
      {1, "", false},
  };
  // SetUp leaves this reference unset, and the check below needs it.
  lobby->registrationDataFillPopup = &SceneDriver::Require("RegistrationCanvas/RegistrationDataFillPopup");
  for (const auto& c : cases) {
    engine::Preferences::SetInt("isInitialData", c.initial);
    engine::Preferences::SetString("SavedRegFillData", c.saved);
    lobby->CheckIfCanLoadUserRegData();
    EXPECT_EQ(lobby->registrationDataFillPopup->activeSelf(), c.offered) << c.initial << c.saved;
  }
}

// The tap on the field comes before the connection and has no effect yet. Once connected, the menu
// goes back without a second tap.
TEST_F(EarlierLobby, TypingInTheFormSlidesTheSettingsSubMenuBackOnce) {
  FillForm();
  auto* content = UpdateAPIManager::Instance.get();
  ASSERT_NE(content, nullptr);
  content->APISubMenuAnimateBtnClick();
  ASSERT_EQ(content->currentApiMenuState, UpdateAPIManager::APIMenuState::SubMenu);
  ASSERT_TRUE(driver.Tap("RegistrationCanvas/RegInputFieldHolder/EmailInput"));
  Step(0.2);
  EXPECT_EQ(content->currentApiMenuState, UpdateAPIManager::APIMenuState::SubMenu);  // not connected yet
  Connect();
  Step(0.2);
  EXPECT_EQ(content->currentApiMenuState, UpdateAPIManager::APIMenuState::None);
  EXPECT_FALSE(content->SubMenuShown());
}

TEST_F(EarlierLobby, NameRowsGetRightToLeftTranslatorsInArabic) {
  // The language and the translator reference have to be set before the room is entered, because
  // the name rows are made then.
  engine::Preferences::SetString("SelectedLanguagePrefs", "ar");
  lobby->arabicTranslatorCtrlRef = ArabicTranslatorCtrl::Instance;
  ASSERT_TRUE(lobby->arabicTranslatorCtrlRef);
  FillForm();
  Connect();
  Press();
  ASSERT_TRUE(RunUntil([this] { return client().inRoom(); }));
  Step(0.1);
  auto& grid = SceneDriver::Require("WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid");
  // The device is alone in a new room, so there is exactly one row to look at.
  ASSERT_EQ(grid.childCount(), 1);
  engine::GameObject* name = grid.GetChild(0)->FindChild("nameText");
  ASSERT_NE(name, nullptr);
  // The translator is a child of the text object, named after it with _ArabicTranslator added.
  EXPECT_NE(name->FindChild("nameText_ArabicTranslator"), nullptr);
}

}  // namespace
}  // namespace zorvik::onlinetest
