/*
 * Checks how server settings are read from JSON text and how they survive a save and a load.
 * Reading yields an optional value; a refusal leaves it empty and puts the reason in the caller's
 * error string. The first test runs a table of texts through the parser and then looks closely at
 * the accepted full one, while the second goes through a real file in a temporary folder.
 */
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
  // The text sets neither this nor clientTimeoutMs, so both values are defaults.
  EXPECT_EQ(s->sendRate, 10);
  EXPECT_EQ(s->clientTimeoutMs, 10000);
}

TEST(RealtimeSettings, SavedFileReadsBack) {
  // The process id keeps test processes that run at the same time out of each other's folder.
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

