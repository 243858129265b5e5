// Set-up, numbering, scores, the end of a game, leaving, and records from other devices.
#include <cmath>
#include <optional>

#include "BoardHarness.h"
#include "chat/ChatManager.h"
#include "chat/VoiceLanNetworkManager.h"
#include "net/voice/VoiceServiceManager.h"
#include "core/Bus.h"
#include "engine/Preferences.h"
#include "game/board/BoardPieces.h"
#include "game/board/Kill.h"
#include "game/board/PlayerTurnTimer.h"
#include "game/board/ReloadMainScene.h"
#include "game/board/TemplateMenu.h"
#include "json/Json.h"
#include "net/realtime/Network.h"
#include "rx/MessageBroker.h"
#include "scene/BoardScreen.h"
#include "ui/Button.h"

namespace boardtest {
namespace {

using namespace zorvik;

// ValidateJumps returns a list of complaints, so an empty result means a sound table. The small
// tables run against a 30-block board, which is why a ladder to 31 fails; the real board's table
// is checked against 100 blocks and must hold at least six jumps of each kind.
TEST(BoardLayout, JumpsAreValidated) {
  struct Case {
    std::vector<JumpSpec> jumps;
    bool sound;
  };
  const std::vector<Case> cases = {
      {{{JumpType::Ladder, 4, 14}, {JumpType::SnakeHead, 28, 12}}, true},
      {{{JumpType::Ladder, 14, 4}}, false},           // a ladder that drops
      {{{JumpType::SnakeHead, 4, 14}}, false},        // a snake head that climbs
      {{{JumpType::Ladder, 4, 31}}, false},           // off the board
      {{{JumpType::Ladder, 0, 5}}, false},            // not a block
      {{{JumpType::Ladder, 4, 14}, {JumpType::SnakeHead, 14, 4}}, false},  // a loop
      {{{JumpType::Ladder, 4, 14}, {JumpType::Ladder, 14, 20}}, true},     // a chain that ends
      {{{JumpType::Ladder, 4, 14}, {JumpType::Ladder, 4, 20}}, false},     // two jumps on one block
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateJumps(30, c.jumps).empty(), c.sound);

  int ladders = 0, snakes = 0;
  // The conditional picks which counter to bump; a style other than Ladder counts as a snake.
  for (const auto& j : MainBoardJumps()) (j.style == JumpType::Ladder ? ladders : snakes)++;
  EXPECT_TRUE(ValidateJumps(100, MainBoardJumps()).empty());
  EXPECT_GE(ladders, 6);
  EXPECT_GE(snakes, 6);
}

// Feeds the builder a table with two unsound entries: the snake head from 14 to 4 closes a loop
// with the ladder from 4 to 14, and the one from 20 to 25 climbs. The board must still be built
// with its 30 blocks, minus the bad jumps.
TEST_F(BoardTest, BuiltBoardCarriesOnlySoundJumps) {
  engine::SceneManager::RegisterScene("Bad", [] {
    const std::vector<JumpSpec> jumps = {{JumpType::Ladder, 4, 14}, {JumpType::SnakeHead, 14, 4},
                                         {JumpType::SnakeHead, 20, 25}};
    BuildBoardScreen(30, &jumps);
  });
  engine::SceneManager::BuildSceneNow("Bad");
  auto* ways = engine::GameObject::Find("ClientManager")->GetComponent<ClientManager>()->boardGameCanvas->FindChild(
      "Board_Holder/BoardImg/WayPoints");
  ASSERT_NE(ways, nullptr);
  EXPECT_EQ(ways->childCount(), 30);
  EXPECT_TRUE(ValidateBoard(*ways).empty());
  int jumps = 0;
  // Counts the blocks that carry a jump component. Of the three requested one remains, and the log
  // must show at least two left out.
  for (auto* b : ways->children()) jumps += b->GetComponent<LadderORSnakeHead>() ? 1 : 0;
  EXPECT_EQ(jumps, 1);
  EXPECT_GE(CountLog("(jump left out)"), 2);
}

// The rows fit score = m * (100 * correct / answered) * bank / (bank - correct). In the first row
// m is 40, so 40 * 62.5 * 100 / 95 = 2631.579. The later finishers' rows fit m = 30, 20, 10 and 5.
TEST(BoardScore, ScoreMultiplierAndPlayTime) {
  struct Case {
    int finishedBefore, room, atStart;
    bool over;
    int correct, answered, bank;
    std::string sent;  // the float as it travels
    int kept;          // User.scores
  };
  // The last two rows cover the zero divisors: no answers at all, and as many correct answers as
  // the bank has questions. Both must give 0 rather than infinity or NaN.
  const std::vector<Case> cases = {
      {0, 2, 2, false, 5, 8, 100, "2631.579", 2631},
      {1, 2, 2, false, 10, 10, 50, "3750.0", 3750},
      {2, 3, 3, false, 1, 2, 3, "1500.0", 1500},
      {3, 4, 4, false, 1, 1, 2, "2000.0", 2000},
      {4, 5, 5, false, 1, 1, 2, "1000.0", 1000},
      {0, 1, 3, false, 1, 1, 2, "200.0", 200},   // alone after the others left: m = 1
      {0, 1, 1, false, 1, 1, 2, "8000.0", 8000},  // a one-player game keeps its 40
      {0, 2, 2, false, 0, 0, 100, "0.0", 0},      // no answers
      {0, 2, 2, false, 4, 4, 4, "0.0", 0},        // as many correct as questions
  };
  for (const auto& c : cases) {
    const float m = Win::Multiplier(c.finishedBefore, c.room, c.atStart, c.over);
    const float s = Win::Score(m, c.correct, c.answered, c.bank);
    EXPECT_EQ(json::Write(s), c.sent);
    // The kept score drops the fraction instead of rounding, so 2631.579 is kept as 2631.
    EXPECT_EQ(static_cast<int>(std::trunc(s)), c.kept);
  }
  EXPECT_EQ(Game::FormatPlayTime(7), "00:07");
  EXPECT_EQ(Game::FormatPlayTime(59 * 60 + 59), "59:59");
  EXPECT_EQ(Game::FormatPlayTime(3600 + 5 * 60 + 7), "65:07") << "minutes keep counting past the hour";
}

// Plays a one-player game to its end and follows the result in order: the game-over message, the
// final user record, then the master's list with medal, star sheet and leaderboard. The steps
// build on one another, so a changed wait moves what the later checks see.
TEST_F(BoardTest, FinishPublishesTheResultAndShowsTheLeaderboard) {
  StartGame(1, 1);
  User& user = OwnUser();
  // Eight answers with the first five correct, out of the fixture's 100 questions, reproduce the
  // first row of the score table: 2631.579.
  for (int i = 0; i < 8; ++i) user.answersResponseStats.push_back(StatisticsAnswer(i, 1, i, 1, "Cat", i < 5));
  // Four blocks short of the end of the 30-block board, so the roll of 4 lands exactly on the last
  // block.
  SetPosition(1, 26);
  Roll(4);
  AnswerCorrect();
  TapOwnPin();
  Run(0.65);
  EXPECT_TRUE(engine::Log::Contains("------- Player 1 Wins -------"));
  auto over = Bus(MSG_ID::CC_SEND_GAMEOVER_MESSAGE);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].json, "{\"winnnerID\":1,\"winnerName\":\"Ann\",\"isGameLeft\":false,\"scores\":2631.579}");
  EXPECT_TRUE(game().isMyGameOver);
  Run(0.1);
  auto final = Bus(MSG_ID::SEND_ADDED_USER_FINAL_DATA);
  ASSERT_EQ(final.size(), 1u) << "the own record goes out once";
  EXPECT_EQ(final[0].user->scores, 2631.0f);
  // The expected text borrows its last digit from the actual one, so this checks the form "00:0d",
  // a play time below ten seconds, without fixing the exact second.
  EXPECT_EQ(final[0].user->playTime, "00:0" + std::to_string(static_cast<int>(final[0].user->playTime->back() - '0')));
  EXPECT_FALSE(game().Dice->activeSelf()) << "the die goes when the own game is over";
  Run(0.6);
  EXPECT_TRUE(game().canBounceDice) << "the finish test frees the die all the same";

