#pragma once
// The daemon's one admin interface is the realtime admin port. Other services reach it by
// registering the first word of their commands here ("chat dump" goes to the "chat" handler);
// the port consults this table for every line that is none of its own commands.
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

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace services
