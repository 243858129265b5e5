// zorvik-services itself: the one-shot check and report listing, and a posted report that survives kill -9.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ContentFixture.h"

namespace fs = std::filesystem;
using namespace contenttest;

namespace {

// ZORVIK_BINARY_DIR and ZORVIK_SOURCE_DIR are macros set outside this code, so the tests find the
// built daemon and the sample folder without relying on the working directory.
const std::string kDaemon = std::string(ZORVIK_BINARY_DIR) + "/app/zorvik-services";
const fs::path kSample = fs::path(ZORVIK_SOURCE_DIR) / "sample-content";

// The caller owns both members: the pid has to be reaped with Wait and the descriptor closed. Both
// stay -1 when the pipe could not be made.
struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's stdout
};

Child Spawn(const std::vector<std::string>& args) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipefd[1], STDOUT_FILENO);
    // Stderr is thrown away, so the texts the tests search hold stdout only.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(pipefd[0]);
    // execv wants a null-terminated array of mutable char pointers. The pointers borrow from
    // kDaemon and args, which stay alive until exec replaces the process image.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kDaemon.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kDaemon.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipefd[1]);
  // The parent has closed its copy of the write end by now. With that copy open, reading would
  // never reach end of file after the child exits.
  return {pid, pipefd[0]};
}

// Reads the child's stdout until it closes or the time runs out.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done, int timeoutMs = 10000) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[4096];
  // The predicate sees all text gathered so far, not just the last chunk, so a line split over two
  // reads is still recognised.
  while (std::chrono::steady_clock::now() < deadline && !done(text)) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 50 ms lets the loop look at the deadline again even when the child
    // prints nothing.
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

// The exit code, or -2 when the process had to be killed after the time ran out (a hang is a failure).
int Wait(pid_t pid, int timeoutMs = 10000) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // With WNOHANG, waitpid returns 0 while the child is still running, so the loop can keep its own
  // deadline.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // The blocking waitpid after SIGKILL has reaped the child, so no zombie is left behind.
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal gives -1, which cannot be mistaken for an exit code because those
  // run from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the daemon to its end and returns (exit code, stdout).
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& args) {
  Child c = Spawn(args);
  // The predicate never holds, so this reads to end of file or the time limit. Draining before
  // Wait matters: a child with more output than the pipe holds would block and never exit.
  const std::string out = ReadUntil(c.out, [](const std::string&) { return false; });
  ::close(c.out);
  return {Wait(c.pid), out};
}

// Finds the port in the daemon's start line, or returns 0 while that line is absent or incomplete,
// which makes it usable as a ReadUntil predicate.
int StartedPort(const std::string& out) {
  const std::string head = "content service on http://127.0.0.1:";
  const auto at = out.find(head);
  if (at == std::string::npos) return 0;
  const auto digits = at + head.size();
  const auto end = out.find('\n', digits);
  // The newline must have arrived too. Otherwise a first read ending in ":43" would be taken as
  // port 43 when the full line says 43121.
  if (end == std::string::npos || end == digits) return 0;
  for (auto i = digits; i < end; ++i)
    if (out[i] < '0' || out[i] > '9') return 0;
  return std::stoi(out.substr(digits, end - digits));
}

// Tests overwrite entries by position: index 1 is the content port and index 9 the content folder.
// Add new arguments at the end, or adjust those indexes.
std::vector<std::string> ServeArgs(const fs::path& reports) {
  return {"--content-port", "0", "--realtime-port", "0", "--chat-port", "0", "--voice-port", "0",
          "--content", kSample.string(), "--reports", reports.string(), "--verbose", "--log-file="};
}