  // The master's finishing list comes back to every device.
  FinishPlayerData list;
  PlayerPosData first;
  first.playerID = 1;
  first.playerPos = 1;
  first.playerName = "Ann";
  first.playerScores = 2631.579f;
  list.playerData.push_back(first);
  list.IsGameSessionEnded = true;
  cm().ReceiveFinishPlayerPositionList(json::Write(list));
  EXPECT_TRUE(win().winVerifierList[0]);
  EXPECT_TRUE(game().winMedalPosObj->activeSelf());
  EXPECT_EQ(game().winMedalPosObj->GetComponent<ui::Image>()->sprite, game().winPosMedalSprite[0]);
  // The star sheet comes up first and the session panel later: 0.1 s after the list just the sheet
  // shows, and another 1.1 s on the two have changed places.
  Run(0.1);
  EXPECT_TRUE(game().starSheetObj->activeSelf());
  EXPECT_FALSE(game().endSessionUIObj->activeSelf());
  Run(1.1);
  EXPECT_TRUE(game().endSessionUIObj->activeSelf());
  EXPECT_FALSE(game().starSheetObj->activeSelf());
  EXPECT_TRUE(game().gameQuitBtn->activeSelf());
  EXPECT_TRUE(game().shareBtn->activeSelf());
  auto* grid = game().playerLeaderboardGridObj.get();
  ASSERT_EQ(grid->childCount(), 1);
  EXPECT_EQ(grid->GetChild(0)->FindChild("PlayerNameTxt")->GetComponent<ui::Text>()->text, "Ann");
  EXPECT_EQ(grid->GetChild(0)->FindChild("PlayerScoreTxt")->GetComponent<ui::Text>()->text, "2631");
}

