// A run killed with SIGKILL at several points, then a fresh start on the same data folder: the store is the
// one a clean run leaves, whether the restart downloads again or keeps what it has.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "content/UpdateDataParser.h"
#include "support/SceneDriver.h"
#include "tests/content/ContentHarness.h"

namespace content_test {
namespace {

// Every file under the store with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
  return out;
}

// The child: the game on the given data folder and host. Once its start-up check has passed it starts a
// run by hand (as the settings menu would), and runs until it is killed.
TEST(KillChild, Run) {
  const char* dir = std::getenv("ZORVIK_KILL_CHILD_DIR");
  const char* host = std::getenv("ZORVIK_KILL_CHILD_HOST");
  if (!dir || !host) GTEST_SKIP() << "run by KillRestart only";
  engine::Log::SetEcho(false);
  engine::Paths::SetDataDir(dir);
  engine::Preferences::Reload();
  zorvik::UpdateDataParser::SetContentHost(host);
  zorvik::RegisterScenes();
  ASSERT_TRUE(engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName));
  bool started = false;
  for (int frame = 0; frame < 600000; ++frame) {
    engine::RunFrame(1.0 / 60.0);
    if (!started && zorvik::lobby_side::ConnectRequests() > 0) started = zorvik::UpdateDataParser::Instance->DownloadCampainsUpdData();
    usleep(200);
  }
  FAIL() << "not killed";
}

class KillRestart : public ContentEnv {
 protected:
  // Starts the child and kills it once a request for `stalledPath` has arrived (held there by a stall rule).
  void KillDuring(const std::string& stalledPath, int after) {
    services::FaultRule stall;
    stall.path = stalledPath;
    stall.action = "stall";
    stall.after = after;
    service->AddFault(stall);
    service->ClearRequests();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("ZORVIK_KILL_CHILD_DIR", dataDir.c_str(), 1);
      setenv("ZORVIK_KILL_CHILD_HOST", base.c_str(), 1);
      execl("/proc/self/exe", "content_download_tests", "--gtest_filter=KillChild.Run", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < end) {
      int seen = 0;
      for (const auto& r : service->Requests()) seen += r.path == stalledPath ? 1 : 0;
      held = seen > after;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    service->ClearFaults();
    ASSERT_TRUE(held) << "the child never reached " << stalledPath;
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  // A fresh start of the game on the same folder, run until its check and any run it starts are over.
  void Restart(bool expectDownload) {
    engine::Reset();
    engine::Preferences::Reload();
    connectsBefore = zorvik::lobby_side::ConnectRequests();
    service->ClearRequests();
    BuildMainScene();
    ASSERT_TRUE(RunUntil(
        [&] {
          auto* parser = zorvik::UpdateDataParser::Instance.get();
          return ConnectsAsked() > 0 && parser && !parser->RunInProgress();
        },
        1e6, 60));
    EXPECT_EQ(support::SceneDriver::IsActive("ContentCanvas/RestartScreen"), expectDownload);
    EXPECT_EQ(ListRequests(), expectDownload ? 2 : 1);
    EXPECT_EQ(engine::Preferences::GetString("DownloadStatus"), "Successful");
    engine::Reset();
  }
};

TEST_F(KillRestart, EveryPointEndsInAGoodStore) {
  Serve(kFixtures / "tiny");
  // A clean run first: the reference store, and a hash that matches what is served.
  BuildMainScene();
  ASSERT_TRUE(RunUntil([] { return support::SceneDriver::IsActive("ContentCanvas/RestartScreen"); }, 1e6, 60));
  engine::Reset();
  const auto reference = Tree(Root());
  ASSERT_FALSE(reference.empty());

  struct Point {
    std::string path;
    int after;
    bool downloadsAgain;
  } points[] = {
      {"/api/v1/campaigns", 1, false},              // the run's list request: nothing wiped yet
      {"/media/c/2.JPG", 0, true},                  // characters: wiped, list and texts written
      {"/media/c/photo", 1, true},                  // questions of the second language
      {"/termsandConditions/ro.txt", 0, true},      // the last step
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.path);
    KillDuring(p.path, p.after);
    engine::Preferences::Reload();
    if (p.downloadsAgain) {
      EXPECT_EQ(engine::Preferences::GetString("DownloadStatus"), "Downloading") << "the cut is marked";
    }
    Restart(p.downloadsAgain);
    EXPECT_EQ(Tree(Root()), reference);
  }
}

}  // namespace
}  // namespace content_test