TEST(ContentDaemon, CheckContentExitsWithItsVerdict) {
  ASSERT_TRUE(fs::exists(kDaemon));
  const auto [clean, cleanOut] = RunToEnd({"--check-content", kSample.string()});
  EXPECT_EQ(clean, 0) << cleanOut;
  EXPECT_NE(cleanOut.find("content is clean"), std::string::npos);

  const fs::path broken = MakeTempDir("broken");
  // The check only needs to find the media, so a link spares copying it. The remove_all below
  // deletes the link, not the sample's files.
  fs::create_directory_symlink(kSample / "media", broken / "media");
  fs::copy(kSample / "termsandConditions", broken / "termsandConditions", fs::copy_options::recursive);
  fs::copy(kSample / "privacypolicy", broken / "privacypolicy", fs::copy_options::recursive);
  std::string list = ReadFile(kSample / "campaigns.json");
  // The searched text "code": "2" is 11 characters long, quotes included. If the sample no longer
  // contains it, find returns npos and replace throws.
  list.replace(list.find("\"code\": \"2\""), 11, "\"code\": \"9\"");
  WriteFile(broken / "campaigns.json", list);
  // This run passes the folder in the "=" form and the run above as a separate argument, so both
  // spellings are covered.
  const auto [bad, badOut] = RunToEnd({"--check-content=" + broken.string()});
  EXPECT_EQ(bad, 1);
  EXPECT_NE(badOut.find("A6 campaigns[0] \"Harbor Works\""), std::string::npos) << badOut;
  fs::remove_all(broken);
}

TEST(ContentDaemon, AcknowledgedReportSurvivesKillAndIsListed) {
  ASSERT_TRUE(fs::exists(kDaemon));
  const fs::path dir = MakeTempDir("daemon");
  const fs::path db = dir / "reports.db";
  Child c = Spawn(ServeArgs(db));
  const std::string out = ReadUntil(c.out, [](const std::string& s) { return StartedPort(s) != 0; });
  const int port = StartedPort(out);
  ASSERT_NE(port, 0) << out;
  const std::string body = "{\n  \"reportLanguage\": \"ro\",\n  \"campaign\": \"Glimmerkin Quest\"\n}";
  const RawReply r = RawRequest(port,
                                "POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(r.body, "SUCCESS");
  ::kill(c.pid, SIGKILL);
  // The result is ignored because death by SIGKILL gives -1. The call makes sure the process is
  // gone before the next one opens the same database.
  Wait(c.pid);
  ::close(c.out);

  const auto [listed, listing] = RunToEnd({"--list-reports", "--reports", db.string()});
  EXPECT_EQ(listed, 0);
  EXPECT_NE(listing.find("#1 "), std::string::npos) << listing;
  // The body contains line breaks and quotes, so this also proves that the listing prints it
  // unaltered.
  EXPECT_NE(listing.find(body), std::string::npos) << listing;
  EXPECT_NE(listing.find("1 report(s)"), std::string::npos);

  // The restarted daemon keeps the row and a second start on the same port fails with a message.
  Child again = Spawn(ServeArgs(db));
  const std::string againOut = ReadUntil(again.out, [](const std::string& s) { return StartedPort(s) != 0; });
  const int port2 = StartedPort(againOut);
  ASSERT_NE(port2, 0);
  // A different database leaves the occupied port as the only thing the two daemons compete for.
  auto taken = ServeArgs(dir / "other.db");
  taken[1] = std::to_string(port2);
  const auto [failed, failedOut] = RunToEnd(taken);
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(failedOut.find("content service on"), std::string::npos);
  ::kill(again.pid, SIGTERM);
  // Code 0 means the daemon handled SIGTERM and exited by itself; being killed by the signal would
  // give -1.
  EXPECT_EQ(Wait(again.pid), 0);
  ::close(again.out);
  fs::remove_all(dir);
}

TEST(ContentDaemon, FolderWithoutCampaignListEndsTheStartWithCodeTwo) {
  ASSERT_TRUE(fs::exists(kDaemon));
  const fs::path dir = MakeTempDir("nolist");
  // The folder has media but no campaigns.json, and everything else matches a working start.
  fs::create_directory(dir / "media");
  auto args = ServeArgs(dir / "reports.db");
  args[9] = dir.string();  // --content
  const auto [rc, out] = RunToEnd(args);
  EXPECT_EQ(rc, 2);
  EXPECT_EQ(out.find("content service on"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
