#pragma once
// One HTTP/1.1 exchange over a plain TCP socket, driven by PollPlain() on the main thread. Used for http://
// addresses so that a game talking only to its local services never maps libcurl and its TLS libraries.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/Request.h"

namespace http::detail {

struct PlainTarget {
  std::string host;        // without brackets
  std::string port;        // "80" when absent
  std::string target;      // path and query, "/" at least
  std::string hostHeader;  // as sent in Host:
};

// The parts of a plain "http://" address this client can reach on its own; nullopt for anything else (other
// schemes, credentials in the address, a bad port), which goes to libcurl.
std::optional<PlainTarget> ParsePlainUrl(const std::string& url);

struct PlainOutcome {
  std::string error;  // empty when a whole response arrived
  long status = 0;
  std::string reason;
  std::map<std::string, std::string> headers;  // lower-case names; a repeated name keeps its last value
  std::string body;
};

class PlainTransfer {
 public:
  struct State;
  // `done` is called once, inside PollPlain(), unless Cancel() came first.
  static std::shared_ptr<PlainTransfer> Start(const PlainTarget& to, const std::string& method, std::string body,
                                              const std::vector<std::pair<std::string, std::string>>& headers,
                                              const Timeouts& timeouts, std::size_t maxBody,
                                              std::function<void(PlainOutcome)> done);
  ~PlainTransfer();
  void Cancel();
  std::size_t received() const;
  std::int64_t expected() const;  // -1 until a Content-Length is known

 private:
  std::shared_ptr<State> s_;
};

// Runs every handler that is ready; never blocks. Harmless when nothing was ever started.
void PollPlain();

}  // namespace http::detail
