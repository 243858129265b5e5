// A four-device game with a player leaving, and a two-device game with chat and voice: real zorvik-services and driver processes that go through the
// real registration, hosting, room list and waiting-room screens. The two-device games are in e2e_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "net/voice/Audio.h"
#include "support/VoiceSignal.h"

namespace {

e2e::DeviceOptions Paced(double timeScale = 8) {
  e2e::DeviceOptions o;
  o.clock = "wall";
  o.timeScale = timeScale;
  return o;
}

std::string Register(const std::string& name) {
  const std::string form = "RegistrationCanvas/RegInputFieldHolder/";
  return std::string(e2e::kFirstStart) + "wait-object " + form + "NameInput 20\n" +
         "type " + form + "NameInput " + name + "\n" +
         "key Tab\nframes 2\n"
         "type " + form + "EmailInput " + name + "@example.org\n" +
         "type " + form + "DivisionInput North\n"
         "tap RegistrationCanvas/GdprHolder/ConsentToggle\n"
         "frames 3\n"
         "tap RegistrationCanvas/CreateRoomBtn\n"
         "wait-object HostOrJoinRoomCanvas/MainHostJoinScreen 10\n";
}

const char* kHost =
    "tap HostOrJoinRoomCanvas/MainHostJoinScreen/HostRoomBtn\n"
    "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/RoomNameInput Race\n"
    "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/MaxPlayersInput %d\n"
    "tap HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn\n"
    "wait-object WaitingRoomCanvas/PlayersListScreen 30\n";

const char* kJoin =
    "tap HostOrJoinRoomCanvas/MainHostJoinScreen/JoinRoomBtn\n"
    "wait-object HostOrJoinRoomCanvas/AvailableRoomsListScreen/RoomsScroll/RoomsContentGrid/RoomRow/JoinBtn 40\n"
    "tap HostOrJoinRoomCanvas/AvailableRoomsListScreen/RoomsScroll/RoomsContentGrid/RoomRow/JoinBtn\n"
    "wait-object WaitingRoomCanvas/PlayersListScreen 30\n";

const char* kPlay =
    "wait-object MyKestoCanvas 60\n"
    "play-to-finish correct 150\n"
    "wait-object MyKestoCanvas/EndSessionPanel 150\n"
    "step 2\n"
    "read MyKestoCanvas/EndSessionPanel/Panel/Scroll/LeaderboardGrid\n";

std::string Format(const char* pattern, int n) {
  std::string s = pattern;
  const auto at = s.find("%d");
  if (at != std::string::npos) s.replace(at, 2, std::to_string(n));
  return s;
}

// Four players; Dov leaves after a few turns. The three others finish, every one of them sees the end
// panel and the same finishing list, without Dov.
TEST(E2EOnline, FourPlayersOneLeavesTheRestFinish) {
  e2e::Session session;
  session.StartServices();
  std::string host = Register("Ann") + Format(kHost, 4);
  for (const char* name : {"Bob", "Cyd", "Dov"}) host += std::string("wait-text * ") + name + " 90\n";
  host += "wait-object WaitingRoomCanvas/PlayersListScreen/StartGameBtn 10\n"
          "tap WaitingRoomCanvas/PlayersListScreen/StartGameBtn\n";
  auto& ann = session.AddDevice("ann", host + kPlay, Paced(5));
  auto& bob = session.AddDevice("bob", Register("Bob") + kJoin + kPlay, Paced(5));
  auto& cyd = session.AddDevice("cyd", Register("Cyd") + kJoin + kPlay, Paced(5));
  auto& dov = session.AddDevice("dov", Register("Dov") + kJoin +
                                           "wait-object MyKestoCanvas 90\n"
                                           "wait-object MyKestoCanvas/RulesPanel/Panel/CloseBtn 10\n"
                                           "tap MyKestoCanvas/RulesPanel/Panel/CloseBtn\n"
                                           "step 6\n"
                                           "tap MyKestoCanvas/SidePanel/LeaveBtn\n"
                                           "wait-reload 20\n",
                                Paced(5));
  ASSERT_TRUE(session.WaitAll(260)) << session.Report();
  EXPECT_TRUE(dov.Ok()) << dov.Describe();
  EXPECT_TRUE(dov.Events("finish").empty() || dov.Events("finish")[0]["left"].get<bool>());
  std::vector<e2e::Device*> stayed = {&ann, &bob, &cyd};
  for (e2e::Device* d : stayed) {
    SCOPED_TRACE(d->name());
    EXPECT_TRUE(d->Ok()) << d->Describe();
    ASSERT_EQ(d->Events("finish").size(), 1u) << d->Describe();
    const auto lists = d->Events("finish-list");
    ASSERT_FALSE(lists.empty());
    const auto& list = lists.back()["list"];
    EXPECT_TRUE(list["IsGameSessionEnded"].get<bool>());
    ASSERT_EQ(list["playerData"].size(), 3u) << list.dump();
    for (const auto& e : list["playerData"]) EXPECT_NE(e["playerName"], "Dov");
    EXPECT_EQ(list, ann.Events("finish-list").back()["list"]);
    ASSERT_EQ(d->Events("text").size(), 1u) << "the end panel's leaderboard was read";
  }
  EXPECT_EQ(e2e::Moves(ann), e2e::Moves(bob));
  EXPECT_EQ(e2e::Moves(ann), e2e::Moves(cyd));
}

// The voice menu's switch pressed, and the headset note that comes with the first press closed.
std::string PressSwitch(const std::string& name) {
  return "wait-object VoiceCanvas/VoiceChat/ChatMenu/" + name + " 30\n"
         "tap VoiceCanvas/VoiceChat/ChatMenu/" + name + "\n"
         "wait-object VoiceCanvas/HeadsetNotePopup/Panel/OkBtn 5\n"
         "step 1\n"
         "tap VoiceCanvas/HeadsetNotePopup/Panel/OkBtn\n";
}

// Two players in a room of a campaign with voice: they write to each other in the room chat while they wait,
// Bob listens and Ann talks (a WAV file as her microphone), then they play the game to the leaderboard.
TEST(E2EOnline, TwoPlayersChatAndTalkInTheirRoomThenPlay) {
  e2e::Session session;
  session.StartServices({"--test-hooks"});
  const std::string mic = session.folder() + "/ann-mic.wav", heard = session.folder() + "/bob-speaker.wav";
  const std::vector<int16_t> input = support::voice_signal::MakeFixture();
  ASSERT_TRUE(voicenet::SaveWav(mic, input));
  const std::string chat = "ChatCanvas/MsgPanel/PanelBody/";
  // The sample content's first campaign, the one a first start selects, offers voice chat.
  const std::string start = "wait-object WaitingRoomCanvas/PlayersListScreen/StartGameBtn 10\n"
                            "tap WaitingRoomCanvas/PlayersListScreen/StartGameBtn\n";
  const std::string annScript = Register("Ann") + Format(kHost, 2) + "wait-text * Bob 60\n" +
              "wait-object ChatCanvas/OpenChatBtn 20\n"
              "tap ChatCanvas/OpenChatBtn\n"
              "wait-text " + chat + "MsgArea/AllMsgTxt hello-ann 40\n"
              "type " + chat + "MsgInput hi-bob\n"
              "tap " + chat + "SendBtn\n"
              "wait-text " + chat + "MsgArea/AllMsgTxt hi-bob 10\n"
              "tap " + chat + "CloseChatBtn\n" +
              PressSwitch("MicBtn") +
              "step 32\n" + start + kPlay;
  const std::string bobScript = Register("Bob") + kJoin +
               PressSwitch("SpeakerBtn") +
               "wait-object ChatCanvas/OpenChatBtn 20\n"
               "tap ChatCanvas/OpenChatBtn\n"
               "step 1\n"
               "type " + chat + "MsgInput hello-ann\n"
               "tap " + chat + "SendBtn\n"
               "wait-text " + chat + "MsgArea/AllMsgTxt hi-bob 40\n"
               "tap " + chat + "CloseChatBtn\n" + kPlay;
  // At eight times the pace the waiting room's countdown outlasts the talk.
  auto annOptions = Paced(8), bobOptions = Paced(8);
  annOptions.extraArgs = {"--voice-mic-wav", mic};
  bobOptions.extraArgs = {"--voice-speaker-wav", heard};
  auto& ann = session.AddDevice("ann", annScript, annOptions);
  auto& bob = session.AddDevice("bob", bobScript, bobOptions);
  ASSERT_TRUE(session.WaitAll(240)) << session.Report();
  for (e2e::Device* d : {&ann, &bob}) {
    SCOPED_TRACE(d->name());
    ASSERT_TRUE(d->Ok()) << session.Report();
    const auto lists = d->Events("finish-list");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists.back()["list"]["playerData"].size(), 2u);
  }
  // Bob's speaker played Ann's microphone.
  const auto recording = voicenet::LoadWav(heard);
  ASSERT_TRUE(recording.has_value()) << "Bob's speaker was recorded";
  std::string why;
  EXPECT_TRUE(support::voice_signal::SignalArrivedWhole(support::voice_signal::MatchSignal(input, *recording), &why))
      << why;
}

}  // namespace
