// A four-device game with everything on: real zorvik-services and driver processes, each device on a fresh
// data folder, going through the download, the registration (one in Arabic), hosting, the room list, the
// waiting room and its chat, the board, a player leaving, the leaderboard and the master's report. The
// two-device games are in e2e_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "net/voice/Audio.h"
#include "support/VoiceSignal.h"

namespace {

using e2e::Json;

// The devices share one game, so they run on the wall clock rather than each at its own frame
// rate.
e2e::DeviceOptions Paced(double timeScale = 8) {
  e2e::DeviceOptions o;
  o.clock = "wall";
  o.timeScale = timeScale;
  return o;
}

const std::string kForm = "RegistrationCanvas/RegInputFieldHolder/";
const std::string kChat = "ChatCanvas/MsgPanel/PanelBody/";
const std::string kChatLines = kChat + "MsgArea/AllMsgTxt";

// The settings menu as a player opens it (five quick taps on the hidden corner), Arabic picked in the
// language list; the menu's heading is read before it closes.
const char* kChooseArabic =
    "tap RegistrationCanvas/APIMenuOpener\ntap RegistrationCanvas/APIMenuOpener\ntap RegistrationCanvas/APIMenuOpener\n"
    "tap RegistrationCanvas/APIMenuOpener\ntap RegistrationCanvas/APIMenuOpener\n"
    "step 1\n"
    "tap ContentCanvas/SettingsSubMenu/ContentMenuBtn\n"
    "wait-object ContentCanvas/UpdateMenu/LanguageDropdown 10\n"
    "tap ContentCanvas/UpdateMenu/LanguageDropdown\n"
    "tap \"ContentCanvas/UpdateMenu/LanguageDropdown/Dropdown List/Content/Item 1: ar\"\n"
    "step 1\n"
    "read ContentCanvas/UpdateMenu/SelectContentTxt\n"
    "tap ContentCanvas/UpdateMenu/CloseApiMenuBtn\n";

std::string Register(const std::string& name, bool arabic = false) {
  return std::string(e2e::kFirstStart) + "wait-object " + kForm + "NameInput 20\n" + (arabic ? kChooseArabic : "") +
         "type " + kForm + "NameInput " + name + "\n" +
         "key Tab\nframes 2\n"
         "type " + kForm + "EmailInput " + name + "@example.org\n" +
         "type " + kForm + "DivisionInput North\n"
         "tap RegistrationCanvas/GdprHolder/ConsentToggle\n"
         "frames 3\n"
         "tap RegistrationCanvas/CreateRoomBtn\n"
         "wait-object HostOrJoinRoomCanvas/MainHostJoinScreen 10\n";
}

const char* kOpenChat = "wait-object ChatCanvas/OpenChatBtn 30\ntap ChatCanvas/OpenChatBtn\n";

// Sends `line` in the open room chat, waits for the service to hand it back and closes the chat.
std::string Say(const std::string& name, const std::string& line) {
  return "type " + kChat + "MsgInput \"" + line + "\"\n" +
         "tap " + kChat + "SendBtn\n" +
         "wait-text " + kChatLines + " \"" + name + ": " + line + "\" 20\n" +
         "tap " + kChat + "CloseChatBtn\n";
}

const char* kHost =
    "tap HostOrJoinRoomCanvas/MainHostJoinScreen/HostRoomBtn\n"
    "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/RoomNameInput Race\n"
    "type HostOrJoinRoomCanvas/HostRoomNameInputScreen/MaxPlayersInput 4\n"
    "tap HostOrJoinRoomCanvas/HostRoomNameInputScreen/CreateBtn\n"
    "wait-object WaitingRoomCanvas/PlayersListScreen 30\n";

const char* kJoin =
    "tap HostOrJoinRoomCanvas/MainHostJoinScreen/JoinRoomBtn\n"
    "tap-row HostOrJoinRoomCanvas/AvailableRoomsListScreen/RoomsScroll/RoomsContentGrid Race JoinBtn 40\n"
    "wait-object WaitingRoomCanvas/PlayersListScreen 30\n";

// The own game to its end, then what the end shows: the leaderboard, the own medal and the chat lines
// kept from the room.
std::string Play(const std::string& beforeTheEndPanel = "") {
  return "wait-object MyKestoCanvas 60\n"
         "play-to-finish correct 240\n" +
         beforeTheEndPanel +
         "wait-object MyKestoCanvas/EndSessionPanel 240\n"
         "step 2\n"
         "read-rows MyKestoCanvas/EndSessionPanel/Panel/Scroll/LeaderboardGrid\n"
         "read MyKestoCanvas/SidePanel/MyMedal\n"
         "read " + kChatLines + "\n";
}

// The last "text" event a device read at `path`.
std::string LastRead(const e2e::Device& d, const std::string& path) {
  std::string text;
  for (const auto& e : d.Events("text"))
    if (e["path"] == path) text = e["text"].get<std::string>();
  return text;
}

std::string ToLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The shown part of a nickname ("Ann_17" -> "Ann").
std::string Shown(const std::string& nick) { return nick.substr(0, nick.find('_')); }

// The voice menu's switch pressed, and the headset note that comes with the first press closed.
std::string PressSwitch(const std::string& name) {
  return "wait-object VoiceCanvas/VoiceChat/ChatMenu/" + name + " 30\n"
         "tap VoiceCanvas/VoiceChat/ChatMenu/" + name + "\n"
         "wait-object HeadsetNotePopupCanvas/HeadsetNotePopup/Panel/CloseBtn 5\n"
         "step 1\n"
         "tap HeadsetNotePopupCanvas/HeadsetNotePopup/Panel/CloseBtn\n";
}

// Four players, Cyd's interface in Arabic; they chat in the waiting room and Ann talks to Bob (a WAV file as
// her microphone); Dov leaves after a few turns. The three others finish: each sees the same finishing list
// without Dov, the leaderboard of it, a medal each, every chat line; Bob's speaker played Ann's voice, and
// the master's report is the one row the service stored.
TEST(E2EOnline, FourDevicesPlayAWholeGameWithEverythingOn) {
  e2e::Session session;
  session.StartServices({"--test-hooks"});
  std::string host = Register("Ann") + kHost;
  for (const char* name : {"Bob", "Cyd", "Dov"})
    host += "wait-text WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid " + std::string(name) + " 90\n";
  // Everyone else has said hello before the master answers and starts.
  host += kOpenChat;
  for (const char* name : {"Bob", "Cyd", "Dov"})
    host += "wait-text " + kChatLines + " \"" + name + ": hello from " + name + "\" 60\n";
  host += Say("Ann", "welcome, all of you") + PressSwitch("MicBtn") + "step 32\n" +
          "wait-object WaitingRoomCanvas/PlayersListScreen/StartGameBtn 10\n"
          "tap WaitingRoomCanvas/PlayersListScreen/StartGameBtn\n";
  // Bob listens before he says hello, so before Ann talks.
  const std::string mic = session.folder() + "/ann-mic.wav", heard = session.folder() + "/bob-speaker.wav";
  const std::vector<int16_t> input = support::voice_signal::MakeFixture();
  ASSERT_TRUE(voicenet::SaveWav(mic, input));
  auto annOptions = Paced(), bobOptions = Paced();
  annOptions.extraArgs = {"--voice-mic-wav", mic};
  bobOptions.extraArgs = {"--voice-speaker-wav", heard};
  // The master stays until the service took its report.
  auto& ann = session.AddDevice("ann", host + Play("wait-log \"1Status: SUCCESS\" 90\n"), annOptions);
  auto joiner = [](const std::string& name, bool arabic = false, const std::string& voice = "") {
    return Register(name, arabic) + kJoin + voice + kOpenChat + Say(name, "hello from " + name) + Play();
  };
  auto& bob = session.AddDevice("bob", joiner("Bob", false, PressSwitch("SpeakerBtn")), bobOptions);
  auto& cyd = session.AddDevice("cyd", joiner("Cyd", true), Paced());
  auto& dov = session.AddDevice("dov", Register("Dov") + kJoin + kOpenChat + Say("Dov", "hello from Dov") +
                                           "wait-object MyKestoCanvas 90\n"
                                           "wait-object MyKestoCanvas/RulesPanel/Panel/CloseBtn 10\n"
                                           "tap MyKestoCanvas/RulesPanel/Panel/CloseBtn\n"
                                           "step 6\n"
                                           "read " + kChatLines + "\n"
                                           "tap MyKestoCanvas/SidePanel/LeaveBtn\n"
                                           "wait-reload 20\n",
                                Paced());
  ASSERT_TRUE(session.WaitAll(400)) << session.Report();
  EXPECT_TRUE(dov.Ok()) << dov.Describe();
  EXPECT_TRUE(dov.Events("finish").empty() || dov.Events("finish")[0]["left"].get<bool>());

  // Cyd's settings menu speaks Arabic once it is picked.
  const std::string heading = LastRead(cyd, "ContentCanvas/UpdateMenu/SelectContentTxt");
  EXPECT_NE(heading.find("\xD8"), std::string::npos) << "an Arabic heading, not \"" << heading << "\"";

  const auto& finishing = ann.Events("finish-list").empty() ? Json() : ann.Events("finish-list").back()["list"];
  std::vector<e2e::Device*> stayed = {&ann, &bob, &cyd};
  for (e2e::Device* d : stayed) {
    SCOPED_TRACE(d->name());
    ASSERT_TRUE(d->Ok()) << d->Describe();
    ASSERT_EQ(d->Events("finish").size(), 1u) << d->Describe();
    const auto lists = d->Events("finish-list");
    ASSERT_FALSE(lists.empty());
    const auto& list = lists.back()["list"];
    EXPECT_TRUE(list["IsGameSessionEnded"].get<bool>());
    ASSERT_EQ(list["playerData"].size(), 3u) << list.dump();
    for (const auto& e : list["playerData"]) EXPECT_NE(Shown(e["playerName"].get<std::string>()), "Dov");
    EXPECT_EQ(list, finishing) << "one finishing list on every device";

    // The leaderboard: the finishers by score, each with its score as a whole number.
    auto entries = list["playerData"];
    std::vector<Json> byScore(entries.begin(), entries.end());
    std::stable_sort(byScore.begin(), byScore.end(), [](const Json& a, const Json& b) {
      return a["playerScores"].get<double>() > b["playerScores"].get<double>();
    });
    const auto boards = d->Events("rows");
    ASSERT_EQ(boards.size(), 1u);
    const auto& board = boards[0]["rows"];
    ASSERT_EQ(board.size(), 3u) << board.dump();
    for (std::size_t r = 0; r < 3; ++r) {
      const auto& texts = board[r]["texts"];
      ASSERT_EQ(texts.size(), 2u) << board.dump();
      EXPECT_EQ(texts[0], Shown(byScore[r]["playerName"].get<std::string>()));
      EXPECT_EQ(texts[1], std::to_string(std::max(0, static_cast<int>(std::trunc(byScore[r]["playerScores"].get<double>())))));
    }
    // A medal for each of the three finishers.
    bool ownMedal = false;
    for (const auto& e : d->Events("text"))
      if (e["path"] == "MyKestoCanvas/SidePanel/MyMedal") ownMedal = e["active"].get<bool>();
    EXPECT_TRUE(ownMedal);
    // The room's lines: a device sees its own, those said after it came in and the master's answer,
    // which came after every hello; the master saw them all.
    const std::string chat = LastRead(*d, kChatLines);
    const std::size_t answer = chat.find("Ann: welcome, all of you");
    EXPECT_NE(answer, std::string::npos) << chat;
    for (const char* name : {"Bob", "Cyd", "Dov"}) {
      const std::size_t hello = chat.find(std::string(name) + ": hello from " + name);
      if (d == &ann || d->name() == ToLower(name)) {
        EXPECT_NE(hello, std::string::npos) << name << " in " << chat;
      }
      if (hello != std::string::npos) {
        EXPECT_LT(hello, answer) << chat;
      }
    }
  }
  EXPECT_NE(LastRead(dov, kChatLines).find("Ann: welcome, all of you"), std::string::npos);
  // Bob's speaker played Ann's microphone.
  const auto recording = voicenet::LoadWav(heard);
  ASSERT_TRUE(recording.has_value()) << "Bob's speaker was recorded";
  std::string why;
  EXPECT_TRUE(support::voice_signal::SignalArrivedWhole(support::voice_signal::MatchSignal(input, *recording), &why))
      << why;
  // Every device saw every move of every pin, in the same order.
  const auto annMoves = e2e::Moves(ann);
  EXPECT_GE(annMoves.size(), 3u) << "moves of the three finishers' pins at least";
  EXPECT_EQ(annMoves, e2e::Moves(bob));
  EXPECT_EQ(annMoves, e2e::Moves(cyd));
  EXPECT_EQ(ann.Events("positions").back()["pins"], bob.Events("positions").back()["pins"]);
  EXPECT_EQ(ann.Events("positions").back()["pins"], cyd.Events("positions").back()["pins"]);

  // The master's report: the one row stored, byte for byte its testReport.json, whose leaderboard is the
  // finishers' and whose players are the four who started.
  const auto rows = e2e::WaitForReports(session.services().port("content"), 1);
  ASSERT_EQ(rows.size(), 1u) << session.Report();
  EXPECT_EQ(rows[0], e2e::ReadText(ann.dataDir() + "/testReport.json"));
  const auto report = Json::parse(rows[0], nullptr, false);
  ASSERT_TRUE(report.is_object()) << rows[0];
  std::vector<std::string> leaders;
  for (const auto& e : report["leaderboard"]) leaders.push_back(Shown(e["userName"].get<std::string>()));
  std::vector<std::string> finishers;
  for (const auto& e : finishing["playerData"]) finishers.push_back(Shown(e["playerName"].get<std::string>()));
  std::sort(leaders.begin(), leaders.end());
  std::sort(finishers.begin(), finishers.end());
  EXPECT_EQ(leaders, finishers) << rows[0];
  std::map<std::string, int> users;
  for (const auto& u : report["users"]) ++users[Shown(u["userName"].get<std::string>())];
  for (const char* name : {"Ann", "Bob", "Cyd"}) EXPECT_EQ(users[name], 1) << rows[0];
}

// Two players in a room of a campaign with voice: they write to each other in the room chat while they wait,
// Bob listens and Ann talks (a WAV file as her microphone), then they play the game to the leaderboard.
TEST(E2EOnline, TwoPlayersChatAndTalkInTheirRoomThenPlay) {
  e2e::Session session;
  session.StartServices({"--test-hooks"});
  const std::string mic = session.folder() + "/ann-mic.wav", heard = session.folder() + "/bob-speaker.wav";
  const std::vector<int16_t> input = support::voice_signal::MakeFixture();
  ASSERT_TRUE(voicenet::SaveWav(mic, input));
  // The sample content's first campaign, the one a first start selects, offers voice chat.
  const std::string start = "wait-object WaitingRoomCanvas/PlayersListScreen/StartGameBtn 10\n"
                            "tap WaitingRoomCanvas/PlayersListScreen/StartGameBtn\n";
  // Bob listens first; Ann answers his line, then talks until the signal is through.
  const std::string annScript = Register("Ann") + kHost +
                                "wait-text WaitingRoomCanvas/PlayersListScreen/PlayersScroll/PlayerNamesGrid Bob 60\n" +
                                kOpenChat + "wait-text " + kChatLines + " \"Bob: hello-ann\" 40\n" + Say("Ann", "hi-bob") +
                                PressSwitch("MicBtn") + "step 32\n" + start + Play();
  const std::string bobScript = Register("Bob") + kJoin + PressSwitch("SpeakerBtn") + kOpenChat +
                                Say("Bob", "hello-ann") + Play();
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
    const std::string lines = LastRead(*d, kChatLines);
    EXPECT_NE(lines.find("Bob: hello-ann"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Ann: hi-bob"), std::string::npos) << lines;
  }
  // Bob's speaker played Ann's microphone.
  const auto recording = voicenet::LoadWav(heard);
  ASSERT_TRUE(recording.has_value()) << "Bob's speaker was recorded";
  std::string why;
  EXPECT_TRUE(support::voice_signal::SignalArrivedWhole(support::voice_signal::MatchSignal(input, *recording), &why))
      << why;
}

}  // namespace
