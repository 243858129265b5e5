// The voice chat in the real main scene: a live realtime server and a live voice server in-process. The
// scene's device talks through a WAV microphone; plain voice clients play the other devices and record what
// their speakers play.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chat/TextChatUI.h"
#include "chat/VoiceChatManager.h"
#include "chat/VoiceLanNetworkManager.h"
#include "content/UpdateDataParser.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "net/voice/Audio.h"
#include "net/voice/VoiceServiceManager.h"
#include "online/LobbyManager2.h"
#include "support/TempFolder.h"
#include "support/VoiceSignal.h"
#include "tests/online/LiveVoice.h"
#include "tests/online/OnlineHarness.h"
#include "text/Markup.h"

namespace zorvik::onlinetest {
namespace {

using namespace std::chrono_literals;
using support::SceneDriver;
using namespace support::voice_signal;
using voicenet::ChatCapability;
using voicenet::ChannelType;
using voicenet::ConnectionState;
using voicenet::LoginState;

constexpr const char* kMenu = "VoiceCanvas/VoiceChat/ChatMenu";
constexpr const char* kTextPanel = "VoiceCanvas/VoiceChat/TextChatScreen";

// What a speaker played, appended on the audio thread.
struct Recording {
  // Guards samples, which the audio thread extends while the test thread reads or clears them.
  std::mutex lock;
  std::vector<int16_t> samples;
  void Append(const int16_t* s, size_t n) {
    std::lock_guard<std::mutex> g(lock);
    samples.insert(samples.end(), s, s + n);
  }
  std::vector<int16_t> Take() {
    std::lock_guard<std::mutex> g(lock);
    // Returns a copy made under the lock and leaves the recording in place. A test that wants a
    // fresh stretch has to call Clear first.
    return samples;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    samples.clear();
  }
};

// Another device's voice: a plain client in a room scope of its own choosing, recording its speaker.
struct VoicePeer {
  std::string scope;
  Recording heard;
  std::vector<voicenet::TextMessage> texts;
  // Declared last and therefore destroyed first: its callbacks use scope, heard and texts, which
  // must still exist while the client shuts down.
  std::unique_ptr<voicenet::VoiceClient> client;

  // The callbacks capture this, so a VoicePeer must not move after construction. AddVoicePeer
  // keeps each one behind a unique_ptr.
  VoicePeer(uint16_t port, const std::string& id, const std::string& roomScope, const std::string& micWav)
      : scope(roomScope) {
    voicenet::VoiceClientOptions o;
    o.server = {"127.0.0.1", port, "zorvik-voice"};
    o.headless = true;
    o.clientId = id;
    o.micWavPath = micWav;
    // Hands out the peer's own scope, which lets two peers use one channel name and still belong
    // to different rooms.
    o.scopeProvider = [this] { return scope; };
    o.speakerTap = [this](const int16_t* s, size_t n) { heard.Append(s, n); };
    client = std::make_unique<voicenet::VoiceClient>(o);
    client->OnTextMessageReceived.Subscribe([this](std::string, voicenet::TextMessage m) { texts.push_back(m); });
  }
  std::vector<int16_t> Heard() { return heard.Take(); }
  void ClearHeard() { heard.Clear(); }
  // Looks at the first active channel, enough for peers that join one. Audio and text connect
  // separately, so both must be up; with no channel the result is false.
  bool InChannel() {
    auto* s = client->activeChannels().first();
    return s && s->audioState == ConnectionState::Connected && s->textState == ConnectionState::Connected;
  }
};

// An empty recording counts as silent too, so the tests check separately that a speaker delivered
// samples at all.
bool AllSilent(const std::vector<int16_t>& s) {
  for (int16_t v : s)
    if (v != 0) return false;
  return true;
}

// Fixture that adds a live voice server, a WAV file as the microphone and recordings of what the
// speakers play. HostAndTalk brings the scene into its room channel, AddVoicePeer puts other
// devices beside it, and Live moves all of them on in real time. The state of the switches is read
// from the scene, that of the devices from the scene's own voice client, and musicEvents collects
// the background music signals in order.
class VoiceRoom : public OnlineTest {
 protected:
  void SetUp() override {
    dir = support::TestTempFolder("zorvik-voice-room");
    std::filesystem::create_directories(dir);
    input = MakeFixture();
    // The file must exist before its path is given to the scene's client or to a peer. The same
    // samples stay in input for the comparison with what was heard.
    ASSERT_TRUE(voicenet::SaveWav((dir / "mic.wav").string(), input));
    voice.Start();
    OnlineTest::SetUp();
    // The scene's voice manager is looked up once the scene is running. Its options are changed
    // here, before a test hosts a room and so starts the voice login.
    auto* m = voice.PointManager();
    ASSERT_NE(m, nullptr);
    m->clientOptions.micWavPath = (dir / "mic.wav").string();
    m->clientOptions.timeout = 3000ms;
    m->clientOptions.speakerTap = [this](const int16_t* s, size_t n) { sceneHeard.Append(s, n); };
    AllowVoice(true);
    musicEvents = std::make_shared<std::vector<bool>>();
    // The handler takes its own shared_ptr copy, so the list it appends to exists for as long as
    // the handler does.
    auto events = musicEvents;
    musicHandler = VoiceChatManager::changeBackgroundMusicState.Subscribe([events](bool s) { events->push_back(s); });
  }
  void TearDown() override {
    // The event is static and outlives the fixture, so the handler is taken off it explicitly.
    VoiceChatManager::changeBackgroundMusicState.Unsubscribe(musicHandler);
    voice.Release();
    peersVoice.clear();
    OnlineTest::TearDown();
    // The server stops after the scene and the peers are gone. The folder with the microphone file
    // is removed last.
    voice.Stop();
    std::filesystem::remove_all(dir);
  }

