#pragma once
// The daemon's one admin port (--admin) answers every line from this table: a service registers the
// first word of its commands ("chat dump" goes to the "chat" handler); a line with no registered
// first word goes to the fallback, which lists the commands.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace services {

class AdminCommands {
 public:
  // Gets the whole line, prefix included, and answers it with one line (no newline). May block
  // briefly (a service on its own loop thread waits for that loop).
  using Handler = std::function<std::string(const std::string& line)>;

  // Throws std::logic_error for an empty prefix, one with a space, or one already taken.
  void Register(const std::string& prefix, Handler handler);
  // The handler's answer, or nullopt when the line's first word is no registered prefix.
  std::optional<std::string> Dispatch(const std::string& line) const;
  // Answers a line no prefix takes (the realtime service sets its list of commands).
  void SetFallback(Handler handler);
  // Dispatch, else the fallback, else a generic error line.
  std::string Answer(const std::string& line) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Handler, std::less<>> handlers_;
  Handler fallback_;
};

}  // namespace services
