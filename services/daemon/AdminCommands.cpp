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

}  // namespace services
