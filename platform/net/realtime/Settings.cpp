/*
 * Converts server settings to and from JSON text and keeps them in a file. Loading reads the whole
 * file and passes it to FromJsonText, which checks types first, then ranges, and returns settings
 * only when every check passes. Saving writes a temporary file and renames it over the target. A
 * failure comes back as nullopt or false, with the reason in the caller's error string.
 */
#include "net/realtime/Settings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace realtime {

using json = nlohmann::json;

std::optional<ServerSettings> ServerSettings::FromJsonText(const std::string& text, std::string& error) {
  // The false argument turns parse exceptions off; malformed text gives a discarded value, which
  // the next test catches.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "realtime settings are not a JSON object";
    return std::nullopt;
  }
  ServerSettings s;
  // An absent key counts as success and leaves the field's default, so {"sendRate": 20} changes
  // that field alone. Keys that are not asked for are ignored.
  auto take = [&](const char* key, auto& field, auto check) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!check(*it)) {
      error = std::string("realtime settings: \"") + key + "\" has the wrong type";
      return false;
    }
    field = it->get<std::decay_t<decltype(field)>>();
    return true;
  };
  auto isText = [](const json& v) { return v.is_string(); };
  auto isInt = [](const json& v) { return v.is_number_integer(); };
  auto isBool = [](const json& v) { return v.is_boolean(); };
  // Accepts integers as well, so keepAliveInBackground may be written as 60 or 60.0.
  auto isNum = [](const json& v) { return v.is_number(); };
  if (!take("host", s.host, isText) || !take("port", s.port, isInt) || !take("appId", s.appId, isText) ||
      !take("enableLobbyStatistics", s.enableLobbyStatistics, isBool) || !take("sendRate", s.sendRate, isInt) ||
      !take("clientTimeoutMs", s.clientTimeoutMs, isInt) ||
      !take("keepAliveInBackground", s.keepAliveInBackground, isNum))
    return std::nullopt;
  if (s.port < 1 || s.port > 65535) {
    error = "realtime settings: \"port\" is not in 1..65535";
    return std::nullopt;
  }
  // Both ends are allowed: 1 and 100 pass, 0 and 101 are refused.
  if (s.sendRate < 1 || s.sendRate > 100) {
    error = "realtime settings: \"sendRate\" is not in 1..100";
    return std::nullopt;
  }
  if (s.clientTimeoutMs < 100) {
    error = "realtime settings: \"clientTimeoutMs\" is below 100";
    return std::nullopt;
  }
  return s;
}

std::optional<ServerSettings> ServerSettings::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read realtime settings file " + path;
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return FromJsonText(ss.str(), error);
}

std::string ServerSettings::ToJsonText() const {
  json j;
  j["host"] = host;
  j["port"] = port;
  j["appId"] = appId;
  j["enableLobbyStatistics"] = enableLobbyStatistics;
  j["sendRate"] = sendRate;
  j["clientTimeoutMs"] = clientTimeoutMs;
  j["keepAliveInBackground"] = keepAliveInBackground;
  return j.dump(2);
}

bool ServerSettings::SaveFile(const std::string& path, std::string& error) const {
  // Sits beside the target so that the rename stays within one folder. If writing fails, the
  // existing settings file has not been touched.
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !(out << ToJsonText() << "\n")) {
      error = "cannot write realtime settings file " + tmp;
      return false;
    }
  }
  std::error_code ec;
  // The inner block has already closed the stream, so its buffered text is written out before the
  // file takes the target's name.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    error = "cannot replace realtime settings file " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace realtime
