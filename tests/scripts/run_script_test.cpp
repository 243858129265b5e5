// scripts/run with stand-in programs (no window, no services): INT and TERM sent to the script reach the game,
// and the daemon is stopped once the game has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, because the stream simply fails to open. The waits
// below rely on that: they poll a pid note until it is no longer empty.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Signal 0 delivers nothing and just checks that the pid can be signalled. The test for a positive
// pid matters because kill takes 0 and negative values as process groups. An ended child that has
// not been waited for still counts as alive.
bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

class RunScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = support::TestTempFolder("zorvik_run");
    // Pid notes left by an earlier run would satisfy the waits at once with stale pids, so the
    // folder is emptied first.
    fs::remove_all(dir);
    fs::create_directories(dir / "app");
    fs::create_symlink(ZORVIK_FAKE_PROGRAM, dir / "app" / "zorvik");
    fs::create_symlink(ZORVIK_FAKE_PROGRAM, dir / "app" / "zorvik-services");
  }
  void TearDown() override {
    // Nothing of the run may outlive the test.
    for (const char* role : {"zorvik", "zorvik-services"}) {
      const std::string pid = Read(dir / (std::string(role) + ".pid"));
      if (!pid.empty() && Alive(std::stoi(pid))) kill(std::stoi(pid), SIGKILL);
    }
    // The error_code overload reports a failed removal instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Waits up to `seconds` for `done`.
  template <class F>
  static bool WaitFor(F done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last check after the deadline, so that a condition met during the final sleep still
    // counts.
    return done();
  }
  // Starts scripts/run over the stand-ins; `gameSeconds` > 0 lets the game end by itself then.
  pid_t StartScript(double gameSeconds = 0, const std::vector<std::string>& args = {"--headless"},
                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::vector<std::string> argv = {"bash", ZORVIK_SOURCE_DIR "/scripts/run"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers lead into argv's own strings, so argv must not change from here until execv.
    // The null entry after them marks the end of the list for execv.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t script = fork();
    if (script == 0) {
      // Set in the child alone, so the test process keeps its own environment and one start cannot
      // affect the next.
      setenv("ZORVIK_BUILD_DIR", dir.c_str(), 1);
      setenv("FAKE_PROGRAM_DIR", dir.c_str(), 1);
      if (gameSeconds > 0) setenv("FAKE_GAME_SECONDS", std::to_string(gameSeconds).c_str(), 1);
      for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
      const std::string log = (dir / "run.log").string();
      // stderr is moved to run.log first and stdout is then duplicated from it, so both write
      // through one file offset and keep their order. The child leaves through _exit so that it
      // does not run the exit handlers it inherited from the test process.
      if (!std::freopen(log.c_str(), "w", stderr)) _exit(126);
      dup2(2, 1);
      execv("/bin/bash", cargv.data());
      _exit(127);
    }
    // The caller has to reap this pid; it is negative when the fork failed, which the tests check
    // first.
    return script;
  }
  fs::path dir;
};

// The parameter is the signal number. The tests without a parameter need another suite name, since
// GoogleTest does not let TEST_P and TEST_F share one.
class RunScript : public RunScriptFixture, public ::testing::WithParamInterface<int> {};
using RunScriptAlone = RunScriptFixture;

TEST_P(RunScript, ASignalReachesTheGameAndThenTheDaemonStops) {
  const int sig = GetParam();
  const pid_t script = StartScript();
  ASSERT_GE(script, 0);
  // The daemon comes first, then the game (after the script's wait for the daemon's ports).
  ASSERT_TRUE(WaitFor([&] { return !Read(dir / "zorvik.pid").empty(); }, 15)) << Read(dir / "run.log");
  const pid_t daemon = std::stoi(Read(dir / "zorvik-services.pid"));
  const pid_t game = std::stoi(Read(dir / "zorvik.pid"));
  ASSERT_TRUE(Alive(daemon));

  // The signal goes to the script's pid alone, not to a process group, so the game's note proves
  // that the script passed it on.
  kill(script, sig);
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the script runs and its pid once it has ended. That one
  // success also reaps it and fills in status.
  const bool ended = WaitFor([&] { return waitpid(script, &status, WNOHANG) == script; }, 10);
  if (!ended) {
    kill(script, SIGKILL);
    waitpid(script, &status, 0);
  }
  ASSERT_TRUE(ended) << "scripts/run kept running after the signal\n" << Read(dir / "run.log");
  EXPECT_EQ(Read(dir / "zorvik.signal"), sig == SIGINT ? "INT" : "TERM") << "the game was told";
  // The daemon is expected to get TERM whichever signal the script got: an INT run leaves INT in
  // the game's note and TERM here.
  EXPECT_EQ(Read(dir / "zorvik-services.signal"), "TERM") << "the daemon was stopped";
  EXPECT_TRUE(WaitFor([&] { return !Alive(game) && !Alive(daemon); }, 5)) << "nothing is left running";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the game's own exit status";
}

TEST_F(RunScriptAlone, AGameThatEndsByItselfStopsTheDaemonAndGivesItsStatus) {
  const pid_t script = StartScript(0.5);
  ASSERT_GE(script, 0);
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(script, &status, WNOHANG) == script; }, 20);
  if (!ended) {
    kill(script, SIGKILL);
    waitpid(script, &status, 0);
  }
  ASSERT_TRUE(ended) << Read(dir / "run.log");
  EXPECT_EQ(Read(dir / "zorvik.signal"), "none");
  EXPECT_EQ(Read(dir / "zorvik-services.signal"), "TERM");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the game's own exit status";
}

