// The driver's script lines: words, quoted texts, comments and the quote that is never closed.
#include <gtest/gtest.h>

#include <stdexcept>

#include "e2e/Script.h"

namespace {

TEST(DriverScript, LinesSplitIntoVerbAndArguments) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> lines;  // verb first
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"tap A/B\n", {{"tap", "A/B"}}, {1}},
      {"  type  Form/Name   \"Ann Lee\"  ", {{"type", "Form/Name", "Ann Lee"}}, {1}},
      {"# a comment\n\nstep 1.5 # trailing words\r\n", {{"step", "1.5"}}, {3}},
      {"wait-text * \"say \\\"hi\\\" \\\\ now\"", {{"wait-text", "*", "say \"hi\" \\ now"}}, {1}},
      {"type F \"\"\nkey Tab", {{"type", "F", ""}, {"key", "Tab"}}, {1, 2}},
      {"type F \"a # b\"", {{"type", "F", "a # b"}}, {1}},
      {"read a\\b", {{"read", "a\\b"}}, {1}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    std::string error;
    // An empty script must still give a result, one with no lines, since a false result means an
    // error.
    const auto lines = e2e::ParseScript(c.text, error);
    ASSERT_TRUE(lines) << c.text << ": " << error;
    ASSERT_EQ(lines->size(), c.lines.size()) << c.text;
    for (std::size_t i = 0; i < lines->size(); ++i) {
      std::vector<std::string> words = {(*lines)[i].verb};
      words.insert(words.end(), (*lines)[i].args.begin(), (*lines)[i].args.end());
      EXPECT_EQ(words, c.lines[i]) << c.text;
      EXPECT_EQ((*lines)[i].number, c.numbers[i]) << c.text;
    }
  }
}

TEST(DriverScript, AnUnclosedQuoteNamesItsLine) {
  std::string error;
  // One bad line rejects the whole script, although its first line is sound.
  EXPECT_FALSE(e2e::ParseScript("tap A\ntype F \"Ann\n", error));
  EXPECT_EQ(error, "line 2: unclosed quote");
}

TEST(DriverScript, QuotedArgumentsReadBackUnchanged) {
  for (const std::string arg : {"plain", "two words", "", "\"quoted\"", "back\\slash \"mix\"", "#hash", "tab\there"}) {
    std::string error;
    const auto lines = e2e::ParseScript("type F " + e2e::QuoteArg(arg), error);
    ASSERT_TRUE(lines && lines->size() == 1) << arg << ": " << error;
    // The count of two proves that an empty argument isn't dropped, that spaces inside it don't
    // split it and that #hash isn't taken for a comment.
    ASSERT_EQ((*lines)[0].args.size(), 2u) << arg;
    EXPECT_EQ((*lines)[0].args[1], arg);
  }
  EXPECT_THROW(e2e::QuoteArg("two\nlines"), std::invalid_argument);
}

}  // namespace