// This device is player 3 and second in the finishing list, so its medal is sprite index 1
// although it has the highest score. The leaderboard sorts by score instead.
TEST_F(BoardTest, LeaderboardOrdersByScoreAndMedalsGoByNumber) {
  StartGame(4, 3);
  // Two players typed the same name; places follow the player numbers.
  FinishPlayerData list;
  const std::vector<std::tuple<int, std::string, float>> finishers = {
      {1, "Ann", 10.9f}, {3, "Ann", 30.2f}, {2, "Bob_x", 10.9f}, {4, "Dee", -3.0f}};
  for (const auto& [id, name, score] : finishers) {
    PlayerPosData p;
    p.playerID = id;
    p.playerPos = static_cast<int>(list.playerData.size()) + 1;
    p.playerName = name;
    p.playerScores = score;
    list.playerData.push_back(p);
  }
  list.IsGameSessionEnded = true;
  cm().ReceiveFinishPlayerPositionList(json::Write(list));
  EXPECT_TRUE(engine::Log::Contains("Winner Medal Index : 1 ="));
  EXPECT_EQ(game().winMedalPosObj->GetComponent<ui::Image>()->sprite, game().winPosMedalSprite[1]);
  Run(1.3);
  auto* grid = game().playerLeaderboardGridObj.get();
  ASSERT_EQ(grid->childCount(), 4);
  std::vector<std::pair<std::string, std::string>> rows;
  for (auto* r : grid->children())
    rows.emplace_back(r->FindChild("PlayerNameTxt")->GetComponent<ui::Text>()->text,
                      r->FindChild("PlayerScoreTxt")->GetComponent<ui::Text>()->text);
  // 30.2 and 10.9 lose their fractions, the two equal scores keep the order of the list (player 1
  // before player 2), "Bob_x" is cut at the underscore, and -3 is shown as 0.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Ann", "30"}, {"Ann", "10"}, {"Bob", "10"}, {"Dee", "0"}};
  EXPECT_EQ(rows, want);

  // The players panel: finished players lead in finishing order, each row by its number.
  cm().ShowAllPlayersList(true);
  auto* panel = cm().allPlayerListGridObj.get();
  ASSERT_EQ(panel->childCount(), 4);
  std::vector<int> order;
  for (auto* r : panel->children()) order.push_back(r->GetComponent<PlayerListDetails>()->playerID);
  // The finishing list had players 1, 3, 2, 4, so opening the panel puts row 3 ahead of row 2. The
  // row in fourth place gets no medal.
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));
  auto* second = panel->GetChild(1)->FindChild("BlockImg/MedalImg");
  EXPECT_TRUE(second->activeSelf());
  EXPECT_EQ(second->GetComponent<ui::Image>()->sprite, game().winPosMedalSprite[1]);
  EXPECT_FALSE(panel->GetChild(3)->FindChild("BlockImg/MedalImg")->activeSelf());
  cm().ShowAllPlayersList(false);
  order.clear();
  for (auto* r : panel->children()) order.push_back(r->GetComponent<PlayerListDetails>()->playerID);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4})) << "closing restores the made order";
}