// --players N opens N games against the one daemon, each in its own data folder below the given one; a
// signal reaches every game, and the daemon stops once the last has ended.
TEST_F(RunScriptAlone, SeveralPlayersGetAGameAndADataFolderEach) {
  const fs::path data = dir / "data";
  const pid_t script = StartScript(0, {"--players", "3", "--headless", "--data-dir", data.string()});
  ASSERT_GE(script, 0);
  std::vector<pid_t> games;
  for (int k = 1; k <= 3; ++k) {
    const fs::path own = data / ("player" + std::to_string(k));
    // The games overwrite one another's note in the shared folder, so the one in the player's own
    // folder is awaited.
    ASSERT_TRUE(WaitFor([&] { return !Read(own / "zorvik.pid").empty(); }, 15)) << own << "\n" << Read(dir / "run.log");
    games.push_back(std::stoi(Read(own / "zorvik.pid")));
    EXPECT_TRUE(Alive(games.back()));
  }
  EXPECT_FALSE(fs::exists(data / "player4"));
  const pid_t daemon = std::stoi(Read(dir / "zorvik-services.pid"));
  kill(script, SIGTERM);
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(script, &status, WNOHANG) == script; }, 10);
  if (!ended) {
    kill(script, SIGKILL);
    waitpid(script, &status, 0);
  }
  ASSERT_TRUE(ended) << Read(dir / "run.log");
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(Read(data / ("player" + std::to_string(k)) / "zorvik.signal"), "TERM") << "game " << k << " was told";
  EXPECT_EQ(Read(dir / "zorvik-services.signal"), "TERM");
  // TearDown would find at most one game through the shared pid note, hence the kills by saved pid
  // here.
  for (pid_t g : games) kill(g, SIGKILL);  // nothing may outlive the test, even when it failed
  EXPECT_TRUE(WaitFor([&] { return !Alive(daemon); }, 5));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Without a sound device each game gets a WAV microphone of its own, gone once the run ends; a microphone
// given by hand is left to the game.
TEST_F(RunScriptAlone, WithoutASoundDeviceEachGameGetsAWavMicrophoneOfItsOwn) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    bool own;
  };
  for (const Case& c : std::vector<Case>{{{{"SDL_AUDIODRIVER", "dummy"}}, true},
                                        {{{"SDL_AUDIODRIVER", "dummy"}, {"ZORVIK_VOICE_MIC_WAV", "/x.wav"}}, false}}) {
    const fs::path data = dir / "data";
    // Without this the second case would find the first case's pid notes and not wait for its own
    // games.
    fs::remove_all(data);
    const pid_t script = StartScript(0, {"--players", "2", "--headless", "--data-dir", data.string()}, c.env);
    ASSERT_GE(script, 0);
    std::vector<std::string> mics, sounds;
    for (int k = 1; k <= 2; ++k) {
      const fs::path own = data / ("player" + std::to_string(k));
      ASSERT_TRUE(WaitFor([&] { return !Read(own / "zorvik.pid").empty(); }, 15)) << Read(dir / "run.log");
      mics.push_back(Read(own / "zorvik.mic"));
      // The sound has to be read while the games run, because the file is expected to be gone
      // afterwards.
      sounds.push_back(mics.back() == "none" ? "" : Read(mics.back()));
    }
    kill(script, SIGTERM);
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(script, &status, WNOHANG) == script; }, 10);
    if (!ended) {
      kill(script, SIGKILL);
      waitpid(script, &status, 0);
    }
    ASSERT_TRUE(ended) << Read(dir / "run.log");
    if (!c.own) {
      EXPECT_EQ(mics, (std::vector<std::string>{"none", "none"}));
      continue;
    }
    ASSERT_NE(mics[0], mics[1]);
    for (int k = 0; k < 2; ++k) {
      // 44 bytes is the size of a plain WAV header, so more than 16000 bytes of sound must follow
      // it.
      ASSERT_GT(sounds[k].size(), 44u + 16000u) << mics[k];
      EXPECT_EQ(sounds[k].substr(0, 4), "RIFF");
      // Offset 8 skips "RIFF" and the four-byte length after it.
      EXPECT_EQ(sounds[k].substr(8, 8), "WAVEfmt ");
      EXPECT_NE(sounds[k].find_first_not_of('\0', 44), std::string::npos) << "not silence";
      EXPECT_FALSE(fs::exists(mics[k])) << "removed after the run";
    }
    EXPECT_NE(sounds[0], sounds[1]) << "each player sounds different";
  }
}

TEST_F(RunScriptAlone, APlayerCountOutsideOneToFourStartsNothing) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--players", "0"}, {"--players", "5"}, {"--players=two"}, {"--players"}}) {
    const pid_t script = StartScript(0, args);
    ASSERT_GE(script, 0);
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(script, &status, WNOHANG) == script; }, 10);
    if (!ended) {
      kill(script, SIGKILL);
      waitpid(script, &status, 0);
    }
    ASSERT_TRUE(ended) << args.back();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << args.back();
    // run.log is opened with "w" at each start, so the message comes from this round's script.
    EXPECT_NE(Read(dir / "run.log").find("--players"), std::string::npos) << Read(dir / "run.log");
    EXPECT_TRUE(Read(dir / "zorvik-services.pid").empty()) << "no daemon for a bad count";
  }
}

// The name generator makes the tests end in TERM and INT instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Signals, RunScript, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == SIGINT ? "INT" : "TERM"; });

}  // namespace
