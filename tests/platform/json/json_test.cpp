/*
 * Checks the json layer that maps structs to JSON objects through their field lists. Outer, Inner
 * and Renamed are sample records: tests write them to text, read text back into them and compare
 * values or error messages. Covered are field order, defaults, type and range errors with their
 * paths, deep nesting, and floats that must come back bit for bit. The tests share no changing
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

#include "json/Json.h"

namespace {

// Travels as its number, so SnakeHead is written as 1 and the text "Ladder" is refused.
enum class Kind : int { Ladder = 0, SnakeHead = 1 };

struct Inner {
  int a = 7;
  std::optional<std::string> s;
  ZORVIK_JSON_FIELDS(Inner, a, s)
};

// Several defaults are unlike an empty value (true, 0.5, "kept", {1, 2}), so a default that was
// kept can be told from a field that was cleared.
struct Outer {
  bool flag = true;
  Kind kind = Kind::SnakeHead;
  float f = 0.5f;
  double d = 0;
  long long big = 0;
  std::string name = "default";
  std::optional<std::string> note = std::string("kept");
  Inner inner;
  std::vector<Inner> items;
  std::vector<int> numbers{1, 2};
  ZORVIK_JSON_FIELDS(Outer, flag, kind, f, d, big, name, note, inner, items, numbers)
};

// A record whose keys are not its member names.
struct Renamed {
  int value = 0;
  // Written by hand in place of the macro, to pair the key "id" with the member value.
  static auto JsonFields() { return std::make_tuple(json::field("id", &Renamed::value)); }
};

TEST(Json, WritesEveryFieldInOrderWithNulls) {
  Outer o;
  // An empty optional is written as null, not left out.
  o.note.reset();
  o.items.push_back(Inner{3, "x"});
  // A floating-point zero is written as 0.0 and an integer zero as 0, so the text keeps the two
  // apart.
  EXPECT_EQ(json::Write(o),
            R"({"flag":true,"kind":1,"f":0.5,"d":0.0,"big":0,"name":"default","note":null,)"
            R"("inner":{"a":7,"s":null},"items":[{"a":3,"s":"x"}],"numbers":[1,2]})");
  EXPECT_EQ(json::Write(Inner{1, std::nullopt}, json::Layout::Indented), "{\n  \"a\": 1,\n  \"s\": null\n}");
  EXPECT_EQ(json::Write(Renamed{5}), R"({"id":5})");
  // Here "value" is an unknown key although a member has that name, so the later 1 is ignored and
  // 9 stays.
  EXPECT_EQ(json::Read<Renamed>(R"({"id":9,"value":1})").value, 9);
}

TEST(Json, WritesUtf8UnescapedAndSurvivesBrokenUtf8) {
  Inner i{0, std::string("Zoë \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85")};
  EXPECT_EQ(json::Write(i), "{\"a\":0,\"s\":\"Zoë \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\"}");
  // The byte FF cannot occur in UTF-8. It is written as the replacement character, EF BF BD, and
  // the text around it survives.
  i.s = std::string("bad \xFF end");
  EXPECT_EQ(json::Write(i), "{\"a\":0,\"s\":\"bad \xEF\xBF\xBD end\"}");
}

TEST(Json, ReadingKeepsDefaultsIgnoresUnknownAndTakesNullListAsEmpty) {
  // A missing key keeps the default, null clears an optional, and null empties a list. The value
  // of big does not fit in 32 bits.
  auto o = json::Read<Outer>(
      R"({"numbers":null,"extra":{"deep":[1]},"items":[{"s":"only s"}],"note":null,"kind":0,"big":-9000000000})");
  EXPECT_TRUE(o.flag);
  EXPECT_EQ(o.kind, Kind::Ladder);
  EXPECT_EQ(o.f, 0.5f);
  EXPECT_EQ(o.name, "default");
  EXPECT_FALSE(o.note.has_value());
  EXPECT_EQ(o.big, -9000000000LL);
  EXPECT_EQ(o.inner.a, 7);
  ASSERT_EQ(o.items.size(), 1u);
  EXPECT_EQ(o.items[0].a, 7);  // element defaults hold inside lists too
  EXPECT_EQ(o.items[0].s, "only s");
  EXPECT_TRUE(o.numbers.empty());

  auto missing = json::Read<Outer>("{}");
  EXPECT_EQ(missing.numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(missing.note, "kept");
}

TEST(Json, WrongTypedInputIsAParseFailureNamingThePath) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Paths join names with dots and count list items from 0, as in "items[1].s". The integer cases
  // lie one step outside the 32-bit range on either side, and 1e39 fits a double but not a float.
  const Case cases[] = {
      {R"({"inner":{"a":"7"}})", "inner.a: expected an integer, got a text"},
      {R"({"inner":{"a":7.5}})", "inner.a: expected an integer, got the number 7.5"},
      {R"({"inner":{"a":null}})", "inner.a: expected an integer, got null"},
      {R"({"inner":{"a":2147483648}})", "inner.a: the integer 2147483648 is out of range"},
      {R"({"inner":{"a":-2147483649}})", "inner.a: the integer -2147483649 is out of range"},
      {R"({"flag":1})", "flag: expected true or false, got the integer 1"},
      {R"({"name":null})", "name: expected a text, got null"},
      {R"({"note":5})", "note: expected a text, got the integer 5"},
      {R"({"f":"0.5"})", "f: expected a number, got a text"},
      {R"({"f":1e39})", "f: the number 1e+39 is out of range"},
      {R"({"items":{}})", "items: expected a list, got an object"},
      {R"({"items":[{"a":1},null]})", "items[1]: expected an object, got null"},
      {R"({"items":[{"a":1},{"s":[]}]})", "items[1].s: expected a text, got a list"},
      {R"({"inner":[]})", "inner: expected an object, got a list"},
      {R"([1,2])", "(top level): expected an object, got a list"},
      {R"({"kind":"Ladder"})", "kind: expected an integer, got a text"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(json::TryRead<Outer>(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Broken syntax raises the same ParseError as a wrong type, so a caller needs one handler for
  // both.
  for (const char* malformed : {"", "{", R"({"a":1,})", "{\"a\":tru}", "nul"}) {
    EXPECT_THROW(json::Read<Outer>(malformed), json::ParseError) << malformed;
  }
}

TEST(Json, HostileNestingIsRefusedNotACrash) {
  // The 200000 levels sit under an unknown key. A recursive parser could exhaust the stack on a
  // value it is about to ignore, so depth must be limited there too.
  const std::string deep = R"({"extra":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_THROW(json::Read<Outer>(deep), json::ParseError);
  // Brackets inside texts are not nesting.
  const std::string quoted = R"({"name":")" + std::string(200000, '[') + R"(\"{"})";
  // The escaped quote does not end the text, so a depth check has to follow escapes as well as
  // quotes.
  EXPECT_EQ(json::Read<Outer>(quoted).name, std::string(200000, '[') + "\"{");
}

TEST(Json, ReadIntoLeavesTheTargetUntouchedOnFailure) {
  Outer o;
  o.name = "mine";
  // One good field stands beside one bad field, and neither may reach o: the target changes once
  // the whole read has succeeded.
  EXPECT_THROW(json::ReadInto(json::Parse(R"({"name":"theirs","flag":"no"})"), o), json::ParseError);
  EXPECT_EQ(o.name, "mine");
  json::ReadInto(json::Parse(R"({"name":"theirs"})"), o);
  EXPECT_EQ(o.name, "theirs");
  EXPECT_TRUE(o.flag);
}

TEST(Json, FloatsPrintShortestAndKeepEveryBit) {
  struct Case {
    float value;
    const char* text;
  };
  // The text is the shortest that gives the same float back. One third prints as 0.33333334, where
  // the same value held as a double would need 0.3333333432674408.
  const Case printed[] = {
      {2631.579f, "2631.579"}, {0.1f, "0.1"},   {1.0f, "1.0"},          {-0.0f, "-0.0"},
      {1.0f / 3, "0.33333334"}, {16777216.0f, "16777216.0"}, {1e-45f, "1e-45"},
      // the library's own writer gives these 17 digits
      {0.10082232f, "0.10082232"}, {1.0022451f, "1.0022451"}, {3.6893673e19f, "3.6893673e+19"},
  };
  for (const auto& c : printed) EXPECT_EQ(json::Dump(json::FloatValue(c.value)), c.text) << c.text;

  const float tricky[] = {
      0.0f, -0.0f, 0.1f, 0.2f, 0.3f, 1.0f / 3, 2.0f / 3, 0.999999940f, 1.00000012f,
      std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(), FLT_MIN, FLT_MAX,
      -FLT_MAX, FLT_EPSILON, 16777217.0f, 3.4028235e38f,
      std::bit_cast<float>(0x15ae43fdu),  // its shortest text reads back as another float through a double
      std::bit_cast<float>(0x95ae43fdu), std::bit_cast<float>(0x007fffffu), std::bit_cast<float>(0x3f7fffffu),
  };
  for (float f : tricky) {
    Outer o;
    o.f = f;
    auto back = json::Read<Outer>(json::Write(o));
    // Compares bits because == treats 0.0 and -0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.f), std::bit_cast<std::uint32_t>(f)) << json::Write(o);
  }
  // FLT_MAX written by another writer as its exact or shortest text still reads as FLT_MAX.
  EXPECT_EQ(json::Read<Outer>(R"({"f":340282346638528859811704183484516925440})").f, FLT_MAX);
  // As a double this text lies slightly above FLT_MAX, yet it rounds to it as a float. The range
  // check has to allow for that while still refusing 1e39.
  EXPECT_EQ(json::Read<Outer>(R"({"f":-3.4028235e38})").f, -FLT_MAX);
}

}  // namespace
