#include <gtest/gtest.h>

#include <filesystem>

#include "net/realtime/Settings.h"

using realtime::ServerSettings;

TEST(RealtimeSettings, ReadsKnownKeysAndRefusesWrongTypes) {
  struct Case {
    const char* text;
    bool ok;
    const char* errorPart;
  };
  const Case cases[] = {
      {R"({"host":"10.0.0.2","port":4000,"appId":"quiz","enableLobbyStatistics":true,"extra":1})", true, ""},
      {R"({})", true, ""},
      {R"({"port":"4000"})", false, "\"port\" has the wrong type"},
      {R"({"port":0})", false, "\"port\" is not in 1..65535"},
      {R"({"enableLobbyStatistics":1})", false, "wrong type"},
      {R"([1])", false, "not a JSON object"},
      {R"({"host":)", false, "not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto s = ServerSettings::FromJsonText(c.text, error);
    EXPECT_EQ(s.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
  }
  std::string error;
  auto s = ServerSettings::FromJsonText(cases[0].text, error);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->host, "10.0.0.2");
  EXPECT_EQ(s->port, 4000);
  EXPECT_EQ(s->appId, "quiz");
  EXPECT_TRUE(s->enableLobbyStatistics);
  EXPECT_EQ(s->sendRate, 10);
  EXPECT_EQ(s->clientTimeoutMs, 10000);
}

TEST(RealtimeSettings, SavedFileReadsBack) {
  auto dir = std::filesystem::temp_directory_path() / ("rt-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ServerSettings s;
  s.host = "127.0.0.9";
  s.port = 4321;
  s.enableLobbyStatistics = true;
  std::string error;
  ASSERT_TRUE(s.SaveFile((dir / "realtime.json").string(), error)) << error;
  auto back = ServerSettings::LoadFile((dir / "realtime.json").string(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->host, "127.0.0.9");
  EXPECT_EQ(back->port, 4321);
  EXPECT_TRUE(back->enableLobbyStatistics);
  EXPECT_FALSE(ServerSettings::LoadFile((dir / "missing.json").string(), error));
  std::filesystem::remove_all(dir);
}

TEST(RealtimeSettings, EnvironmentOverridesHostAndPort) {
  struct Case {
    const char* host;
    const char* port;
    const char* wantHost;
    int wantPort;
    bool error;
  };
  const Case cases[] = {
      {nullptr, nullptr, "127.0.0.9", 4321, false},
      {"127.0.0.5", "5000", "127.0.0.5", 5000, false},
      {"", "", "127.0.0.9", 4321, false},
      {nullptr, "70000", "127.0.0.9", 4321, true},
      {nullptr, "50x", "127.0.0.9", 4321, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host ? c.host : "-") + " " + (c.port ? c.port : "-"));
    ServerSettings s;
    s.host = "127.0.0.9";
    s.port = 4321;
    std::string error;
    s.ApplyEnvironment(
        [&](const char* name) -> const char* {
          if (std::string(name) == "ZORVIK_REALTIME_HOST") return c.host;
          if (std::string(name) == "ZORVIK_REALTIME_PORT") return c.port;
          return nullptr;
        },
        error);
    EXPECT_EQ(s.host, c.wantHost);
    EXPECT_EQ(s.port, c.wantPort);
    EXPECT_EQ(!error.empty(), c.error) << error;
  }
}
