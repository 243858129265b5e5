#pragma once
// The driver's script: one action a line, "verb arg arg ...". An argument with spaces is written in double
// quotes ("Ann Lee"); inside quotes \" and \\ stand for themselves. "#" starts a comment outside quotes;
// blank lines are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct ScriptLine {
  int number = 0;  // 1-based line in the script text
  std::string verb;
  std::vector<std::string> args;
};

// The lines of `text`; nullopt and `error` ("line N: ...") on an unclosed quote.
std::optional<std::vector<ScriptLine>> ParseScript(std::string_view text, std::string& error);

// One argument written so that ParseScript reads it back unchanged (quoted when it needs to be); throws
// std::invalid_argument for a text with a line break, which no script line can hold.
std::string QuoteArg(std::string_view arg);

}  // namespace e2e