// Runs seven set-ups: one to four players as the master, and two to four as the last to join. It
// guards the link between join order, player number, pin object, record and colour, which must
// agree on both kinds of device.
TEST_F(BoardTest, SetUpForOneToFourPlayers) {
  for (int n = 1; n <= 4; ++n) {
    for (bool master : {true, false}) {
      if (!master && n == 1) continue;  // alone in a room is its master
      SCOPED_TRACE(std::to_string(n) + (master ? " master" : " other"));
      // Each round needs a new server, room and scene, so the fixture is torn down and set up by
      // hand. The round that runs last stays up for the checks below the loop and for the
      // framework's own TearDown.
      TearDown();
      SetUp();
      const int ownNumber = master ? 1 : n;  // the creator, or the last to join
      StartGame(n, ownNumber);
      ASSERT_EQ(game().pinPlayerData.size(), static_cast<std::size_t>(n));
      ASSERT_EQ(win().winVerifierList.size(), static_cast<std::size_t>(n));
      EXPECT_EQ(own(), ownNumber);
      auto* holder = cm().boardGameCanvas->FindChild("Board_Holder");
      if (!master) {
        // The master's list arrives after the pins were made: records, rings and the die circle follow.
        EXPECT_TRUE(cm().pinColorCodeList.empty());
        ColorData colors;
        for (int i = 0; i < n; ++i) colors.colorDataListHolder.push_back(RandomPinColor());
        cm().ReceivePlayerPinsColorList(json::Write(colors));
      } else {
        EXPECT_EQ(cm().pinColorCodeList.size(), static_cast<std::size_t>(n));
      }
      for (int k = 1; k <= n; ++k) {
        auto* obj = holder->FindChild("Pins_Player" + std::to_string(k));
        ASSERT_NE(obj, nullptr) << k;
        EXPECT_EQ(obj->tag(), "PlayerPin");
        // Object names count from 1 and records from 0, so "Pins_Player2" belongs to
        // pinPlayerData[1].
        const PinPlayers& rec = game().pinPlayerData[k - 1];
        EXPECT_EQ(rec.pinToMove.get(), obj->GetChild(0));
        EXPECT_EQ(rec.playerName, nicks[k - 1]);
        EXPECT_EQ(rec.pinColor, cm().pinColorCodeList[k - 1]);
        EXPECT_EQ(obj->GetChild(0)->GetComponent<PinButtonDetails>()->ringInsideFillerImg->color, rec.pinColor);
        EXPECT_EQ(obj->GetChild(0)->FindChild("highlighter")->GetComponent<ui::Image>()->color, rec.pinColor);
      }
      EXPECT_EQ(game().diceHolderInnerCircleObj->GetComponent<ui::Image>()->color,
                cm().pinColorCodeList[ownNumber - 1]);
      EXPECT_EQ(game().Record(ownNumber - 1)->pinToMove->GetComponent<PinButtonDetails>()->thisPinPlayerID,
                ownNumber);
      // Exactly one listener: with a second one, a single tap would run the move handler twice.
      EXPECT_EQ(game().Record(ownNumber - 1)->pinToMove->GetComponent<ui::Button>()->onClick.GetListenerCount(), 1);
      EXPECT_TRUE(cm().myPinSpawnPosObj->activeSelf()) << "the spawn marker shows while the own pin is home";
      EXPECT_EQ(manager().playerTurnID, ownNumber);
      EXPECT_EQ(game().playerNameTextbox->text, NameBeforeUnderscore(nicks[ownNumber - 1]));
      EXPECT_EQ(manager().turnStatusText->text, "Your turn");
    }
  }
  // A second set-up in the same scene life is ignored.
  cm().SetupBoardGameData(std::any(4));
  cm().SetupBoardGameData(std::any(std::string("4")));
  Run(1.5);
  EXPECT_EQ(game().pinPlayerData.size(), 4u);
  EXPECT_EQ(CountLog("Board game already set up, second set-up ignored"), 1);
}

