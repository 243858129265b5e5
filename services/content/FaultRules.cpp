/*
 * Turns a JSON description of a fault into a checked rule, and decides per request whether a
 * stored rule applies. Parsing stops at the first bad field with a message naming it; absent
 * optional fields keep their defaults. The rule set keeps insertion order and its counters under
 * one mutex, so concurrent requests are counted one at a time.
 */
#include "services/content/FaultRules.h"

#include <chrono>

#include <nlohmann/json.hpp>

namespace services {

namespace {

// An absent key succeeds and leaves out untouched, so the caller's default stands. An unsigned
// value above the int64_t range converts to a negative one and is refused too.
bool ReadInt(const nlohmann::json& j, const char* key, int64_t& out, std::string& error) {
  if (!j.contains(key)) return true;
  const auto& v = j.at(key);
  if (!v.is_number_integer() || v.get<int64_t>() < 0) {
    error = std::string("\"") + key + "\" must be a non-negative integer";
    return false;
  }
  out = v.get<int64_t>();
  return true;
}

bool ReadString(const nlohmann::json& j, const char* key, std::optional<std::string>& out, std::string& error) {
  if (!j.contains(key)) return true;
  const auto& v = j.at(key);
  if (!v.is_string()) {
    error = std::string("\"") + key + "\" must be a string";
    return false;
  }
  out = v.get<std::string>();
  return true;
}

}  // namespace

std::optional<FaultRule> ParseFaultRule(const nlohmann::json& j, std::string& error) {
  if (!j.is_object()) {
    error = "a rule is a JSON object";
    return std::nullopt;
  }
  FaultRule r;
  std::optional<std::string> path, method, action;
  if (!ReadString(j, "path", path, error) || !ReadString(j, "method", method, error) ||
      !ReadString(j, "action", action, error) || !ReadString(j, "body", r.body, error) ||
      !ReadInt(j, "after", r.after, error) || !ReadInt(j, "times", r.times, error) ||
      !ReadInt(j, "ms", r.ms, error)) {
    return std::nullopt;
  }
  if (!path || path->empty() || (*path)[0] != '/') {
    error = "\"path\" is required and starts with \"/\"";
    return std::nullopt;
  }
  r.path = *path;
  if (method) {
    if (*method != "GET" && *method != "POST") {
      error = "\"method\" must be \"GET\" or \"POST\"";
      return std::nullopt;
    }
    r.method = *method;
  }
  if (!action || (*action != "status" && *action != "stall" && *action != "drop" && *action != "body")) {
    error = "\"action\" must be \"status\", \"stall\", \"drop\" or \"body\"";
    return std::nullopt;
  }
  r.action = *action;
  if (j.contains("status")) {
    const auto& s = j.at("status");
    if (!s.is_number_integer() || s.get<int64_t>() < 200 || s.get<int64_t>() > 599) {
      error = "\"status\" must be an integer from 200 to 599";
      return std::nullopt;
    }
    r.status = s.get<int>();
  }
  if (j.contains("afterStore")) {
    if (!j.at("afterStore").is_boolean()) {
      error = "\"afterStore\" must be a boolean";
      return std::nullopt;
    }
    r.afterStore = j.at("afterStore").get<bool>();
  }
  // Tests presence, not length: an empty string is a valid replacement body.
  if (r.action == "body" && !r.body) {
    error = "a \"body\" rule needs \"body\"";
    return std::nullopt;
  }
  return r;
}

bool PathMatches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0 &&
           path.size() >= pattern.size() - 1;
  }
  return pattern == path;
}

int FaultSet::Add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  // Clear leaves nextId_ alone, so an id is not reused for a later rule.
  const int id = nextId_++;
  rules_.push_back(Entry{id, std::move(rule)});
  return id;
}

void FaultSet::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<AppliedFault> FaultSet::Match(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto& e : rules_) {
    // Expired rules stay in the list but are skipped before counting, which lets a later rule take
    // over the path.
    if (!e.live || !PathMatches(e.rule.path, path)) continue;
    // A HEAD is a GET without the body.
    const std::string& m = method == "HEAD" ? std::string("GET") : method;
    if (!e.rule.method.empty() && e.rule.method != m) continue;
    ++e.seen;
    // Returning here, not continuing, means a request let through by this rule is neither counted
    // nor faulted by later ones. With after 2 and times 1, requests 1 and 2 pass, request 3 gets
    // the fault, and request 4 finds the rule expired.
    if (e.seen <= e.rule.after) return std::nullopt;
    ++e.applied;
    if (e.rule.times > 0 && e.applied >= e.rule.times) e.live = false;
    // Hands out a copy, which stays valid after the lock is released and the rules are cleared.
    return AppliedFault{e.id, e.rule};
  }
  return std::nullopt;
}

}  // namespace services
