/*
 * Routes a line of text to a handler chosen by its first word, then to a fallback, then to an
 * error that lists the known words. Register and SetFallback fill the table, and Answer tries it
 * through Dispatch. The mutex guards only the table and the fallback; a handler is copied out and
 * run unlocked.
 */
#include "services/daemon/AdminCommands.h"

#include <stdexcept>

namespace services {

void AdminCommands::Register(const std::string& prefix, Handler handler) {
  if (prefix.empty() || prefix.find_first_of(" \t") != std::string::npos)
    throw std::logic_error("admin prefix '" + prefix + "' must be one word");
  std::lock_guard lock(mutex_);
  if (!handlers_.emplace(prefix, std::move(handler)).second)
    throw std::logic_error("admin prefix '" + prefix + "' registered twice");
}

std::optional<std::string> AdminCommands::Dispatch(const std::string& line) const {
  std::string_view rest(line);
  size_t begin = rest.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(begin);
  // Without a blank, find_first_of gives npos and the whole line is the word. "  chat dump" looks
  // up "chat" and passes on "chat dump".
  std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(word);
    if (it == handlers_.end()) return std::nullopt;
    handler = it->second;
  }
  // Called without the lock: a handler may wait on another loop that registers nothing.
  return handler(std::string(rest));
}

void AdminCommands::SetFallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

std::string AdminCommands::Answer(const std::string& line) const {
  if (auto reply = Dispatch(line)) return *reply;
  Handler fallback;
  {
    std::lock_guard lock(mutex_);
    fallback = fallback_;
  }
  // The fallback gets the line as received, leading blanks included.
  if (fallback) return fallback(line);
  std::string words;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [prefix, handler] : handlers_) words += (words.empty() ? "" : ", ") + prefix + " ...";
  }
  return "error: commands are " + (words.empty() ? std::string("none") : words);
}

}  // namespace services
