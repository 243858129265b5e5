/*
 * Pins the JSON form of the user, registration and board payload records in both directions.
 * Writing is compared with exact text, so key names, key order, null handling and number format
 * are all fixed here. Reading is tolerant of key order, unknown keys and missing keys, but strict
 * about value types: Read throws ParseError where TryRead returns nothing and fills an error text.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <limits>

#include "core/BoardPayloads.h"
#include "core/BoardRecords.h"
#include "core/User.h"
#include "core/UserRegistrationData.h"
#include "json/Json.h"

namespace zorvik {
namespace {

// Renaming, adding or moving a field of User changes this text. Unset strings are written as null
// instead of being left out, empty lists as [], and the float scores as 0.0 where the integers
// show 0.
TEST(UserRecord, DefaultConstructorWritesNullPlayTimeAndNoRounds) {
  EXPECT_EQ(json::Write(User(), json::Layout::Indented),
            "{\n"
            "  \"username\": null,\n"
            "  \"userInternalName\": null,\n"
            "  \"userEmail\": null,\n"
            "  \"userAge\": 0,\n"
            "  \"division\": null,\n"
            "  \"quizScore\": 0,\n"
            "  \"totalScore\": 0,\n"
            "  \"scores\": 0.0,\n"
            "  \"playTime\": null,\n"
            "  \"totalRounds\": 0,\n"
            "  \"totalWrongAnswers\": 0,\n"
            "  \"totalCorrectAnswers\": 0,\n"
            "  \"totalAttemptedQuestions\": 0,\n"
            "  \"characterCategoryStats\": [],\n"
            "  \"answersResponseStats\": []\n"
            "}");
}

// Differs from the default constructor in more than the three arguments: playTime is an empty text
// instead of null, and totalRounds starts at 1. The internal name stays null.
TEST(UserRecord, RegistrationConstructorWritesEmptyPlayTimeAndOneRound) {
  User u("Lina", "lina@example.org", 31);
  // Floats are written with the shortest digits that give the same float back. The stored value is
  // really 2631.5791015625, which a detour through double would print in full.
  u.scores = 2631.579f;
  u.characterCategoryStats.push_back(CategoryStats{"Space", 1, 0});
  // The arguments are questIndex, categoryID, questionID, questionCategory, name and correctness.
  // The first four are all numbers, so a swap compiles and only the text below reveals it.
  u.answersResponseStats.emplace_back(12, 4, 901, 4, "Space", true);
  EXPECT_EQ(json::Write(u, json::Layout::Indented),
            "{\n"
            "  \"username\": \"Lina\",\n"
            "  \"userInternalName\": null,\n"
            "  \"userEmail\": \"lina@example.org\",\n"
            "  \"userAge\": 31,\n"
            "  \"division\": null,\n"
            "  \"quizScore\": 0,\n"
            "  \"totalScore\": 0,\n"
            "  \"scores\": 2631.579,\n"
            "  \"playTime\": \"\",\n"
            "  \"totalRounds\": 1,\n"
            "  \"totalWrongAnswers\": 0,\n"
            "  \"totalCorrectAnswers\": 0,\n"
            "  \"totalAttemptedQuestions\": 0,\n"
            "  \"characterCategoryStats\": [\n"
            "    {\n"
            "      \"categoryName\": \"Space\",\n"
            "      \"categoryCorrectAnsCount\": 1,\n"
            "      \"categoryWrongAnsCount\": 0\n"
            "    }\n"
            "  ],\n"
            "  \"answersResponseStats\": [\n"
            "    {\n"
            "      \"questIndex\": 12,\n"
            "      \"categoryID\": 4,\n"
            "      \"questionID\": 901,\n"
            "      \"questionCategory\": 4,\n"
            "      \"categoryName\": \"Space\",\n"
            "      \"isCorrect\": true\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(UserRecord, ReadsReorderedKeysIgnoresUnknownAndKeepsListsEmpty) {
  // No answersResponseStats at all, an explicit null category list, keys out of order, one key nobody knows.
  auto u = json::Read<User>(
      R"({"scores":12.5,"characterCategoryStats":null,"avatar":{"id":3},"username":"Omar_u77",)"
      R"("userAge":9,"playTime":"03:07","totalCorrectAnswers":2})");
  EXPECT_EQ(u.username, "Omar_u77");
  EXPECT_EQ(u.userAge, 9);
  // 12.5 has an exact binary form, so plain equality is enough here.
  EXPECT_EQ(u.scores, 12.5f);
  EXPECT_EQ(u.playTime, "03:07");
  EXPECT_EQ(u.totalCorrectAnswers, 2);
  EXPECT_FALSE(u.userEmail.has_value());
  EXPECT_EQ(u.totalRounds, 0);  // missing keys keep the default constructor's values
  // Null in the text and a missing key lead to the same empty list, so callers can loop without
  // checking.
  EXPECT_TRUE(u.characterCategoryStats.empty());
  EXPECT_TRUE(u.answersResponseStats.empty());

  // A full record reads back to the same text.
  User full("Lina", "lina@example.org", 31);
  // A negative index and a missing category name must both survive the round trip.
  full.answersResponseStats.emplace_back(-1, 2, 3, 2, std::nullopt, false);
  const std::string text = json::Write(full, json::Layout::Indented);
  // Compares the records and not their texts, so a field that the writer left out would be noticed
  // if it differs from its default.
  EXPECT_TRUE(json::Read<User>(text) == full);
}

// Nothing is converted: "31" is not a number, and one bad value inside a list element fails the
// whole record. Null is refused for the integer totalRounds, although lists and optional strings
// accept it.
TEST(UserRecord, WrongTypedInputIsAParseFailure) {
  for (const char* text : {
           R"({"userAge":"31"})",
           R"({"scores":"12.5"})",
           R"({"answersResponseStats":[{"isCorrect":"yes"}]})",
           R"({"characterCategoryStats":{"categoryName":"Space"}})",
           R"({"username":7})",
           R"({"totalRounds":null})",
           R"("just a text")",
       }) {
    // Fresh for each text, so a message from the previous one cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(json::TryRead<User>(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(UserRegistrationRecord, LiveLobbyFormCarriesNullAge) {
  UserRegistrationData form;
  form.userName = "Lina";
  form.userEmail = "lina@example.org";
  form.userDivision = "B";
  EXPECT_EQ(json::Write(form), R"({"userName":"Lina","userEmail":"lina@example.org","userAge":null,"userDivision":"B"})");
  // The age is text in this record, unlike the integer userAge of User, so "12" in quotes is the
  // valid form here.
  auto back = json::Read<UserRegistrationData>(R"({"userDivision":"B","userAge":"12","userName":"Lina"})");
  EXPECT_EQ(back.userAge, "12");
  EXPECT_FALSE(back.userEmail.has_value());
  // Has the same four keys in the same order, so the JSON alone does not tell the two registration
  // records apart.
  UserRegistrationData_Old old;
  old.userAge = "12";
  EXPECT_EQ(json::Write(old), R"({"userName":null,"userEmail":null,"userAge":"12","userDivision":null})");
}

// Every payload record: exact compact text, and the text reads back to a record that writes it again.
TEST(PayloadRecords, GoldenCompactTexts) {
  // write builds a record and serialises it; rewrite reads a text and serialises the result. Both
  // must end at the same literal.
  struct Case {
    const char* name;
    std::function<std::string()> write;
    std::function<std::string(const std::string&)> rewrite;
    const char* text;
  };
  // The pointer parameter only carries the type T into the lambda. Callers pass null and it is
  // never dereferenced.
  auto rewrite = []<class T>(T*) {
    return [](const std::string& text) { return json::Write(json::Read<T>(text)); };
  };

  FinishPlayerData finish;
  finish.playerData.push_back(PlayerPosData{2, 1, "Zoë", 1800.5f});
  // Covers a missing name, written as null, and 0.1f, which has no exact binary form but must
  // still be written as 0.1.
  finish.playerData.push_back(PlayerPosData{1, 2, std::nullopt, 0.1f});
  finish.IsGameSessionEnded = true;
  ColorData colors;
  colors.colorDataListHolder = {{0.5f, 1.0f, 0.25f, 1.0f}, {0.10082232f, 0.0f, 0.999999940f, 1.0f}};
  Players players;
  players.name = "Omar";
  players.statisticAnswList.emplace_back(1, 2, 3, 2, "History", false);

  // Some lambdas capture finish, colors and players by reference, so those must stay alive and
  // unchanged until the loop below has run.
  const Case cases[] = {
      {"PlayerMove", [] { return json::Write(PlayerMove{3, 2, 17, 11, true}); }, rewrite((PlayerMove*)nullptr),
       R"({"playerID":3,"pinID":2,"startMoveIndex":17,"endMoveIndex":11,"isJump":true})"},
      {"WinPlayerData", [] { return json::Write(WinPlayerData{4, "سلام", false, 2631.579f}); },
       rewrite((WinPlayerData*)nullptr), R"({"winnnerID":4,"winnerName":"سلام","isGameLeft":false,"scores":2631.579})"},
      {"FinishPlayerData", [&] { return json::Write(finish); }, rewrite((FinishPlayerData*)nullptr),
       R"({"playerData":[{"playerID":2,"playerPos":1,"playerName":"Zoë","playerScores":1800.5},)"
       R"({"playerID":1,"playerPos":2,"playerName":null,"playerScores":0.1}],"IsGameSessionEnded":true})"},
      {"KillPinData", [] { return json::Write(KillPinData{2, 14, "B2", 13, std::nullopt}); },
       rewrite((KillPinData*)nullptr),
       R"({"playerIDToKill":2,"pinKilledIndex":14,"killedPinName":"B2","killedPinWayPointIndex":13,)"
       R"("killedPinInitPosHolderName":null})"},
      {"ColorData", [&] { return json::Write(colors); }, rewrite((ColorData*)nullptr),
       R"({"colorDataListHolder":[{"r":0.5,"g":1.0,"b":0.25,"a":1.0},{"r":0.10082232,"g":0.0,"b":0.99999994,"a":1.0}]})"},
      {"PlayerLeftData", [] { return json::Write(PlayerLeftData{3, "Omar", "omar@example.org"}); },
       rewrite((PlayerLeftData*)nullptr), R"({"plID":3,"plName":"Omar","plEmail":"omar@example.org"})"},
      {"ActivePlayerData", [] { return json::Write(ActivePlayerData{2, "Omar_u77"}); },
       rewrite((ActivePlayerData*)nullptr), R"({"activePlID":2,"activePlName":"Omar_u77"})"},
      {"PlayerPinsData", [] { return json::Write(PlayerPinsData{1, 0}); }, rewrite((PlayerPinsData*)nullptr),
       R"({"playerID":1,"pinsID":0})"},
      {"Players", [&] { return json::Write(players); }, rewrite((Players*)nullptr),
       R"({"name":"Omar","score":0,"knowledgeScore":0,"email":null,"age":null,"statisticAnswList":)"
       R"([{"questIndex":1,"categoryID":2,"questionID":3,"questionCategory":2,"categoryName":"History","isCorrect":false}]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.write(), c.text) << c.name;
    // Starts from the literal and not from the output of write, so a fault in the reader shows up
    // separately from one in the writer.
    EXPECT_EQ(c.rewrite(c.text), c.text) << c.name;
  }
}

TEST(PayloadRecords, ReadingReorderedUnknownAndMissingKeys) {
  auto move = json::Read<PlayerMove>(R"({"isJump":true,"startMoveIndex":5,"speed":2.5,"playerID":2})");
  EXPECT_EQ(move.playerID, 2);
  EXPECT_EQ(move.startMoveIndex, 5);
  EXPECT_TRUE(move.isJump);
  EXPECT_EQ(move.pinID, 0);

  // The finisher's key has three n; a text spelled the usual way carries no finisher number.
  auto win = json::Read<WinPlayerData>(R"({"scores":10,"winnerID":3,"winnerName":"Lina"})");
  EXPECT_EQ(win.winnnerID, 0);
  EXPECT_EQ(win.winnerName, "Lina");
  // A whole number is accepted for a float field; the reverse, a fraction for an integer field, is
  // refused.
  EXPECT_EQ(win.scores, 10.0f);

  // As with User, an absent list and a null list both read as empty, and the flag beside them is
  // still taken over.
  for (const char* text : {R"({"IsGameSessionEnded":true})", R"({"IsGameSessionEnded":true,"playerData":null})"}) {
    auto finish = json::Read<FinishPlayerData>(text);
    EXPECT_TRUE(finish.playerData.empty()) << text;
    EXPECT_TRUE(finish.IsGameSessionEnded) << text;
  }
  // Tolerance also holds inside list elements: the unknown key x is skipped together with its
  // array value.
  auto finish = json::Read<FinishPlayerData>(R"({"playerData":[{"playerPos":3,"x":[]}]})");
  ASSERT_EQ(finish.playerData.size(), 1u);
  EXPECT_EQ(finish.playerData[0].playerPos, 3);
  EXPECT_FALSE(finish.playerData[0].playerName.has_value());

  auto colors = json::Read<ColorData>(R"({"colorDataListHolder":[{"a":0.5,"r":0.25}]})");
  ASSERT_EQ(colors.colorDataListHolder.size(), 1u);
  // Missing colour channels default to 1, not 0: only r and a are given, so g and b come out as 1.
  EXPECT_EQ(colors.colorDataListHolder[0], (text::Color{0.25f, 1, 1, 0.5f}));
}

TEST(PayloadRecords, WrongTypedInputIsAParseFailure) {
  EXPECT_THROW(json::Read<PlayerMove>(R"({"isJump":1})"), json::ParseError);
  EXPECT_THROW(json::Read<WinPlayerData>(R"({"winnnerID":"4"})"), json::ParseError);
  // The error sits two levels down, yet the whole read fails; no partly filled list is returned.
  EXPECT_THROW(json::Read<FinishPlayerData>(R"({"playerData":[{"playerScores":"high"}]})"), json::ParseError);
  EXPECT_THROW(json::Read<KillPinData>(R"({"killedPinName":["B2"]})"), json::ParseError);
  // A colour has to be an object with named channels; an array of four numbers is not understood.
  EXPECT_THROW(json::Read<ColorData>(R"({"colorDataListHolder":[[0.5,0.5,0.5,1]]})"), json::ParseError);
  // Leaving r out would give 1, but an explicit null is an error.
  EXPECT_THROW(json::Read<ColorData>(R"({"colorDataListHolder":[{"r":null}]})"), json::ParseError);
  // A fraction is refused for an integer field instead of being cut to 4.
  EXPECT_THROW(json::Read<PlayerLeftData>(R"({"plID":4.5})"), json::ParseError);
}

TEST(PayloadRecords, ColorDataKeepsEveryFloatBit) {
  // Finite values only, since JSON has no form for NaN or infinity. The list covers both zeros,
  // the smallest and largest magnitudes, and neighbours of 1.
  const float tricky[] = {
      0.0f, -0.0f, 1.0f, 0.5f, 0.1f, 0.2f, 1.0f / 3, 2.0f / 3, 0.999999940f, 1.00000012f, 0.10082232f,
      std::numeric_limits<float>::denorm_min(), FLT_MIN, FLT_MAX, -FLT_MAX, FLT_EPSILON,
      std::bit_cast<float>(0x15ae43fdu),  // shortest text, read through a double, lands on the next float
      std::bit_cast<float>(0x007fffffu), std::bit_cast<float>(0x3f7fffffu), std::bit_cast<float>(0x00000001u),
  };
  ColorData out;
  // Each colour takes four consecutive values, wrapping at the end, so each value passes through
  // r, g, b and a once. The last colour, for example, combines the last value with the first
  // three.
  for (std::size_t i = 0; i < std::size(tricky); ++i)
    out.colorDataListHolder.push_back({tricky[i], tricky[(i + 1) % std::size(tricky)],
                                       tricky[(i + 2) % std::size(tricky)], tricky[(i + 3) % std::size(tricky)]});
  const std::string text = json::Write(out);
  // Holds only if the digits are rounded once, straight to float. Going through a double rounds
  // twice and can miss by one bit.
  const auto in = json::Read<ColorData>(text);
  ASSERT_EQ(in.colorDataListHolder.size(), out.colorDataListHolder.size());
  // Compares bit patterns because == treats 0.0 and -0.0 as equal and would hide a lost sign.
  auto bits = [](const text::Color& c) {
    return std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(c.r), std::bit_cast<std::uint32_t>(c.g),
                                        std::bit_cast<std::uint32_t>(c.b), std::bit_cast<std::uint32_t>(c.a)};
  };
  for (std::size_t i = 0; i < in.colorDataListHolder.size(); ++i)
    EXPECT_EQ(bits(in.colorDataListHolder[i]), bits(out.colorDataListHolder[i])) << "colour " << i << " of " << text;
  // Writing what was read must give the same text again, so passing a colour list on repeatedly
  // does not change it.
  EXPECT_EQ(json::Write(in), text);
}

}  // namespace
}  // namespace zorvik