// Goes through EnterRoom instead of StartGame because the probe has to subscribe before the set-up
// publishes the list, and StartGame does both the build and the set-up in one call.
TEST_F(BoardTest, MasterSendsItsColourList) {
  EnterRoom(2, 1);
  OwnUser() = User("Ann", "a@b.c", 0);
  engine::SceneManager::RegisterScene("B", [] { BuildBoardScreen(30, nullptr); });
  engine::SceneManager::BuildSceneNow("B");
  // Keeps the text of the last colour-list message; subscribing in Awake means it listens as soon
  // as AddComponent returns.
  struct Probe : engine::Component {
    std::string text;
    void Awake() override {
      SubscribeBus(this, BusHandlers().OnMessage(MSG_ID::CC_SEND_PIN_COLOR_CODE_LIST, [this](const RXMsg& m) {
        if (auto s = m.data().As<std::string>()) text = *s;
      }));
    }
  };
  auto* probe = engine::GameObject::Create("Probe")->AddComponent<Probe>();
  cm().InGamePlayersList = nicks;
  cm().SetupBoardGameData(std::any(2));
  Run(1.0);
  auto sent = json::Read<ColorData>(probe->text);
  // What was sent must equal what the master uses itself, one colour per player and fully opaque.
  EXPECT_EQ(sent.colorDataListHolder, cm().pinColorCodeList);
  EXPECT_EQ(sent.colorDataListHolder.size(), 2u);
  for (const auto& c : sent.colorDataListHolder) EXPECT_EQ(c.a, 1.0f);
}

