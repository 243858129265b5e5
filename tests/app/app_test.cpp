/*
 * Checks how settings are resolved and handed to the client libraries, then runs the built zorvik
 * program and judges it by exit status, output and files. The AppSettings tests call the settings
 * functions in this process with a made-up environment. The AppProcess tests go through Run, which
 * forks the program onto a fresh folder, polls it, performs one action while it runs, and collects
 * its output after it ends. PrivateXServer gives one of them a display that it can take away.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app/zorvik_service_settings.h"
#include "app/zorvik_settings.h"
#include "net/chat/ChatClient.h"
#include "net/realtime/Network.h"
#include "net/voice/VoiceClient.h"
#include "media/ImageCodec.h"
#include "engine/DataFolderLock.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using zorvik::app::Options;

// ---- settings precedence: flag, then environment, then settings file, then default ----

TEST(AppSettings, FlagThenEnvironmentThenFileThenDefault) {
  Options o;
  std::string error;
  ASSERT_TRUE(zorvik::app::ParseArgs({"--headless", "--chat-port", "9001", "--content-host", "http://10.0.0.5:8765/"}, o,
                                     error))
      << error;
  EXPECT_TRUE(o.headless);
  // The inputs overlap on purpose: chatPort is in the flag, the environment and the file,
  // voicePort in the last two, and realtimeHost in the file alone. timeScale has a word in the
  // environment, so the file's 2.5 has to win over it.
  const std::map<std::string, std::string> env = {
      {"ZORVIK_CHAT_PORT", "9002"}, {"ZORVIK_VOICE_PORT", "9003"}, {"ZORVIK_TIME_SCALE", "fast"}};
  // Stands in for the real environment, so the result does not depend on the machine; nullopt
  // means the variable is not set.
  auto getenv = [&](const char* n) -> std::optional<std::string> {
    auto it = env.find(n);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  const std::string file = R"({"voicePort": 9004, "realtimeHost": "192.168.1.9", "timeScale": 2.5, "chatPort": 1})";
  std::vector<std::string> warnings;
  const auto s = zorvik::app::ResolveSettings(o, getenv, file, warnings);
  EXPECT_EQ(s.at("chatPort").value, "9001");
  EXPECT_EQ(s.at("chatPort").source, "flag");
  EXPECT_EQ(s.at("contentHost").value, "http://10.0.0.5:8765");  // one trailing "/" trimmed
  EXPECT_EQ(s.at("voicePort").value, "9003");
  EXPECT_EQ(s.at("voicePort").source, "environment");
  EXPECT_EQ(s.at("realtimeHost").value, "192.168.1.9");
  EXPECT_EQ(s.at("realtimeHost").source, "settings file");
  EXPECT_EQ(s.at("timeScale").value, "2.5");  // the bad environment value is skipped with a warning
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("ZORVIK_TIME_SCALE"), std::string::npos);
  EXPECT_EQ(s.count("voiceHost"), 0u);  // no value anywhere: the client library's default stays

  Options none;
  warnings.clear();
  // With no flags, no environment and a file that does not parse, the defaults apply and the file
  // costs exactly one warning.
  const auto d = zorvik::app::ResolveSettings(none, [](const char*) { return std::nullopt; }, "not json", warnings);
  EXPECT_EQ(d.at("contentHost").value, "http://127.0.0.1:8765");
  EXPECT_EQ(d.at("timeScale").value, "1");
  EXPECT_EQ(warnings.size(), 1u);
}

// The resolved values reach each client library as values; nothing goes through the environment.
TEST(AppSettings, ResolvedServiceSettingsReachTheClientsAsValues) {
  Options o;
  std::string error;
  ASSERT_TRUE(zorvik::app::ParseArgs({"--realtime-host", "10.1.2.3", "--chat-port", "9101", "--voice-app-id", "vx"}, o,
                                     error))
      << error;
  const std::map<std::string, std::string> env = {{"ZORVIK_REALTIME_PORT", "9100"}, {"ZORVIK_VOICE_PORT", "9102"},
                                                  {"ZORVIK_VOICE_MIC_WAV", "/tmp/mic.wav"}};
  auto getenv = [&](const char* n) -> std::optional<std::string> {
    auto it = env.find(n);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  std::vector<std::string> warnings;
  const auto resolved = zorvik::app::ResolveSettings(o, getenv, R"({"chatHost": "10.9.9.9"})", warnings);
  // Read before the handover, so that the check below can show that 9101 differs from the built-in
  // port and must have come from the flag.
  const uint16_t chatDefaultPortBefore = chatnet::ChatSettings{}.port;
  // Changes settings that belong to the whole process, so they remain in force for tests that run
  // later in it.
  zorvik::app::HandOverServiceSettings(resolved);

  EXPECT_EQ(chatnet::Settings().host, "10.9.9.9");
  EXPECT_EQ(chatnet::Settings().port, 9101);
  EXPECT_NE(chatnet::Settings().port, chatDefaultPortBefore);
  EXPECT_EQ(voicenet::Defaults().server.port, 9102);
  EXPECT_EQ(voicenet::Defaults().server.appId, "vx");
  EXPECT_EQ(voicenet::Defaults().server.host, voicenet::VoiceServerSettings{}.host);  // no value: the default
  EXPECT_EQ(voicenet::Defaults().micWavPath, "/tmp/mic.wav");
  const auto& rt = realtime::Client::Default().settings();
  EXPECT_EQ(rt.host, "10.1.2.3");
  EXPECT_EQ(rt.port, 9100);
  // Nothing was put into the environment on the way.
  EXPECT_EQ(std::getenv("ZORVIK_CHAT_PORT"), nullptr);
}

// Each row fails alone and has to leave a message. Ports 0 and 70000 lie on either side of the
// valid range, and the bare --frames lacks its value. Options is made anew for each row, so no row
// sees what an earlier one set.
TEST(AppSettings, BadFlagsAreRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--chat-port", "0"}, {"--chat-port", "70000"}, {"--time-scale", "-1"}, {"--content-host", "ftp://x"},
           {"--frames"}, {"--frames", "0"}, {"--no-such-flag"}}) {
    Options o;
    std::string error;
    EXPECT_FALSE(zorvik::app::ParseArgs(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// ---- the program itself ----

struct Outcome {
  // The raw status from waitpid, to be read with WIFEXITED and WEXITSTATUS. It stays -1 when the
  // run is cut off after 30 s, and WIFEXITED is false for that value, so the caller's check fails
  // too.
  int status = -1;
  std::string output;
};

// Gives each test a folder of its own. It is emptied before the test as well as after it, since a
// run that crashed may have left files there.
class AppProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = support::TestTempFolder("zorvik_app");
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts zorvik with `args`; optionally sends `signal` after `signalAfter`; waits at most 30 s.
  Outcome Start(std::vector<std::string> args, int signal = 0, double signalAfter = 0) {
    // The action captures signal by reference, which works because Run finishes with it before
    // Start returns. With signal 0 it does nothing.
    return Run(std::move(args), {}, signalAfter, [&](pid_t pid) {
      if (signal) kill(pid, signal);
    });
  }
  // Starts zorvik with `args` and the environment overrides `env` (the dummy drivers otherwise); runs
  // `action` once after `actionAfter` seconds; waits at most 30 s.
  Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> env, double actionAfter,
              const std::function<void(pid_t)>& action) {
    // The captured output lies beside the data folder, not in it, so it cannot mix with the files
    // the program writes there. The data folder itself is not created here, which lets a test see
    // a true first start.
    const std::string log = (dir / "out.log").string();
    std::vector<std::string> full = {ZORVIK_BINARY_DIR "/app/zorvik", "--data-dir", (dir / "data").string()};
    full.insert(full.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // Applied after the dummy drivers and with overwriting on, so a test can replace them, as
      // the lost display test does with x11.
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      FILE* f = std::freopen(log.c_str(), "w", stderr);
      (void)f;
      // Makes stdout a duplicate of stderr. Both then share one open file and its write position,
      // so neither overwrites the other's output.
      dup2(2, 1);
      std::vector<char*> av;
      for (auto& a : full) av.push_back(a.data());
      // execv needs a null pointer at the end. The other entries point into the strings of full,
      // which stay alive until the program is replaced.
      av.push_back(nullptr);
      execv(av[0], av.data());
      // Reached only when execv fails. _exit ends the child without running the exit handlers or
      // flushing the buffers it copied from the test process.
      _exit(127);
    }
    Outcome r;
    const auto start = std::chrono::steady_clock::now();
    bool signalled = false;
    for (;;) {
      int st = 0;
      // Does not block, so the loop can also watch for the action's moment and the time limit. A
      // child that has already ended is noticed first, and the action is then not run on its pid.
      if (waitpid(pid, &st, WNOHANG) == pid) {
        r.status = st;
        break;
      }
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (action && !signalled && elapsed >= actionAfter) {
        action(pid);
        signalled = true;
      }
      // SIGKILL cannot be ignored, so the blocking wait that follows will end and leaves no
      // zombie.
      if (elapsed > 30) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        ADD_FAILURE() << "zorvik did not stop";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(log);
    r.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  }
  fs::path dir;
};

TEST_F(AppProcess, HeadlessRunLoadsTheMainSceneAndExitsCleanly) {
  const auto shot = (dir / "frame.png").string();
  const Outcome r = Start({"--headless", "--verbose", "--frames", "30", "--screenshot", shot});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
  EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
  EXPECT_NE(r.output.find("scene Torvane_MainGame loaded"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("zorvik: stopped"), std::string::npos) << r.output;
  // The frame shows something over the background (the title now, the screens later).
  const auto frame = media::LoadImageFile(shot);
  ASSERT_TRUE(frame) << r.output;
  EXPECT_EQ(frame->width(), 1280);
  // The corner pixel stands for the background. Every second pixel in both directions is compared
  // with it, so 1000 differing samples stand for about 4000 pixels of the frame.
  const auto bg = frame->GetPixel(0, 0);
  int drawn = 0;
  for (int y = 0; y < frame->height(); y += 2)
    for (int x = 0; x < frame->width(); x += 2) drawn += frame->GetPixel(x, y) == bg ? 0 : 1;
  EXPECT_GT(drawn, 1000);
}

TEST_F(AppProcess, SigtermStopsItCleanly) {
  // No --frames here, so the signal has to end the run. An exit status of its own shows that the
  // program handled SIGTERM and was not killed by it.
  const Outcome r = Start({"--headless", "--verbose"}, SIGTERM, 1.0);
  ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_NE(r.output.find("signal received"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("zorvik: stopped"), std::string::npos);
}

TEST_F(AppProcess, ASecondGameOnTheSameDataFolderIsTurnedAwayWithAClearMessage) {
  fs::create_directories(dir / "data");
  std::string error;
  // The lock is held by the test process itself, which is why the message is expected to name
  // getpid().
  auto held = engine::DataFolderLock::Acquire((dir / "data").string(), &error);  // as a first game would
  ASSERT_NE(held, nullptr) << error;
  const Outcome r = Start({"--headless", "--frames", "5"});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
  EXPECT_EQ(WEXITSTATUS(r.status), 1);
  EXPECT_NE(r.output.find("is in use by another zorvik (process " + std::to_string(getpid()) + ")"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("scene Torvane_MainGame loaded"), std::string::npos) << "it never started";
  // The same folder works once the lock is released, which ties the refusal to the lock and not to
  // the folder.
  held.reset();
  const Outcome free = Start({"--headless", "--frames", "5"});
  ASSERT_TRUE(WIFEXITED(free.status)) << free.output;
  EXPECT_EQ(WEXITSTATUS(free.status), 0) << free.output;
}

// A private X server on a display of its own (the first free one from :140 up); stopped by the test.
struct PrivateXServer {
  // Greater than 0 only while a server of ours is running. The search in Start ends on it, and
  // Stop does nothing without it.
  pid_t pid = -1;
  int display = -1;
  // The process that holds display `n` (its lock file names it), or -1.
  static pid_t LockHolder(int n) {
    std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
    long holder = -1;
    return lock >> holder ? static_cast<pid_t>(holder) : -1;
  }
  bool Start() {
    for (int n = 140; n < 200 && pid < 0; ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const pid_t p = fork();
      if (p == 0) {
        std::freopen("/dev/null", "w", stderr);
        const std::string d = ":" + std::to_string(n);
        // Looked up on the PATH. Without Xvfb the child exits with 127, the wait below notices,
        // and after the last number Start returns false.
        execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      // Up once its socket is there; gone at once when the display was taken meanwhile or Xvfb is missing.
      for (int i = 0; i < 100; ++i) {
        // Checked up to 100 times, 50 ms apart, so a display gets about 5 seconds to come up.
        int st = 0;
        if (waitpid(p, &st, WNOHANG) == p) break;
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && LockHolder(n) == p) {  // ours, not a racer's
          pid = p;
          display = n;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // Only a child that is still running gives 0 here. One already collected in the loop gives
      // an error instead, so its old pid is not signalled. Stop sets pid back to -1, and the
      // search goes on with the next number.
      if (pid < 0 && waitpid(p, nullptr, WNOHANG) == 0) {
        display = n;
        pid = p;
        Stop();  // never came up: stop it and leave no lock behind
      }
    }
    return pid > 0;
  }
  // SIGTERM lets Xvfb remove its lock file and socket; one that hangs is killed and they go by hand.
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    bool exited = false;
    // Allows about 2 seconds, 100 checks 20 ms apart, before the kill.
    for (int i = 0; i < 100 && !exited; ++i) {
      exited = waitpid(pid, nullptr, WNOHANG) == pid;
      if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (LockHolder(display) == pid) {  // a killed server leaves its files; never touch another's
      // The error_code overloads do not throw when a file is already gone, which matters because
      // the destructor calls this too.
      std::error_code ec;
      fs::remove("/tmp/.X" + std::to_string(display) + "-lock", ec);
      fs::remove("/tmp/.X11-unix/X" + std::to_string(display), ec);
    }
    // Makes a second Stop a no-op, such as the destructor's after a test has already stopped the
    // server.
    pid = -1;
  }
  ~PrivateXServer() { Stop(); }
};

TEST_F(AppProcess, LosingTheDisplayEndsItWithAnErrorAndNoHang) {
  PrivateXServer x;
  // A machine without Xvfb skips the test and does not fail it.
  if (!x.Start()) GTEST_SKIP() << "no Xvfb to run a window on";
  // Run without --headless so that a window opens on the private display; after 2 seconds the
  // action takes the server away. Without a reaction to that, the run would go on to the 30 s
  // limit.
  const Outcome r = Run({}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":" + std::to_string(x.display)}}, 2.0,
                        [&](pid_t) { x.Stop(); });
  ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
  // Any code but 0 will do, but it has to be a normal exit: death by a signal already fails the
  // check above.
  EXPECT_NE(WEXITSTATUS(r.status), 0) << r.output;
  EXPECT_NE(r.output.find("the display connection was lost"), std::string::npos) << r.output;
}

TEST_F(AppProcess, AFirstStartIsQuietAndLogsEveryLineToTheDataFolder) {
  const Outcome r = Start({"--headless", "--frames", "30"});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
  EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
  const auto lines = std::count(r.output.begin(), r.output.end(), '\n');
  EXPECT_LT(lines, 20) << r.output;
  EXPECT_EQ(r.output.find("[I]"), std::string::npos) << r.output;
  std::ifstream in(dir / "data" / "zorvik.log");
  const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(log.find(" I zorvik: scene Torvane_MainGame loaded"), std::string::npos);
  EXPECT_NE(log.find(" I zorvik: stopped"), std::string::npos);
  // The game's trace lines keep their level in the file and stay off the terminal.
  EXPECT_NE(log.find(" E Reading UIText From Resources : {"), std::string::npos);
  EXPECT_EQ(r.output.find("Reading UIText"), std::string::npos) << r.output;
}

TEST_F(AppProcess, HelpSaysWhatEachFlagDoesAndMarksTheTestOnlyOnes) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome r = Start({flag});
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    for (const char* name : {"--verbose", "--headless", "--data-dir", "--content-host", "--realtime-port"})
      EXPECT_NE(r.output.find(name), std::string::npos) << name;
    for (const char* testOnly : {"--frames N             (test-only)", "--quit-after SECONDS   (test-only)",
                                 "--screenshot FILE.png  (test-only)"})
      EXPECT_NE(r.output.find(testOnly), std::string::npos) << testOnly;
    // Every flag stands apart from its text, the long ones too: "  --flag VALUE" then two spaces or the line's end.
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
      // Looks only at rows that begin with a flag and name a VALUE; the others are skipped.
      if (line.rfind("  --", 0) != 0) continue;
      const auto value = line.find(" VALUE");
      if (value == std::string::npos) continue;
      // " VALUE" has 6 characters, so "  --chat-port VALUE  text" leaves "  text", which passes,
      // while a single space before the text would fail.
      const std::string after = line.substr(value + 6);
      EXPECT_TRUE(after.empty() || after.rfind("  ", 0) == 0) << line;
    }
  }
}

TEST_F(AppProcess, ABadOptionExitsWithUsage) {
  const Outcome r = Start({"--nope"});
  ASSERT_TRUE(WIFEXITED(r.status));
  // 2 sets a usage error apart from the 1 for a data folder in use and the 127 for a program that
  // could not be started.
  EXPECT_EQ(WEXITSTATUS(r.status), 2);
  EXPECT_NE(r.output.find("usage: zorvik"), std::string::npos);
}

}  // namespace
