// --ports-file: the daemon writes the ports its services are bound to once all of them listen, so a
// script or test that starts it on port 0 learns where to connect.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "services/chat/ChatService.h"
#include "services/daemon/Daemon.h"
#include "services/daemon/Log.h"
#include "services/realtime/RealtimeService.h"
#include "services/voice/VoiceService.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test a scratch directory of its own process and a daemon that has its
// services added but is not yet prepared.
class PortsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    services::SetLogSink([](services::LogLevel, std::string_view) {});
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("zorvik-ports-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    services::SetLogSink(nullptr);
    std::error_code ec;
    // The overload with an error_code does not throw, so a failed clean-up cannot fail the test.
    fs::remove_all(dir_, ec);
  }
  // A daemon of realtime (with its admin port), chat and voice.
  std::unique_ptr<services::Daemon> MakeDaemon() {
    auto d = std::make_unique<services::Daemon>();
    auto realtime = std::make_unique<services::RealtimeService>();
    // The pointer is taken before the move, because the daemon owns the service from then on. It
    // is valid only while that daemon lives.
    realtime_ = realtime.get();
    d->Add(std::move(realtime));
    d->Add(std::make_unique<services::ChatService>());
    d->Add(std::make_unique<services::VoiceService>());
    return d;
  }
  fs::path dir_;
  services::RealtimeService* realtime_ = nullptr;
};

TEST_F(PortsFile, NamesEveryBoundPort) {
  auto daemon = MakeDaemon();
  const fs::path file = dir_ / "ports.json";
  std::string out;
  ASSERT_EQ(daemon->Prepare({"--realtime-port", "0", "--admin", "--chat-port", "0", "--voice-port", "0",
                             "--ports-file", file.string()},
                            out),
            0)
      << out;
  std::ifstream in(file);
  // With exceptions turned off, broken JSON gives a discarded value, which the is_object check
  // then reports as an ordinary failure.
  const auto j = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  ASSERT_TRUE(j.is_object()) << "the file is JSON";
  // Three services but four entries, since --admin gives realtime a second port.
  EXPECT_EQ(j.size(), 4u) << j.dump();
  for (const char* name : {"realtime", "admin", "chat", "voice"}) {
    // j is const, so operator[] on an absent key would be undefined behaviour. The contains test
    // has to come first, and it has to be an ASSERT.
    ASSERT_TRUE(j.contains(name) && j[name].is_number_integer()) << name << " in " << j.dump();
    EXPECT_EQ(j[name].get<int>(), daemon->ports().at(name)) << name;
    EXPECT_GT(j[name].get<int>(), 0) << name << ": the bound port, not the 0 asked for";
  }
  // Asks the server itself, so the file is not checked only against the daemon's own map.
  EXPECT_EQ(j["realtime"].get<int>(), realtime_->server()->port());
  EXPECT_FALSE(fs::exists(file.string() + ".tmp")) << "no temporary file left behind";
  daemon->RequestStop();
  daemon->io().run();
}

TEST_F(PortsFile, AnUnwritableFileFailsTheStart) {
  auto daemon = MakeDaemon();
  std::string out;
  // The directory "missing" is never created, so the file cannot be opened there. The ports are
  // all 0, which leaves the file as the reason for the result 2.
  EXPECT_EQ(daemon->Prepare({"--realtime-port", "0", "--chat-port", "0", "--voice-port", "0", "--ports-file",
                             (dir_ / "missing" / "ports.json").string()},
                            out),
            2);
  EXPECT_NE(out.find("cannot write"), std::string::npos) << out;
}

}  // namespace