// The full nickname decides, as two players may type the same name. The typed name helps when the
// nickname is empty, and 0 means that this device's player is not in the room.
TEST(BoardNumbering, OwnNumberComesFromTheFullNickname) {
  struct Case {
    std::vector<std::string> room;
    std::string nick, typed;
    int number;
  };
  const std::vector<Case> cases = {
      {{"Ann_41ab", "Bob_77cd"}, "Bob_77cd", "Bob", 2},
      {{"Ann_41ab", "Ann_77cd"}, "Ann_77cd", "Ann", 2},   // equal typed names
      {{"Ann_41ab", "Ann_77cd"}, "Ann_41ab", "Ann", 1},
      {{"Ann_41ab", "Ann_B_77cd"}, "Ann_B_77cd", "Ann_B", 2},  // a typed name with "_"
      {{"Ann_41ab", "Bob_77cd"}, "", "Bob", 2},            // no nickname: the typed name
      {{"Ann_41ab", "Bob_77cd"}, "Cy_1", "Cy", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientManager::FindOwnNumber(c.room, c.nick, c.typed), c.number);
}

// Both players typed "Ann", so a match by typed name would give this device pin 1. It joined
// second and must own pin 2.
TEST_F(BoardTest, EqualTypedNamesGetTheirOwnPins) {
  EnterRoom(2, 2, {"Ann_41ab", "Ann_77cd"});
  OwnUser() = User("Ann", "a@b.c", 0);
  engine::SceneManager::RegisterScene("B", [] { BuildBoardScreen(30, nullptr); });
  engine::SceneManager::BuildSceneNow("B");
  cm().InGamePlayersList = nicks;
  cm().SetupBoardGameData(std::any(2));
  Run(2.0);
  EXPECT_EQ(own(), 2);
  EXPECT_EQ(game().Record(1)->pinToMove->GetComponent<PinButtonDetails>()->thisPinPlayerID, 2);
  // 0 marks a pin that is not this device's; the own number is set on the own pin.
  EXPECT_EQ(game().Record(0)->pinToMove->GetComponent<PinButtonDetails>()->thisPinPlayerID, 0);
}

// Sends malformed and out-of-range records to the receiving methods and expects no change of
// state, then one sound record to show that the same path does work.
TEST_F(BoardTest, RecordsFromOtherDevicesAreRangeChecked) {
  StartGame(2, 1);
  // Pin 2 has to stand on a block first, both to show that the bad records leave it there and to
  // give the send-home walk a length.
  SetPosition(2, 5);
  const std::vector<std::string> badMoves = {
      "",
      "{not json",
      "{\"playerID\":0,\"startMoveIndex\":6}",
      "{\"playerID\":3,\"startMoveIndex\":6}",
      "{\"playerID\":1,\"startMoveIndex\":6}",  // claims to move this device's pin
      "{\"playerID\":2,\"startMoveIndex\":0}",
      "{\"playerID\":2,\"startMoveIndex\":31}",
      "{\"playerID\":2,\"startMoveIndex\":-4}",
      "{\"playerID\":\"2\",\"startMoveIndex\":6}",
  };
  // Nine records, yet six range messages are expected: three have a bad player number and three a
  // bad block. The empty text, the broken JSON and the quoted player number must be turned away
  // without that message.
  for (const auto& m : badMoves) cm().ReceivePlayerMovedRequest(m);
  const std::vector<std::string> badKills = {
      "", "{\"killedPinName\":\"\",\"pinKilledIndex\":3}", "{\"killedPinName\":\"X\",\"pinKilledIndex\":3}",
      "{\"killedPinName\":\"Bz\",\"pinKilledIndex\":3}", "{\"killedPinName\":\"B9\",\"pinKilledIndex\":3}",
      "{\"killedPinName\":\"B1\",\"pinKilledIndex\":31}", "{\"killedPinName\":\"B1\",\"pinKilledIndex\":-1}"};
  // Of these seven the empty text is not counted, which leaves six range messages: four for the
  // pin name and two for the block.
  for (const auto& k : badKills) cm().ReceiveKillPlayerData(k);
  FinishPlayerData odd;
  PlayerPosData p;
  // No such player in a room of two; the finish flags must keep their size and stay false.
  p.playerID = 9;
  odd.playerData.push_back(p);
  cm().ReceiveFinishPlayerPositionList(json::Write(odd));
  cm().ReceivePlayerPinsColorList("{\"colorDataListHolder\":7}");
  // A second of frames gives a wrongly accepted move the time to show up in the placements.
  Run(1.0);
  EXPECT_TRUE(Placements(2).empty()) << "no bad record moved the pin";
  EXPECT_EQ(game().Record(1)->pinIndex, 5);
  EXPECT_EQ(win().winVerifierList, (std::vector<bool>{false, false}));
  EXPECT_EQ(CountLog("Player move out of range ignored"), 6);
  EXPECT_EQ(CountLog("Send-home data out of range, ignored"), 6);

  // A sound send-home record walks pin 2 home, 0.05 s a block, to its start point.
  const double t0 = Now();
  cm().ReceiveKillPlayerData("{\"playerIDToKill\":2,\"pinKilledIndex\":5,\"killedPinName\":\"B1\"}");
  // The index drops to 0 at once, while the pin object is still walking back.
  EXPECT_EQ(game().Record(1)->pinIndex, 0);
  Run(0.5);
  auto steps = Placements(2);
  // 5 again, 4, 3, 2, then 1 and the start point in one frame.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].block, 4);
  EXPECT_EQ(steps[2].block, 2);
  EXPECT_EQ(steps[3].block, 0);
  // Five blocks at 0.05 s make 0.25 s; the tolerance of 0.03 s is six frames of 0.005 s.
  EXPECT_NEAR(steps[3].t - t0, 0.25, 0.03);
  auto* start = game().kill->StartPoint(1);
  ASSERT_NE(start, nullptr);
  const auto at = ui::RectTransform::Of(game().Record(1)->pinToMove.get())->position();
  const auto home = ui::RectTransform::Of(start)->position();
  EXPECT_NEAR(at.x, home.x, 0.5f);
  EXPECT_NEAR(at.y, home.y, 0.5f);
}

// Two players leave one after the other. The first must lose the pin while the game goes on; after
// the second this device is alone and must be declared the winner, once.
TEST_F(BoardTest, PresenceCheckRemovesALeaverAndEndsAGameLeftAlone) {
  StartGame(3, 1);
  ASSERT_TRUE(BotOf(2).client->leaveRoom());
  // No frames run in here, so the room list has already shrunk when game time goes on and the
  // presence check gets to look at it.
  ASSERT_TRUE(PumpUntil([&] { return client().playerList().size() == 2; }));
  Run(2.1);
  EXPECT_TRUE(engine::Log::Contains("Couldn't Find Player : Bob_77cd\tID : 2"));
  EXPECT_TRUE(game().Record(1)->didLeftGame);
  // The pin object is gone but the record stays, marked as left, so the numbers of the other
  // players do not shift.
  EXPECT_FALSE(game().Record(1)->pinToMove);
  EXPECT_FALSE(game().isMyGameOver);
  cm().ShowAllPlayersList(true);
  auto* row = cm().allPlayerListGridObj->GetChild(1)->FindChild("BlockImg/GameLeftTxt");
  EXPECT_TRUE(row->activeSelf());
  EXPECT_EQ(row->GetComponent<ui::Text>()->text, "left the game");

  // Another device's player starts answering: the status text names that player, not this device's own.
  const std::pair<std::optional<std::string>, std::string> notices[] = {
      {"Cy_12ef", "Cy is answering"}, {"Bob", "Bob is answering"}, {std::nullopt, "is answering"}};
  for (const auto& [who, shown] : notices) {
    rx::MessageBroker::Default().Publish(
        who ? RXMsg::Create(nullptr, MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS, Payload(*who))
            : RXMsg::Create(nullptr, MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS));
    EXPECT_EQ(manager().turnStatusText->text, shown) << who.value_or("no name");
  }
  // The room call itself names nobody: its sender is the one answering.
  auto* view = cm().GetComponent<realtime::NetworkView>();
  ASSERT_NE(view, nullptr);
  realtime::MessageInfo info;
  info.sender.nickName = "Cy_12ef";
  // The arguments are empty, so the name can come just from the sender in the message info; the
  // result 1 says that one handler took the call.
  EXPECT_EQ(view->core().Invoke("ReceiveOpponentAnsweringQuestionStatus", {}, info), 1u);
  EXPECT_EQ(manager().turnStatusText->text, "Cy is answering");

  ASSERT_TRUE(BotOf(3).client->leaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return client().playerList().size() == 1; }));
  Run(2.1);
  auto over = Bus(MSG_ID::CC_SEND_GAMEOVER_MESSAGE);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(json::Read<WinPlayerData>(over[0].json).winnnerID, 1);
  EXPECT_TRUE(game().isMyGameOver);
  // Further rounds of the check still find this device alone, and the count must stay at one.
  Run(4.0);
  EXPECT_EQ(Bus(MSG_ID::CC_SEND_GAMEOVER_MESSAGE).size(), 1u) << "a finished device reports nothing again";
}

