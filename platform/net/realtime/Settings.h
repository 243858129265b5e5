#pragma once
// Stored settings of the realtime client: where the server is, which app this is, and the
// connection tuning. Read from a JSON settings file; missing keys keep the defaults.
#include <functional>
#include <optional>
#include <string>

namespace realtime {

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 47310;
  std::string appId = "zorvik-quiz-race";
  bool enableLobbyStatistics = false;
  int sendRate = 10;               // state stream updates per second
  int clientTimeoutMs = 10000;     // no data from the server this long: ServerTimeout
  float keepAliveInBackground = 60;  // seconds; stored only, desktop has no background notion

  // Keys: "host", "port", "appId", "enableLobbyStatistics", "sendRate", "clientTimeoutMs",
  // "keepAliveInBackground". Unknown keys are ignored; a wrong type is an error.
  static std::optional<ServerSettings> FromJsonText(const std::string& text, std::string& error);
  static std::optional<ServerSettings> LoadFile(const std::string& path, std::string& error);
  std::string ToJsonText() const;
  bool SaveFile(const std::string& path, std::string& error) const;
};

}  // namespace realtime
