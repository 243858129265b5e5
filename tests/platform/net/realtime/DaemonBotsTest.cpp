// Two rtbot processes against a real zorvik-services process: create and join a room, exchange
// calls, see each other leave. Also the daemon's refusal of a bad flag.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const std::string kDaemon = std::string(ZORVIK_BINARY_DIR) + "/app/zorvik-services";
const std::string kBot = std::string(ZORVIK_BINARY_DIR) + "/tests/platform/net/realtime/rtbot";

// A pid of -1 means nothing was started. The descriptor stays open until Finish closes it.
struct Child {
  pid_t pid = -1;
  int errFd = -1;  // the child's stderr (and stdout), read end
};

// Starts args[0] as a path, without a PATH search, and sends the child's stdout and stderr into
// one pipe. The parent gets the read end.
Child Spawn(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // posix_spawn finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);
  Child c;
  if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, reads would never see end of file after the child exits,
  // and draining in Finish would run to its limit each time.
  close(fds[1]);
  c.errFd = fds[0];
  return c;
}

// Reads what the child wrote until `needle` shows up or the time runs out.
bool ReadUntil(int fd, const std::string& needle, std::string& text, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  // The search covers all text gathered so far, so a needle that came with an earlier read
  // succeeds without waiting. Anything read beyond the needle stays in text for the next call.
  while (text.find(needle) == std::string::npos) {
    // The remaining time is worked out anew each round, so a child that keeps writing small pieces
    // cannot stretch the limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    // Zero is end of file: the writers are gone and the needle can no longer come.
    if (n <= 0) return false;
    text.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// Waits for the child to exit (bounded); kills it when it does not. Returns its exit code or -1.
int Finish(Child& c, std::string& output, std::chrono::milliseconds limit) {
  // Draining comes before waiting because a child blocked on a full pipe could not exit.
  ReadUntil(c.errFd, "\x01never", output, limit);  // drains until EOF or the limit
  int status = 0;
  // Up to 100 waits of 10 ms, so the child has about one more second to exit after the drain.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
      close(c.errFd);
      // A child ended by a signal has no exit code and gives -1, the same as one that had to be
      // killed.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(c.pid, SIGKILL);
  // SIGKILL cannot be caught, so this wait ends, and it also clears the zombie entry.
  waitpid(c.pid, &status, 0);
  close(c.errFd);
  return -1;
}

}  // namespace

TEST(RealtimeDaemonBots, TwoBotsMeetExchangeCallsAndLeave) {
  // Port 0 lets the system pick a free port, so the test has to learn the number from the log.
  Child daemon = Spawn({kDaemon, "--realtime-port", "0", "--content-port", "0", "--address", "127.0.0.1", "--verbose",
                         "--log-file="});
  ASSERT_GT(daemon.pid, 0);
  std::string log;
  ASSERT_TRUE(ReadUntil(daemon.errFd, "realtime: listening on 127.0.0.1:", log, std::chrono::seconds(5))) << log;
  ASSERT_TRUE(ReadUntil(daemon.errFd, "\n", log, std::chrono::seconds(2)));
  size_t at = log.find("listening on 127.0.0.1:") + std::strlen("listening on 127.0.0.1:");
  // stoi stops at the first character that is not a digit, so the rest of the log after the port
  // does no harm.
  std::string port = std::to_string(std::stoi(log.substr(at)));

  // Alice creates the room and is player 1, so Bob enters as player 2. Her wait after he leaves
  // keeps the room alive long enough for him to see it in the lobby at 1/2, before her own leaving
  // removes it.
  Child alice = Spawn({kBot, "connect 127.0.0.1 " + port, "nick Alice", "listen 1 Hello", "create duel 2",
                       "expect created", "expect joined", "expect entered:2:Bob 5000", "rpc 1 Hello Others i:7 s:hi",
                       "expect rpc:Hello(8, \"back\") 5000", "expect left:2 5000", "wait 300", "leave",
                       "expect leftRoom"});
  // Both processes start at nearly the same time, so the room may not exist when Bob first asks.
  // His answer carries 8 and "back" where Alice sent 7 and "hi", so the two directions cannot be
  // confused.
  Child bob = Spawn({kBot, "connect 127.0.0.1 " + port, "nick Bob", "listen 1 Hello", "retryjoin duel 5000",
                     "expect rpc:Hello(7, \"hi\") 5000", "rpc 1 Hello Others i:8 s:back", "leave", "expect leftRoom",
                     "expect connected", "lobby", "expect joinedLobby", "expect list:duel 1/2 open visible",
                     "expect list:duel removed 5000"});
  std::string aliceOut, bobOut;
  int bobRc = Finish(bob, bobOut, std::chrono::seconds(15));
  int aliceRc = Finish(alice, aliceOut, std::chrono::seconds(15));
  EXPECT_EQ(aliceRc, 0) << aliceOut;
  EXPECT_EQ(bobRc, 0) << bobOut;

  // Stopping the daemon tells a connected client why.
  Child idle = Spawn({kBot, "connect 127.0.0.1 " + port, "expect disconnected:DisconnectByServerReasons 10000"});
  std::string idleOut;
  // The client must be connected before the daemon is stopped, or it would report a failed
  // connection and not the server's reason.
  ASSERT_TRUE(ReadUntil(idle.errFd, "rtbot: event connected", idleOut, std::chrono::seconds(5))) << idleOut;
  kill(daemon.pid, SIGTERM);
  // Appends to the same log, so the checks below can find both the connection line and the final
  // stop line.
  int daemonRc = Finish(daemon, log, std::chrono::seconds(5));
  EXPECT_EQ(daemonRc, 0) << log;
  EXPECT_EQ(Finish(idle, idleOut, std::chrono::seconds(5)), 0) << idleOut;
  EXPECT_NE(log.find("connection 1 from 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("zorvik-services: stopped"), std::string::npos) << log;
}

TEST(RealtimeDaemonBots, TheTerminalGetsWarningsAndErrorsAndTheLogFileEveryLine) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dirTemplate[] = "/tmp/zorvik_daemon_log_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string file = dir + "/services.log";
  Child daemon = Spawn({kDaemon, "--realtime-port", "0", "--content-port", "0", "--chat-port", "0", "--voice-port",
                        "0", "--log-file", file});
  ASSERT_GT(daemon.pid, 0);
  // Opens the file afresh on each call to see what was added since. A file that does not exist yet
  // reads as empty, so the loop below just goes on waiting.
  auto fileText = [&] {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Waits up to 500 times 10 ms, about 5 s, and watches the file because info lines do not reach
  // the terminal in this setup.
  for (int i = 0; i < 500 && fileText().find("zorvik-services: running") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(daemon.pid, SIGTERM);
  std::string terminal;
  EXPECT_EQ(Finish(daemon, terminal, std::chrono::seconds(5)), 0) << terminal;
  // Read only after the daemon has exited, since its last line is written while it stops.
  const std::string logged = fileText();
  std::remove(file.c_str());
  rmdir(dir.c_str());
  EXPECT_EQ(terminal.find(" info "), std::string::npos) << terminal;
  EXPECT_NE(logged.find(" info realtime: listening on"), std::string::npos) << logged;
  EXPECT_NE(logged.find(" info zorvik-services: stopped"), std::string::npos) << logged;
}

TEST(RealtimeDaemonBots, BadFlagIsRefusedWithAMessage) {
  Child daemon = Spawn({kDaemon, "--realtime-port", "banana"});
  ASSERT_GT(daemon.pid, 0);
  std::string out;
  int rc = Finish(daemon, out, std::chrono::seconds(5));
  // The daemon has to end by itself to give 2; one that kept running would be killed and give -1.
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("--realtime-port: 'banana' is not a port number"), std::string::npos) << out;
  EXPECT_NE(out.find("usage: zorvik-services"), std::string::npos) << out;
}
