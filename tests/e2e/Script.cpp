/*
 * Turns script text into numbered lines of a verb and its arguments, and writes single arguments
 * back into that form. ParseScript cuts the text at line breaks and hands each line to SplitWords,
 * whose first word becomes the verb. QuoteArg is the inverse for one argument, so its escaping
 * must change together with SplitWords.
 */
#include "e2e/Script.h"

#include <stdexcept>

namespace e2e {

namespace {

// A carriage return counts as a space, so a script with CRLF line ends parses the same.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of one line; false when a quote is left open.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') return true;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // Before any other character a backslash is plain text: "a\b" stays a\b.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
          continue;
        }
        word += c;
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && !IsSpace(line[i])) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return true;
}

}  // namespace

std::optional<std::vector<ScriptLine>> ParseScript(std::string_view text, std::string& error) {
  std::vector<ScriptLine> out;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    // Blank and comment lines count too, so an error names the line's place in the text.
    ++number;
    std::vector<std::string> words;
    if (!SplitWords(line, words)) {
      error = "line " + std::to_string(number) + ": unclosed quote";
      return std::nullopt;
    }
    if (!words.empty()) {
      ScriptLine l;
      l.number = number;
      l.verb = std::move(words[0]);
      l.args.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
      out.push_back(std::move(l));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::string QuoteArg(std::string_view arg) {
  if (arg.find('\n') != std::string_view::npos) throw std::invalid_argument("a script argument cannot hold a line break");
  // SplitWords treats a quote or # as special only at the start of a word, so a"b and a#b can stay
  // bare; an empty argument needs its quotes or it would vanish.
  bool plain = !arg.empty() && arg[0] != '"' && arg[0] != '#';
  for (char c : arg)
    if (IsSpace(c) || c == '\n') plain = false;
  if (plain) return std::string(arg);
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace e2e