// With the server paused the room can't confirm the leave, so the wait has to run into its limit.
// The checks fix the order: voice is shut down early, and the chat and the scene reload wait until
// the room is given up.
TEST_F(BoardTest, LeavingWaitsForTheRoomAFewSecondsAtMost) {
  StartGame(1, 1);
  auto state = [this] { return std::string(realtime::ToString(client().clientState())); };
  auto* voice = engine::GameObject::Create("VoiceServiceManager")->AddComponent<voicenet::VoiceServiceManager>();
  voice->client();  // a voice client exists, as after a login
  engine::GameObject::Create("VoiceLanNetworkManager")->AddComponent<VoiceLanNetworkManager>();
  ASSERT_NE(voicenet::LanMatchManagerBase::Instance(), nullptr);
  server->Pause();  // the service stalls: the room never lets go
  engine::GameObject::Create("ChatManager")->AddComponent<ChatManager>();
  bool reloaded = false;
  // Registers the running scene's name again with a builder that sets a flag, so a reload is
  // noticed without building a board.
  engine::SceneManager::RegisterScene("BoardFixture", [&] { reloaded = true; });
  game().LeaveCurrentRoomGame();
  // The second call stands for a repeated press: it publishes another leaving message, but the
  // room must be left once.
  game().LeaveCurrentRoomGame();
  auto left = Bus(MSG_ID::CC_SEND_MESSAGE_FOR_LEAVINGGAME);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].json, "{\"plID\":1,\"plName\":\"Ann\",\"plEmail\":\"a@b.c\"}");
  Run(1.1);
  EXPECT_FALSE(voice->hasClient()) << "the voice client is shut down";
  EXPECT_EQ(voicenet::LanMatchManagerBase::Instance(), nullptr);
  EXPECT_EQ(state(), "Leaving");
  // 1.1 s and 3 s make 4.1 s, still inside the 5 s limit; the next 2.5 s lead to 6.6 s, past it.
  Run(3.0);
  EXPECT_FALSE(reloaded) << "still waiting for the room";
  EXPECT_FALSE(engine::Log::Contains("Chat is not connected, nothing to disconnect"));
  Run(2.5);
  EXPECT_TRUE(engine::Log::Contains("Room still not left after 5 s, going on"));
  EXPECT_TRUE(engine::Log::Contains("Chat is not connected, nothing to disconnect")) << "the chat is ended after the leave";
  EXPECT_TRUE(reloaded) << "the main scene is loaded again";
  EXPECT_EQ(CountLog("Trying to leave the room"), 1) << "leaving runs once per scene life";
}

}  // namespace
}  // namespace boardtest

