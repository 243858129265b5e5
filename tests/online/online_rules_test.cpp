// The lobby's small rules on their own: the e-mail pattern, the channel-safe name, the shown nickname, the
// caps on received JSON, the room rows' names and the countdown.
#include <gtest/gtest.h>

#include "core/BoardPayloads.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "online/ReceivedJson.h"
#include "online/RoomDetails.h"
#include "online/SpecialClass.h"
#include "online/Timer.h"
#include "ui/Text.h"

namespace zorvik {
namespace {

TEST(OnlineRules, EmailPattern) {
  struct Case {
    const char* email;
    bool ok;
  };
  const Case cases[] = {
      {"ann@example.com", true},
      {"a@example.com", true},           // one letter before the "@"
      {"1@example.com", false},          // one character must be a letter
      {"a-b_c@example.com", true},
      {"ann.lee.x@example.com", true},   // dotted groups
      {"ann..lee@example.com", false},
      {".ann@example.com", false},
      {"ann@mail.example.info", true},
      {"ann@e.com", false},              // a one-letter label before the ending
      {"ann@example.c", false},          // a one-letter ending
      {"ann@example.museum", false},     // five letters or more
      {"ann@example.c0m", false},        // a digit in the ending
      {"ann@9example.com", false},       // a label must start with a letter
      {"ann@10.0.0.255", true},
      {"ann@10.0.0.256", false},
      {"ann@1.2.3", false},
      {"ann@1.2.3.4.5", false},
      {"ann@001.2.3.4", true},
      {"ann@example", false},
      {"annexample.com", false},
      {"ann@@example.com", false},
      {"", false},
      {"jos\xC3\xA9@example.com", true},  // word characters beyond ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(MatchEmailPattern(c.email), c.ok) << c.email;
}

TEST(OnlineRules, ChannelSafeNamesAndShownNicknames) {
  EXPECT_EQ(SpecialClass::RemoveSpecialCharacters(""), "");
  EXPECT_EQ(SpecialClass::RemoveSpecialCharacters("Zorvik_Live_My Room-1.b"), "Zorvik_Live_MyRoom1.b");
  EXPECT_EQ(SpecialClass::RemoveSpecialCharacters("caf\xC3\xA9!?"), "caf");
  EXPECT_EQ(SpecialClass::RemoveSpecialCharacters("A B"), SpecialClass::RemoveSpecialCharacters("A-B"));
  EXPECT_EQ(ShownNickName("Ann_41ab"), "Ann");
  EXPECT_EQ(ShownNickName("Ann_B_41ab"), "Ann");
  EXPECT_EQ(ShownNickName("Ann"), "Ann");
}

TEST(OnlineRules, ReceivedJsonIsCappedInSizeAndNesting) {
  EXPECT_TRUE(ReadReceived<PlayerMove>(R"({"playerID":2,"startMoveIndex":3})", "move"));
  EXPECT_FALSE(ReadReceived<PlayerMove>("{", "move"));
  EXPECT_FALSE(ReadReceived<PlayerMove>(R"({"playerID":"2"})", "move"));
  const std::string deep = R"({"playerID":1,"x":)" + std::string(40, '[') + std::string(40, ']') + "}";
  EXPECT_FALSE(ReadReceived<PlayerMove>(deep, "move"));
  // Brackets inside texts are not nesting.
  const std::string quoted = R"({"playerID":1,"x":")" + std::string(40, '[') + R"("})";
  EXPECT_TRUE(ReadReceived<PlayerMove>(quoted, "move"));
  const std::string huge = R"({"playerID":1,"x":")" + std::string(kMaxReceivedJsonBytes, 'x') + R"("})";
  EXPECT_FALSE(ReadReceived<PlayerMove>(huge, "move"));
}

TEST(OnlineRules, RoomRowsShowTheTypedPartOfTheName) {
  engine::Reset();
  auto* go = engine::GameObject::Create("Row");
  auto* row = go->AddComponent<RoomDetails>();
  row->roomNameText = engine::GameObject::Create("Name", go)->AddComponent<ui::Text>();
  row->playersInRoomText = engine::GameObject::Create("Count", go)->AddComponent<ui::Text>();
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"Zorvik_Live_Room1", "Room1"},
      {"Zorvik_Live_My_Room_2", "My_Room"},  // the third and fourth parts, nothing after
      {"Zorvik_Live_", ""},
      {"Odd", "Odd"},                        // fewer parts than this game makes: shown whole
      {"Zorvik_Live", "Zorvik_Live"},
  };
  for (const auto& c : cases) {
    realtime::RoomInfo info;
    info.name = c.name;
    info.playerCount = 2;
    info.maxPlayers = 4;
    row->AssignRoomInfo(&info);
    EXPECT_EQ(row->roomNameText->text, c.shown) << c.name;
    EXPECT_EQ(row->playersInRoomText->text, "2/4");
    EXPECT_EQ(row->fullRoomName, c.name);
  }
  row->AssignRoomInfo(nullptr);
  EXPECT_EQ(row->fullRoomName, "Zorvik_Live");
  engine::Reset();
}

TEST(OnlineRules, OneCountdownAtATimeEndingOnceAfterZero) {
  engine::Reset();
  auto* go = engine::GameObject::Create("ClientManager");
  auto* timer = go->AddComponent<Timer>();
  timer->timerText = engine::GameObject::Create("Text", go)->AddComponent<ui::Text>();
  int finished = 0;
  auto id = Timer::timerFinished.Subscribe([&] { ++finished; });
  engine::RunFrames(1, 0.25);
  timer->StartTimer(3);
  // Its first step runs at once and counts the frame's time: 2.75 left.
  EXPECT_EQ(timer->timerText->text, "2");
  engine::RunFrames(9, 0.25);               // 0.5 s left
  EXPECT_EQ(timer->timerText->text, "0");
  // A restart replaces the running countdown: the old one no longer counts the shared time down.
  timer->StartTimer(2);
  engine::RunFrames(1, 0.25);
  EXPECT_EQ(timer->timerText->text, "1");   // 2 - 0.5 (one countdown, not two writing the time)
  engine::RunFrames(5, 0.25);
  EXPECT_FLOAT_EQ(timer->remaingTime, 0.25f);
  engine::RunFrames(1, 0.25);               // reaches 0, shown as 0
  EXPECT_EQ(timer->timerText->text, "0");
  EXPECT_EQ(finished, 0);
  engine::RunFrames(1, 0.25);               // the next step sees it
  EXPECT_EQ(finished, 1);
  EXPECT_FLOAT_EQ(timer->remaingTime, 1.0f);
  engine::RunFrames(12, 0.25);
  EXPECT_EQ(finished, 1);
  // Stopping ends it without the finish.
  timer->StartTimer(1);
  engine::RunFrames(1, 0.25);
  timer->StopTimer();
  engine::RunFrames(12, 0.25);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(timer->IsCounting());
  Timer::timerFinished.Unsubscribe(id);
  engine::Reset();
}

}  // namespace
}  // namespace zorvik
