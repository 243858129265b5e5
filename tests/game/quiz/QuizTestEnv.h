#pragma once
// A clean engine for each quiz test: its own data folder, no stored preferences, quiet log, headless audio.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "support/FreshData.h"
#include "content/UpdateDataParser.h"
#include "game/quiz/QuizRandom.h"

namespace quiz_test {

// A content parser holding `list`, without the stored load it starts when it wakes (the test starts the loads
// it wants).
inline zorvik::UpdateDataParser* ParserHolding(zorvik::CampaignsUpdateData list) {
  auto* parser = engine::GameObject::Create("UpdateDataParser")->AddComponent<zorvik::UpdateDataParser>();
  parser->StopRoutine("CheckCampaignFile");
  parser->SetCampaignList(std::make_shared<zorvik::CampaignsUpdateData>(std::move(list)));
  return parser;
}

namespace fs = std::filesystem;

class QuizEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Reset();
    dataDir = support::FreshDataFolder("zorvik-quiz");
    engine::Log::ClearCaptured();
    zorvik::QuizRandom::SetRangeSource(nullptr);
    zorvik::QuizRandom::Seed(7);
  }
  void TearDown() override {
    engine::Reset();
    zorvik::QuizRandom::SetRangeSource(nullptr);
    engine::Preferences::DeleteAll();
    engine::Paths::SetDataDir("");
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    engine::Log::SetEcho(true);
  }

 public:
  static void WriteFile(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
  static std::string ReadResource(const std::string& rel) {
    auto bytes = engine::Resources::LoadBytes(rel);
    return bytes.value_or("");
  }
 protected:
  fs::path dataDir;
};

}  // namespace quiz_test