namespace boardtest {
namespace {

using namespace zorvik;

// The turn lasts 3 s as set in _countdownTime, although remainingTime was 1 at the start. The ring
// therefore stands at 0.5 after 1.5 s, and running out hands the turn on and sets remainingTime to
// 30.
TEST_F(BoardTest, TurnTimerDrainsAndTakesTheTurnOnce) {
  StartGame(1, 1);
  auto* timer = PlayerTurnTimer::Instance.get();
  ASSERT_NE(timer, nullptr);
  ui::Image* ring = timer->playerTimerImgList.at(0).get();
  timer->_countdownTime = 3;
  timer->remainingTime = 1;
  const double t0 = Now();
  timer->StartPlayerTurnTimer();
  EXPECT_TRUE(ring->enabled());
  Run(1.5);
  EXPECT_NEAR(ring->fillAmount, 0.5f, 0.02f);
  // Half the turn has already passed, so the 3 s allowed here are more than enough, and the time
  // measured from t0 checks the full length.
  ASSERT_TRUE(engine::RunUntil([&] { return CountLog("From Player -> TimeUpNextTurn()") > 0; }, 3.0, kDt));
  EXPECT_NEAR(Now() - t0, 3.0, 0.03);
  EXPECT_FALSE(ring->enabled());
  EXPECT_EQ(timer->remainingTime, 30.0f);
  Run(0.6);
  EXPECT_TRUE(game().canBounceDice);

  // Started with no time left, it ends in the same frame.
  timer->remainingTime = 0;
  timer->StartPlayerTurnTimer();
  // The log count adds up over the test: one from the first run and one from this start. No frame
  // runs in between, which shows that the end comes inside the call.
  EXPECT_EQ(CountLog("From Player -> TimeUpNextTurn()"), 2);
  EXPECT_EQ(timer->remainingTime, 30.0f);
}

// The automatic tap arrives while the question is still unanswered. It must be noticed, as the log
// shows, but the pin has to stay on block 5.
TEST_F(BoardTest, ComputerPlayerTapsOnlyAnEarnedMove) {
  StartGame(1, 1);
  SetPosition(1, 5);
  auto* pc = engine::GameObject::Create("Computer")->AddComponent<Vspc>();
  pc->game = &game();
  pc->player = &player();
  // The same scripted draw as in Roll: 2 for an upper bound of 6 means face 3.
  game().randomRange = [](int lo, int hi) { return hi == 6 ? 2 : lo; };
  pc->pc(3);
  EXPECT_TRUE(player().pcTurn);
  EXPECT_EQ(player().pinColorSelected, 'b');
  Run(2.0);  // its tap comes 1.5 s after the roll, while the question is up
  EXPECT_TRUE(engine::Log::Contains("Pin Selected, Now checking if can be moved or not !!!"));
  EXPECT_EQ(game().Record(0)->pinIndex, 5) << "no move without a correct answer";
  EXPECT_EQ(Bus(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).size(), 1u);
}

TEST(BoardMenu, ButtonsByName) {
  engine::Log::SetEcho(false);
  engine::Reset();
  auto* menu = engine::GameObject::Create("Menu")->AddComponent<Main>();
  // The expected count stays within 2 and 4: a further "+" at 4 or "-" at 2 changes nothing, and
  // neither does an unknown name.
  const std::vector<std::pair<std::string, int>> presses = {{"+", 3}, {"+", 4}, {"+", 4}, {"-", 3},
                                                            {"-", 2}, {"-", 2}, {"Nothing", 2}};
  for (const auto& [name, count] : presses) {
    menu->ButtonNamed(name);
    EXPECT_EQ(menu->i, count) << name;
    EXPECT_EQ(menu->lp[1], std::to_string(count));
  }
  menu->ButtonNamed("VS Pc");
  EXPECT_EQ(menu->lp[0], "VSPc");
  menu->ButtonNamed("VS Per");
  EXPECT_EQ(menu->lp[0], "VSPer");
  menu->Button();  // no selected object: nothing
  engine::Reset();
}

}  // namespace
}  // namespace boardtest

namespace boardtest {
namespace {

// The loader object outlives the scene change, so its component keeps running after the load.
// Without a guard it could load the main scene again on later steps, which the build count would
// show.
TEST(BoardStartUp, ReloadMainSceneLoadsTheMainSceneOnce) {
  engine::Log::SetEcho(false);
  engine::Reset();
  int builds = 0;
  engine::SceneManager::RegisterScene("Torvane_MainGame", [&] { ++builds; });
  engine::SceneManager::RegisterScene("StartUp", [] {
    auto* keep = engine::GameObject::Create("Loader");
    keep->DontDestroyOnLoad();
    keep->AddComponent<zorvik::ReloadMainScene>();
  });
  engine::SceneManager::BuildSceneNow("StartUp");
  // Twenty frames of 0.01 s leave room for repeated loads to appear, not just the first.
  engine::RunFor(0.2, 0.01);
  EXPECT_EQ(builds, 1) << "loaded on the first fixed step and never again";
  engine::Reset();
}

}  // namespace
}  // namespace boardtest