  static void AllowVoice(bool allowed) {
    auto list = std::make_shared<CampaignsUpdateData>();
    list->campaigns.emplace_back();
    list->campaigns.back().name = "Camp";
    list->campaigns.back().isVoiceChatAvailable = allowed;
    list->campaigns.back().questions.emplace_back();  // a playable campaign: rooms may be hosted
    // Replaces the whole campaign list, so a later call with false leaves no voice-enabled
    // campaign behind. The preference below selects the new entry by the same name.
    UpdateDataParser::Instance->SetCampaignList(list);
    engine::Preferences::SetString("SelectedCampaignPrefs", "Camp");
  }
  static voicenet::VoiceServiceManager& service() { return *voicenet::VoiceServiceManager::Instance(); }
  static voicenet::VoiceClient& sceneClient() { return service().client(); }
  static std::string RoomChannel() { return LobbyManager2::Instance->CreatedRoomNameForVoice(); }
  // True once the login is complete and the channel named after the room has its audio connected.
  // A missing manager or an unfinished login answers false, so it can be polled from the start.
  static bool InRoomChannel() {
    auto* m = voicenet::VoiceServiceManager::Instance();
    if (!m || m->loginState() != LoginState::LoggedIn) return false;
    for (const auto& s : m->activeChannels())
      if (s->channel().name == RoomChannel() && s->audioState == ConnectionState::Connected) return true;
    return false;
  }
  // "On" or "Off": the child the switch shows (both or neither: "?").
  static std::string SwitchShows(const std::string& name) {
    const bool on = SceneDriver::IsActive(std::string(kMenu) + "/" + name + "/On");
    const bool off = SceneDriver::IsActive(std::string(kMenu) + "/" + name + "/Off");
    return on == off ? "?" : on ? "On" : "Off";
  }
  // Taps a control of the voice menu; says what took the tap instead.
  ::testing::AssertionResult TapMenu(const std::string& name) {
    auto* go = SceneDriver::Find(std::string(kMenu) + "/" + name);
    if (!go) return ::testing::AssertionFailure() << name << " not shown";
    // Looked up before the tap, because the tap itself may change what lies at that point.
    auto* hit = SceneDriver::HitAt(SceneDriver::CenterOf(*go));
    if (driver.Tap(*go)) return ::testing::AssertionSuccess();
    std::string path;
    // Climbs from the hit object to the root and puts each name in front. A CloseBtn under Panel
    // under Popup becomes "/Popup/Panel/CloseBtn".
    for (auto* o = hit; o; o = o->parent()) path = "/" + o->name() + path;
    return ::testing::AssertionFailure() << name << " is covered by " << (hit ? path : "nothing");
  }
  // Frames paced by real time, so the audio threads keep up, with the peers pumped.
  bool Live(const std::function<bool()>& done, double wall) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wall);
    // The condition is asked before the time limit, so one that already holds returns true without
    // a frame, and one met by the last frame still counts.
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      for (auto& p : peersVoice) p->client->pump();
      for (auto& p : peers) p->client->pump();
      driver.Frames(1);
      // Keeps the frames from running far ahead of the audio, which plays in real time.
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // The condition is never met, so this runs for the full time; the false it ends with is expected
  // and ignored.
  void LiveFor(double wall) { Live([] { return false; }, wall); }
  VoicePeer& AddVoicePeer(const std::string& name, const std::string& id, const std::string& scope,
                          const std::string& channel, bool withMic) {
    // Listed before the waits below, because Live pumps the clients found in peersVoice. The
    // unique_ptr keeps the returned reference good when more peers are added.
    auto& p = *peersVoice.emplace_back(
        std::make_unique<VoicePeer>(voice.port(), id, scope, withMic ? (dir / "mic.wav").string() : ""));
    // Muted before the login, so a peer's microphone sends nothing until the test opens it.
    p.client->audioInputDevices().muted = true;
    p.client->login(name);
    // Login and channel join are both asynchronous, and the join is asked for after the login is
    // seen complete. Failures are recorded with the peer's name, and the peer is returned either
    // way.
    EXPECT_TRUE(Live([&] { return p.client->loginState() == LoginState::LoggedIn; }, 5)) << name;
    EXPECT_TRUE(p.client->joinChannel(channel, ChannelType::NonPositional, ChatCapability::TextAndAudio, true));
    EXPECT_TRUE(Live([&] { return p.InChannel(); }, 5)) << name;
    return p;
  }
  // Hosts "Den" and waits until the voice login has joined the room channel.
  void HostAndTalk() {
    Register("Ann");
    ASSERT_TRUE(Host("Den", "3"));
    ASSERT_TRUE(Live([] { return InRoomChannel(); }, 10)) << "voice login and room channel";
  }
  std::vector<int16_t> SceneHeard() { return sceneHeard.Take(); }
  void ClearSceneHeard() { sceneHeard.Clear(); }

