#pragma once
// Fault rules for the game's failure tests: answer a path with a status, stall it, drop the connection
// half-way, or replace its body.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace services {

struct FaultRule {
  std::string path;                 // exact path, or a prefix ending in "*"
  std::string method;               // "" = any, else "GET" or "POST"
  std::string action;               // "status", "stall", "drop", "body"
  int64_t after = 0;                // the first N matches pass untouched
  int64_t times = 0;                // applies to N matches, then expires; 0 = until cleared
  int status = 500;                 // for "status"
  std::optional<std::string> body;  // "status": reply body; "body": the replacing 200 body
  int64_t ms = 0;                   // "stall": hold this long; 0 = until cleared
  bool afterStore = false;          // "drop" on the report post: store first, then drop
};

// Reads a rule from its JSON form; on failure returns nullopt and sets error.
std::optional<FaultRule> ParseFaultRule(const nlohmann::json& j, std::string& error);

struct AppliedFault {
  int id = 0;
  FaultRule rule;
};

class FaultSet {
 public:
  static constexpr int kMaxStalled = 16;  // held stall requests at once; more get a 503

  int Add(FaultRule rule);
  // Removes every rule (the service releases the requests they hold).
  void Clear();
  // The first live rule whose path and method match counts this request; it applies once past its `after`.
  std::optional<AppliedFault> Match(const std::string& method, const std::string& path);

 private:
  struct Entry {
    int id;
    FaultRule rule;
    int64_t seen = 0;
    int64_t applied = 0;
    bool live = true;
  };
  std::mutex mutex_;
  std::vector<Entry> rules_;
  int nextId_ = 1;
};

bool PathMatches(const std::string& pattern, const std::string& path);

}  // namespace services