  std::filesystem::path dir;
  std::vector<int16_t> input;
  LiveVoice voice;
  std::vector<std::unique_ptr<VoicePeer>> peersVoice;
  Recording sceneHeard;
  std::shared_ptr<std::vector<bool>> musicEvents;
  engine::EventHandlerId musicHandler = 0;
};

TEST_F(VoiceRoom, TheMicrophoneSwitchOpensTheRoomsVoiceToItsPlayersOnly) {
  HostAndTalk();
  // The signal fits "both devices muted": with the input muted first the output is still on, which
  // gives false, and muting the output then gives true.
  EXPECT_EQ(*musicEvents, (std::vector<bool>{false, true})) << "a fresh client: muted one by one after the login";
  EXPECT_EQ(SwitchShows("MicBtn"), "Off");
  EXPECT_EQ(SwitchShows("SpeakerBtn"), "Off");
  EXPECT_TRUE(sceneClient().audioInputDevices().muted);
  EXPECT_TRUE(sceneClient().audioOutputDevices().muted);

  const std::string room = client().currentRoom()->name();
  VoicePeer& bob = AddVoicePeer("Bob", "b000000000000002", room, RoomChannel(), true);
  // Another room whose name filters to the same channel name: its own scope keeps it apart.
  VoicePeer& cy = AddVoicePeer("Cy", "c000000000000003", room + " ", RoomChannel(), false);

  // Everyone muted: nothing reaches Bob, and Ann's muted speaker plays nothing of Bob's.
  bob.client->audioInputDevices().muted = false;
  LiveFor(1.0);
  EXPECT_FALSE(bob.Heard().empty()) << "Bob's speaker runs";
  EXPECT_TRUE(AllSilent(bob.Heard())) << "Ann's microphone is off";
  EXPECT_TRUE(AllSilent(SceneHeard())) << "Ann's speaker is off";
  bob.client->audioInputDevices().muted = true;

  // Throws away the silence recorded so far, so the recordings begin with the opening of Ann's
  // microphone.
  bob.ClearHeard();
  cy.ClearHeard();
  ASSERT_TRUE(TapMenu("MicBtn"));
  EXPECT_EQ(SwitchShows("MicBtn"), "On");
  EXPECT_TRUE(SceneDriver::IsActive("HeadsetNotePopupCanvas/HeadsetNotePopup")) << "the headset note, on the first press";
  EXPECT_FALSE(sceneClient().audioInputDevices().muted);
  EXPECT_EQ(musicEvents->back(), false);
  LiveFor(4.0);

  // Copied here, before the speaker and microphone are switched again, so the later steps add
  // nothing to what is compared.
  const std::vector<int16_t> bobHeard = bob.Heard(), cyHeard = cy.Heard();
  EXPECT_FALSE(cyHeard.empty());
  EXPECT_TRUE(AllSilent(cyHeard)) << "another room hears nothing";

  // The speaker switch, and the note is not shown again.
  driver.Step(0.5);  // the note pops up
  ASSERT_TRUE(driver.Tap("HeadsetNotePopupCanvas/HeadsetNotePopup/Panel/CloseBtn"));
  EXPECT_FALSE(SceneDriver::IsActive("HeadsetNotePopupCanvas/HeadsetNotePopup"));
  ASSERT_TRUE(TapMenu("SpeakerBtn"));
  EXPECT_EQ(SwitchShows("SpeakerBtn"), "On");
  EXPECT_EQ(musicEvents->back(), false);
  ASSERT_TRUE(TapMenu("MicBtn"));
  ASSERT_TRUE(TapMenu("SpeakerBtn"));
  // The earlier presses each left one device on and gave false. The second press on the speaker
  // closes the last one.
  EXPECT_EQ(musicEvents->back(), true) << "both off again: the music may play";
  EXPECT_EQ(SwitchShows("MicBtn"), "Off");

  // Checked last: the check takes a while, and the connections are not pumped meanwhile.
  std::string why;
  EXPECT_TRUE(SignalArrivedWhole(MatchSignal(input, bobHeard), &why)) << "Bob hears Ann's microphone: " << why;
}

TEST_F(VoiceRoom, AnotherPlayersMicrophoneIsHeardOnceTheSpeakerIsOn) {
  HostAndTalk();
  VoicePeer& bob = AddVoicePeer("Bob", "b000000000000002", client().currentRoom()->name(), RoomChannel(), true);
  ASSERT_TRUE(TapMenu("SpeakerBtn"));
  ASSERT_FALSE(sceneClient().audioOutputDevices().muted);
  // The speaker was on before Bob's microphone opens, so clearing here leaves a recording that
  // covers his whole signal.
  ClearSceneHeard();
  bob.client->audioInputDevices().muted = false;
  LiveFor(4.0);
  std::string why;
  EXPECT_TRUE(SignalArrivedWhole(MatchSignal(input, SceneHeard()), &why)) << "Ann hears Bob: " << why;
}

// Whatever a dropped session left the devices at, a login leaves both muted; the events follow each device.
TEST_F(VoiceRoom, ALoginMutesBothDevicesWhateverTheyWere) {
  HostAndTalk();
  // Starting states with the music events expected from the login. In each row the first event
  // equals the starting outputMuted and the second is true, which fits muting the input first:
  // from input muted and output on, the first step still finds the output on and gives false.
  struct Row {
    bool inputMuted, outputMuted;
    std::vector<bool> events;
  } rows[] = {
      {false, false, {false, true}},
      {true, true, {true, true}},
      {false, true, {true, true}},
      {true, false, {false, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("input ") + (r.inputMuted ? "muted" : "on") + ", output " +
                 (r.outputMuted ? "muted" : "on"));
    sceneClient().audioInputDevices().muted = r.inputMuted;
    sceneClient().audioOutputDevices().muted = r.outputMuted;
    // Cleared after the devices are set and before the login, so the comparison holds the events
    // of this row's login.
    musicEvents->clear();
    // A new room entry inside the 1-s clean-up: the old session is dropped and the login starts again.
    service().setLoginState(LoginState::LoggedOut);
    VoiceChatManager::Instance->JoinChatBtnClick("Ann");
    // InRoomChannel asks for a completed login, and the state was just set to logged out. The wait
    // therefore ends with the new login and not with the old channel.
    ASSERT_TRUE(Live([] { return InRoomChannel(); }, 8));
    EXPECT_EQ(*musicEvents, r.events);
    EXPECT_TRUE(sceneClient().audioInputDevices().muted);
    EXPECT_TRUE(sceneClient().audioOutputDevices().muted);
    EXPECT_FALSE(sceneClient().transmitting()) << "no microphone opens without a press";
    EXPECT_EQ(SwitchShows("MicBtn"), "Off");
    EXPECT_EQ(SwitchShows("SpeakerBtn"), "Off");
  }
}

TEST_F(VoiceRoom, LeavingTheRoomLogsOutAndUnmutesAndACampaignWithoutVoiceNeverLogsIn) {
  HostAndTalk();
  ASSERT_TRUE(TapMenu("MicBtn"));  // the microphone on, the speaker muted
  // Drops the events and log lines of the login and the microphone press, leaving those of the
  // departure.
  musicEvents->clear();
  engine::Log::ClearCaptured();
  LobbyManager2::Instance->StartRoutine(LobbyManager2::Instance->LeaveRoomAndLobby_RedirectToRegistration());
  // Waits for the logout and for the menu to disappear, since the checks below look at the state
  // after both.
  ASSERT_TRUE(Live([] { return service().loginState() == LoginState::LoggedOut && !SceneDriver::IsActive(kMenu); }, 5));
  EXPECT_TRUE(engine::Log::Contains("Input -> False"));
  EXPECT_TRUE(engine::Log::Contains("Output -> True"));
  // The two log lines above show the devices as they differed on leaving, microphone open and
  // speaker muted. Afterwards both are unmuted, with a single event that lets the music play.
  EXPECT_FALSE(sceneClient().audioInputDevices().muted);
  EXPECT_FALSE(sceneClient().audioOutputDevices().muted);
  EXPECT_EQ(*musicEvents, (std::vector<bool>{true}));
  EXPECT_TRUE(service().activeChannels().empty());

  // A login that completes outside any room joins nothing and is undone within about a second.
  VoiceChatManager::Instance->JoinChatBtnClick("Ann");
  ASSERT_TRUE(Live([] { return service().loginState() == LoginState::LoggedIn; }, 5));
  // No room means no channel to join. The absent "refused" line shows that no join was even tried
  // with an unusable name.
  EXPECT_TRUE(service().activeChannels().empty());
  EXPECT_FALSE(engine::Log::Contains("Voice channel name refused"));
  EXPECT_TRUE(Live([] { return service().loginState() == LoginState::LoggedOut; }, 3));

  // The room entry's voice connect for a campaign without voice: no login.
  AllowVoice(false);
  engine::Log::ClearCaptured();
  LobbyManager2::Instance->ConnectVoiceChat();
  // A full second in which a login could begin, so the logged-out state below is more than the
  // state right after the call.
  LiveFor(1.0);
  EXPECT_TRUE(engine::Log::Contains("Voice chat feature not allowed for this campaign!!!"));
  EXPECT_EQ(service().loginState(), LoginState::LoggedOut);
}

TEST_F(VoiceRoom, TheVoiceTextPanelShowsTheRoomsLinesAndSendsToTheRoomChannel) {
  HostAndTalk();
  VoicePeer& bob = AddVoicePeer("Bob", "b000000000000002", client().currentRoom()->name(), RoomChannel(), false);
  auto* textBtnImage = SceneDriver::Find(std::string(kMenu) + "/TextChatBtn")->GetComponent<ui::Image>();
  // Remembered before any line arrives, because each new line pulses this button; the end of the
  // test compares against it.
  const ui::Color textBtnColor = textBtnImage->color;
  ASSERT_TRUE(TapMenu("TextChatBtn"));
  ASSERT_TRUE(SceneDriver::IsActive(kTextPanel));
  EXPECT_FALSE(SceneDriver::IsActive(std::string(kMenu) + "/TextChatBtn"));

  // Ann types; the room hears it and Ann's own copy is the right-aligned line.
  ASSERT_TRUE(driver.Tap(std::string(kTextPanel) + "/MessageInput"));
  driver.Type("hello");
  ASSERT_TRUE(driver.Tap(std::string(kTextPanel) + "/EnterBtn"));
  // Bob's copy proves that the line went through the server to the room channel, and not merely
  // into Ann's own panel.
  ASSERT_TRUE(Live([&] { return !bob.texts.empty(); }, 5));
  EXPECT_EQ(bob.texts[0].message, "hello");
  EXPECT_EQ(bob.texts[0].senderDisplayName, "Ann");
  EXPECT_EQ(SceneDriver::TextOf(std::string(kTextPanel) + "/MessageInput"), "");

  // Bob answers with markup of his own: it shows as typed.
  ASSERT_TRUE(bob.client->sendTextMessage("<size=80>big</size>", bob.client->activeChannels().first()->key()));
  auto* ui = engine::FindObjectOfType<TextChatUI>();
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(Live([&] { return ui->_lobbyMessages.size() == 2; }, 5));
  EXPECT_EQ(ui->_lobbyMessages[0].MessageText, "hello");
  EXPECT_EQ(ui->_lobbyMessages[1].SenderId, "Bob");
  // The pool runs parallel to the messages: entry 0 draws Ann's line and entry 1 draws Bob's.
  ASSERT_EQ(ui->_messageObjPool.size(), 2u);
  auto* own = ui->_messageObjPool[0]->GetComponentInChildren<ui::Text>(true);
  auto* theirs = ui->_messageObjPool[1]->GetComponentInChildren<ui::Text>(true);
  EXPECT_EQ(own->alignment, ui::TextAnchor::MiddleRight);
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
  // "begins with". What follows the line break is left open.
  EXPECT_EQ(own->text.rfind(text::Markup::escape("hello") + " :<color=#FFFFFF>" + text::Markup::escape("Ann") + " </color>\n", 0), 0u)
      << own->text;
  EXPECT_EQ(theirs->alignment, ui::TextAnchor::MiddleLeft);
  // Strip removes real markup and restores escaped text. Bob's size tag is still there afterwards,
  // so it had been escaped and was drawn as plain characters.
  EXPECT_EQ(text::Markup::Strip(theirs->text).rfind("Bob : <size=80>big</size>\n", 0), 0u) << theirs->text;

  // A hosted LAN match is announced in the room channel and shown as a hosting line everywhere.
  auto* lan = engine::FindObjectOfType<VoiceLanNetworkManager>();
  ASSERT_NE(lan, nullptr);
  lan->SendLobbyUpdate("Open");
  // Three on Bob's side are Ann's "hello", his own line coming back to him and the announcement.
  ASSERT_TRUE(Live([&] { return ui->_lobbyMessages.size() == 3 && bob.texts.size() >= 3; }, 5));
  // On the wire the announcement is an ordinary text line: the state in angle brackets, the host's
  // name, a colon and the hosting address. The panel turns it into the sentence checked below.
  EXPECT_EQ(bob.texts.back().message, "<Open>Ann:" + lan->HostingIp());
  auto* hosting = ui->_messageObjPool[2]->GetComponentInChildren<ui::Text>(true);
  EXPECT_EQ(text::Markup::Strip(hosting->text).rfind("Ann has begun hosting a match.\n", 0), 0u) << hosting->text;

  ASSERT_TRUE(driver.Tap(std::string(kTextPanel) + "/CloseBtn"));
  EXPECT_FALSE(SceneDriver::IsActive(kTextPanel));
  EXPECT_TRUE(SceneDriver::IsActive(std::string(kMenu) + "/TextChatBtn"));
  driver.Step(1.5);  // every line's pulse is over
  EXPECT_EQ(textBtnImage->color, textBtnColor) << "the button rests on its own colour";
  EXPECT_EQ(ui::RectTransform::Of(textBtnImage->gameObject())->localScale.x, 1.0f);
}

TEST_F(VoiceRoom, LeavingLanChannelsKeepsTheRoomChannelWhileItCarriesTextOnly) {
  HostAndTalk();
  auto* lan = engine::FindObjectOfType<VoiceLanNetworkManager>();
  ASSERT_NE(lan, nullptr);
  // Searches again on every call, because a session pointer kept from earlier may be gone once
  // channels are left. A null result means the room channel is no longer active.
  auto room = [] {
    for (const auto& s : service().activeChannels())
      if (s->channel().name == RoomChannel()) return s.get();
    return static_cast<voicenet::ChannelSession*>(nullptr);
  };
  bool audioOff = false;
  // Switching audio off completes later and reports through the callback, so the flag is awaited
  // before any channel is left. Text stays connected.
  room()->beginSetAudioConnected(false, false, [&] { audioOff = true; });
  // A second channel gives LeaveAllChannels something to leave. Without it, the room channel
  // staying would not show that the call did anything.
  ASSERT_TRUE(service().joinChannel("Side", ChannelType::NonPositional, ChatCapability::TextOnly, false));
  // The wait also covers Side's text connection, so the channel is fully joined when it is left.
  // The size is tested before find() is dereferenced.
  ASSERT_TRUE(Live([&] { return audioOff && service().activeChannels().size() == 2 &&
                                service().activeChannels().find(voicenet::ChannelId("Side"))->textState ==
                                    ConnectionState::Connected; }, 5));
  lan->LeaveAllChannels(false);
  // Going from two channels to one, together with the room lookup below, shows that Side was left
  // and the room kept.
  ASSERT_TRUE(Live([&] { return service().activeChannels().size() == 1; }, 5));
  ASSERT_NE(room(), nullptr) << "the room channel, text only, stays";

  bool audioOn = false;
  // Audio comes back on the same channel, and the same call now leaves it too. Its audio state
  // alone decides between the two outcomes.
  room()->beginSetAudioConnected(true, true, [&] { audioOn = true; });
  ASSERT_TRUE(Live([&] { return audioOn; }, 5));
  lan->LeaveAllChannels(false);
  EXPECT_TRUE(Live([&] { return service().activeChannels().empty(); }, 5)) << "with audio it is left too";

  // The hosting address: a known server address when this device is a LAN client only.
  lan->StartClient("10.1.2.3");
  EXPECT_EQ(lan->HostingIp(), "10.1.2.3");
  // The positional channel's name is the fixed prefix followed by the address the client was
  // started with.
  EXPECT_EQ(lan->PositionalChannelName, "Positional10.1.2.3");
  lan->StopClient();
  // The same address is passed in, but a host reports its own local address, since others have to
  // reach this device.
  lan->StartHost("10.1.2.3");
  EXPECT_EQ(lan->HostingIp(), VoiceLanNetworkManager::clientLocalIpAddress());
  lan->StopClient();
  // "localhost" would mean nothing to another device, so here too the local address is reported.
  lan->StartClient("localhost");
  EXPECT_EQ(lan->HostingIp(), VoiceLanNetworkManager::clientLocalIpAddress());
  lan->StopClient();
  EXPECT_EQ(VoiceLanNetworkManager::clientPublicIpAddress(), "");
}

}  // namespace
}  // namespace zorvik::onlinetest
