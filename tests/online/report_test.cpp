// The game report: its bytes for a fixed four-player game, its number rules, and its post against the real
// content service, including the failures that must leave it on disk and the re-send at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "content/UpdateDataParser.h"
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "http/Request.h"
#include "online/GameReport.h"
#include "online/PostDataCtrl.h"
#include "online/PostOfflineDataCtrl.h"
#include "online/SaveStatsOffline.h"
#include "online/SyncImageObject.h"
#include "ui/RectTransform.h"
#include <cmath>
#include "online/ServerManager.h"
#include "core/Bus.h"
#include "engine/Preferences.h"
#include "services/content/ContentService.h"
#include "support/FreshData.h"

namespace zorvik {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Reads in binary so the bytes can be compared exactly. A file that cannot be opened gives "", so
// a missing file shows up as a failed comparison and not as an exception.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Local time is UTC in these tests, so dates and clocks read the same on every machine.
struct UtcZone {
  UtcZone() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
// As a namespace-scope object it sets the zone before the test bodies run, and so before they turn
// a time into local text.
const UtcZone kUtc;

// The tm structure counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
// timegm reads the fields as UTC whatever the zone setting.
Clock::time_point Utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return Clock::from_time_t(timegm(&tm));
}

StatisticsAnswer Ans(int q, const char* category, bool ok) {
  // A null category becomes an absent value, not an empty text. The question number is passed
  // twice, as the first and the third argument.
  return StatisticsAnswer(q, 1, q, 7, category ? std::optional<std::string>(category) : std::nullopt, ok);
}

User Player(const char* name, std::optional<std::string> mail, float scores, int attempted, int correct,
            std::vector<StatisticsAnswer> answers, std::optional<std::string> playTime = std::nullopt) {
  // The counts are taken as given and not derived from the answers, so a caller has to keep the
  // two in step.
  User u;
  u.username = name;
  u.userEmail = std::move(mail);
  u.userAge = 11;
  u.division = "North";
  u.scores = scores;
  u.playTime = std::move(playTime);
  u.totalAttemptedQuestions = attempted;
  u.totalCorrectAnswers = correct;
  u.answersResponseStats = std::move(answers);
  return u;
}

// Four players: Ann 3 of 4, Bob 1 of 8 (one answer from another campaign), Cid left before answering,
// Dee 3 of 8 without an e-mail.
ReportInputs FourPlayerGame() {
  ReportInputs in;
  in.language = "en";
  in.campaign = "Glimmer Quest";
  in.campaignID = 12;
  in.gameName = "Zorvik";
  in.categories = {"Wuzzle", "Brimble"};
  in.buildTime = Utc(2021, 3, 5, 21, 7, 9);
  in.gameStartTime = Utc(2021, 3, 5, 20, 41, 0);
  // 3907 s after the start is 21:46:07. The game lasts more than an hour on purpose for the play
  // time, which shows minutes and seconds alone: 05:07.
  in.gameEndTime = in.gameStartTime + std::chrono::seconds(3600 + 5 * 60 + 7);
  // Bob's 1 of 8 and Dee's 3 of 8 are 12.5 and 37.5 percent, two ties that rounding half to even
  // sends opposite ways, to 12 and 38. The scores are out of order, so the leaderboard cannot
  // simply copy the player list.
  in.users = {
      Player("Ann", "ann@example.com", 31.7f, 4, 3,
             {Ans(1, "Wuzzle", true), Ans(2, "Brimble", true), Ans(3, "Wuzzle", false), Ans(4, "Wuzzle", true)},
             "04:10"),
      Player("Bob", "bob@example.com", 42.2f, 8, 1,
             {Ans(1, "Wuzzle", false), Ans(2, "Brimble", false), Ans(5, "Brimble", true), Ans(6, "Other", false),
              Ans(7, "Wuzzle", false), Ans(8, "Wuzzle", false), Ans(9, "Brimble", false), Ans(10, nullptr, false)}),
      Player("Cid", "cid@example.com", 5.0f, 0, 0, {}),
      Player("Dee", std::nullopt, 50.9f, 8, 3,
             {Ans(1, "Wuzzle", true), Ans(2, "Brimble", true), Ans(3, "Wuzzle", true), Ans(11, "Wuzzle", false),
              Ans(12, "Brimble", false), Ans(13, "Brimble", false), Ans(14, "Wuzzle", false),
              Ans(15, "Brimble", false)}),
  };
  return in;
}

const fs::path kGolden = fs::path(ZORVIK_SOURCE_DIR) / "tests/fixtures/reports/four_players.json";

TEST(GameReport, FourPlayerGameGivesTheStoredBytes) {
  const std::string text = ReportJson(BuildGameReport(FourPlayerGame()));
  // With the variable set, the stored file is rewritten first and the check below then compares
  // the text with itself. The temporary stream closes at the end of this statement, so the bytes
  // are on disk before they are read back.
  if (std::getenv("ZORVIK_WRITE_GOLDEN")) std::ofstream(kGolden, std::ios::binary) << text;
  EXPECT_EQ(text, ReadFile(kGolden));
}

TEST(GameReport, RatesRoundHalfToEven) {
  struct Row {
    int c, a;
    // Rounding half up would turn 1 of 8 into 13. Zero attempts give 0 even with 5 correct
    // answers, so there is no division by zero.
    float rate;
  } rows[] = {{1, 8, 12.0f}, {3, 8, 38.0f}, {4, 8, 50.0f}, {0, 0, 0.0f}, {5, 0, 0.0f}, {2, 3, 67.0f}, {1, 6, 17.0f}};
  for (const auto& r : rows) EXPECT_EQ(SuccessRate(r.c, r.a), r.rate) << r.c << "/" << r.a;
  // A whole rate keeps its decimal in the JSON text, which matters because reports are compared
  // byte for byte.
  EXPECT_EQ(json::Dump(json::FloatValue(SuccessRate(4, 8))), "50.0");
}

TEST(GameReport, ClockAndPlayTimeFormats) {
  // The clock has twelve hours and no morning or evening mark: 20:41 reads 08:41, and five past
  // midnight reads 12:05 and not 00:05.
  EXPECT_EQ(ReportClock(Utc(2021, 3, 5, 20, 41, 0)), "08:41");
  EXPECT_EQ(ReportClock(Utc(2021, 3, 5, 0, 5, 0)), "12:05");
  EXPECT_EQ(ReportDate(Utc(2021, 12, 25, 9, 0, 0)), "25/12/2021");
  const auto t = Utc(2021, 3, 5, 20, 41, 0);
  // 3907 s is 1 h 5 min 7 s; the hour is dropped.
  EXPECT_EQ(ReportPlayTime(t, t + std::chrono::seconds(3907)), "05:07");
  EXPECT_EQ(ReportPlayTime(t, t + std::chrono::seconds(59)), "00:59");
}

TEST(GameReport, PlayersOfOneNameKeepTheirOwnRows) {
  ReportInputs in = FourPlayerGame();
  // The shared name makes a lookup by name ambiguous. The leaderboard puts the higher score first
  // while the user rows keep the input order, so the first Sam, with 10 points, must get place 2
  // and the second place 1.
  in.users = {Player("Sam", "one@example.com", 10, 1, 1, {Ans(1, "Wuzzle", true)}),
              Player("Sam", "two@example.com", 20, 1, 0, {Ans(1, "Wuzzle", false)})};
  const auto r = BuildGameReport(in);
  ASSERT_EQ(r.leaderboard.size(), 2u);
  EXPECT_EQ(r.leaderboard[0].email, "two@example.com");
  EXPECT_EQ(r.leaderboard[1].email, "one@example.com");
  ASSERT_EQ(r.users.size(), 2u);
  EXPECT_EQ(r.users[0].placeInLeaderboard, 2);
  EXPECT_EQ(r.users[1].placeInLeaderboard, 1);
}

// ---------------------------------------------------------------------------------------------------------
// The post, on the engine's frame loop against the real content service on an ephemeral port.

class ReportPost : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Reset();
    dataDir = support::FreshDataFolder("zorvik-report");
    // These are process-wide defaults, so TearDown puts them back. Short limits let a stalled
    // request fail well within the 20 s that RunUntil waits.
    http::SetDefaultTimeouts(http::Timeouts{2.0, 1.0, 0.0});
    services::ContentOptions o;
    // Port 0 lets the system pick a free port; Start returns the one chosen, so the address can be
    // built only after it.
    o.port = 0;
    o.folder = (fs::path(ZORVIK_SOURCE_DIR) / "sample-content").string();
    o.reportsPath = (dataDir / "service-reports.db").string();
    o.accessLog = false;
    service = std::make_unique<services::ContentService>(o);
    base = "http://127.0.0.1:" + std::to_string(service->Start());
    UpdateDataParser::SetContentHost(base);
    // Built from the same fixed inputs as the report that PostReport sends, so stored and saved
    // copies can be checked byte for byte.
    body = ReportJson(BuildGameReport(FourPlayerGame()));
  }
  void TearDown() override {
    // The engine is reset before the service stops, so its components are not left running against
    // a closed service. The service in turn stops before its report store is deleted with the
    // folder.
    engine::Reset();
    if (service) service->Stop();
    http::SetDefaultTimeouts(http::Timeouts{});
    engine::Preferences::DeleteAll();
    engine::Paths::SetDataDir("");
    std::error_code ec;
    // The error-code form does not throw, so a failed deletion cannot break the rest of the
    // teardown.
    fs::remove_all(dataDir, ec);
    engine::Log::SetEcho(true);
  }

  // Frames advance game time by 1/60 s while the sleep gives the service real time to answer. The
  // limit is wall time, so game time can run well ahead of it.
  bool RunUntil(const std::function<bool()>& done, double wallSeconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine::RunFrame(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }

  // Posts the fixed report the way the master does and runs until the reply is handled.
  PostDataCtrl* PostReport(const std::string& link) {
    auto* post = engine::GameObject::Create("PostReportData")->AddComponent<PostDataCtrl>();
    post->report = BuildGameReport(FourPlayerGame());
    post->POST(link);
    // POST takes the report out of the component at once, before a single frame has run.
    EXPECT_FALSE(post->report);
    // Taken before the frames run, so the wait does not depend on what the component holds after
    // the reply. A null request never counts as done and fails the check after 20 s.
    auto req = post->request;
    EXPECT_TRUE(RunUntil([&] { return req && req->IsDone(); }));
    // A finished request is not yet a handled reply. The condition is never true, so this simply
    // runs frames for 0.05 s, and its false result is ignored.
    RunUntil([] { return false; }, 0.05);
    return post;
  }

  std::vector<fs::path> LocalReports() const {
    std::vector<fs::path> out;
    const auto dir = dataDir / "TempDataLocalSave";
    // A folder that was never made counts as no reports. Everything in the folder is listed,
    // whatever its name, and in no fixed order.
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    return out;
  }

  // A later start: the main scene's re-send, run to its end.
  void RestartAndResend() {
    // The reset stands in for ending the program: the data folder and the service carry over, so
    // the re-send has just the files on disk to work from.
    engine::Reset();
    auto* offline = engine::GameObject::Create("PostOfflineDataCtrl")->AddComponent<PostOfflineDataCtrl>();
    offline->startDelaySeconds = 0.1f;
    ASSERT_TRUE(RunUntil([&] { return offline->scanFinished; }));
  }

  std::string Link() const { return base + ServerManager::SendLinkReport(); }

  fs::path dataDir;
  std::unique_ptr<services::ContentService> service;
  std::string base, body;
};

TEST_F(ReportPost, StoredByTheServiceAndNothingLeftLocally) {
  PostReport(Link());
  const auto rows = service->Reports();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].body, body);
  EXPECT_TRUE(LocalReports().empty());
}

struct FailCase {
  // Becomes the suffix of the generated test name, so it must be unique and free of spaces and
  // punctuation.
  const char* name;
  const char* action;  // a fault rule on the endpoint, or "refused" for a host where nothing listens
  int status;
};

class ReportPostFails : public ReportPost, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ReportPostFails, LeavesTheReportLocallyUntilTheNextStartSendsIt) {
  const FailCase& c = GetParam();
  std::string link = Link();
  if (std::string(c.action) == "refused") {
    // The service keeps listening on its own port. The saved file holds the body alone, so the
    // re-send has to find the right address without this link.
    link = "http://127.0.0.1:1" + ServerManager::SendLinkReport();
  } else {
    services::FaultRule rule;
    rule.path = ServerManager::SendLinkReport();
    rule.action = c.action;
    rule.status = c.status;
    service->AddFault(rule);
  }
  PostReport(link);
  // The fault has to go before the restart, or the re-send would meet it as well.
  service->ClearFaults();
  EXPECT_TRUE(service->Reports().empty());
  auto files = LocalReports();
  ASSERT_EQ(files.size(), 1u);
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(files[0].filename().string().rfind("Report_", 0), 0u);
  EXPECT_EQ(ReadFile(files[0]), body);

  RestartAndResend();
  const auto rows = service->Reports();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].body, body);
  EXPECT_TRUE(LocalReports().empty());
}

// The second case answers 200 and must still leave the file behind, so a good status code alone
// does not count as stored.
INSTANTIATE_TEST_SUITE_P(Cases, ReportPostFails,
                         ::testing::Values(FailCase{"Status500", "status", 500}, FailCase{"Ok200Error", "status", 200},
                                           FailCase{"Stall", "stall", 0}, FailCase{"Refused", "refused", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportPost, AFailingResendKeepsTheFileAndOthersOfTheSameSecondSurvive) {
  services::FaultRule rule;
  rule.path = ServerManager::SendLinkReport();
  rule.action = "status";
  service->AddFault(rule);
  PostReport(Link());
  // Two failures this close can fall in the same second, so a file name built from the time alone
  // would let the second report overwrite the first.
  PostReport(Link());
  EXPECT_EQ(LocalReports().size(), 2u);  // also when both failed within one second
  RestartAndResend();
  // Still two: a failed re-send neither deletes its file nor saves another copy.
  EXPECT_EQ(LocalReports().size(), 2u);
  EXPECT_TRUE(service->Reports().empty());
  service->ClearFaults();
  RestartAndResend();
  EXPECT_TRUE(LocalReports().empty());
  // One start sends all the waiting files, not just the first.
  EXPECT_EQ(service->Reports().size(), 2u);
}

TEST_F(ReportPost, OnlyReportFilesAreSent) {
  fs::create_directories(dataDir / "TempDataLocalSave");
  // The content is valid JSON, so the file can be passed over only because of its name. Each
  // temporary stream closes at the end of its statement, so both files are complete before the
  // scan.
  std::ofstream(dataDir / "TempDataLocalSave" / "notes.txt") << "{}";
  std::ofstream(dataDir / "TempDataLocalSave" / "Report_5_3_2021_21_7_9") << body;
  RestartAndResend();
  EXPECT_EQ(service->Reports().size(), 1u);
  EXPECT_TRUE(fs::exists(dataDir / "TempDataLocalSave" / "notes.txt"));
  EXPECT_FALSE(fs::exists(dataDir / "TempDataLocalSave" / "Report_5_3_2021_21_7_9"));
}

// The child of the kill test: posts the fixed report and runs until it is killed.
TEST(ReportKillChild, Post) {
  const char* dir = std::getenv("ZORVIK_REPORT_CHILD_DIR");
  const char* link = std::getenv("ZORVIK_REPORT_CHILD_LINK");
  // In an ordinary run the variables are unset and the test skips itself; it does its work only
  // when the kill test starts it.
  if (!dir || !link) GTEST_SKIP() << "run by ReportPost.KilledMidPost only";
  engine::Log::SetEcho(false);
  engine::Paths::SetDataDir(dir);
  // The long limit keeps the child from giving up on the stalled request itself, so it is still
  // waiting when the kill comes.
  http::SetDefaultTimeouts(http::Timeouts{10.0, 600.0, 0.0});
  auto* post = engine::GameObject::Create("PostReportData")->AddComponent<PostDataCtrl>();
  post->report = BuildGameReport(FourPlayerGame());
  post->POST(link);
  // 600,000 frames with 0.2 ms of sleep each take at least 120 s, well past the parent's 30 s
  // wait, yet a child that is never killed still ends.
  for (int frame = 0; frame < 600000; ++frame) {
    engine::RunFrame(1.0 / 60.0);
    usleep(200);
  }
  FAIL() << "not killed";
}

TEST_F(ReportPost, KilledMidPostTheReportEndsUpStoredExactlyOnce) {
  services::FaultRule stall;
  stall.path = ServerManager::SendLinkReport();
  stall.action = "stall";
  service->AddFault(stall);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set after the fork, so the parent's own environment stays unchanged and its copy of the
    // child test still skips.
    setenv("ZORVIK_REPORT_CHILD_DIR", dataDir.c_str(), 1);
    setenv("ZORVIK_REPORT_CHILD_LINK", Link().c_str(), 1);
    // Starts this same binary afresh, with the filter leaving one test to run, so the child has an
    // engine of its own and shares just the folder and the service.
    execl("/proc/self/exe", "zorvik_report_tests", "--gtest_filter=ReportKillChild.Post", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers and static destructors copied
    // from the parent.
    _exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool held = false;
  while (!held && std::chrono::steady_clock::now() < end) {
    // Waits until the service has seen the request, so the kill lands after the post has gone out
    // and before a reply.
    for (const auto& r : service->Requests()) held = held || r.path == ServerManager::SendLinkReport();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  int status = 0;
  // Reaps the child, so it can no longer write to the folder when the files are counted.
  waitpid(pid, &status, 0);
  service->ClearFaults();
  // Checked after the kill and the wait, so a failure here leaves no child running.
  ASSERT_TRUE(held) << "the child never posted";
  // False if the child ended by itself, for example with 127 after a failed start.
  ASSERT_TRUE(WIFSIGNALED(status));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const size_t stored = service->Reports().size(), local = LocalReports().size();
  // Either side may hold the report at this point, but not both: two copies would be stored twice
  // after the restart, and none would mean it was lost.
  EXPECT_EQ(stored + local, 1u) << "stored " << stored << ", local " << local;

  RestartAndResend();
  ASSERT_EQ(service->Reports().size(), 1u);
  EXPECT_EQ(service->Reports()[0].body, body);
  EXPECT_TRUE(LocalReports().empty());
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

TEST_F(ReportPost, PendingPlayerFilesAreNumberedAndPublishedBack) {
  auto* go = engine::GameObject::Create("SaveStatsOffline");
  auto* saver = go->AddComponent<SaveStatsOffline>();
  std::vector<std::string> published;
  // A bare component serves as the subscription's owner and as the sender below.
  auto* listener = engine::GameObject::Create("Listener")->AddComponent<engine::Component>();
  SubscribeBus(listener, BusHandlers().On<MSG_ID::ADD_NEW_USER>(
                             [&](const std::shared_ptr<User>& u) { published.push_back(u->username.value_or("")); }));
  RunUntil([] { return false; }, 0.05);  // Start: folder made
  const fs::path dir = dataDir / "PendingUserData";
  ASSERT_TRUE(fs::is_directory(dir));
  User ann = Player("Ann", "ann@example.com", 1, 1, 1, {Ans(1, "Wuzzle", true)});
  // One record goes in over the bus and one by a direct call. Both draw on the same counter, which
  // gives files 1 and 2.
  PublishBus<MSG_ID::SAVE_STATS_OFFLINE>(listener, ann);
  saver->SaveUserOffline(Player("Bob", "bob@example.com", 1, 0, 0, {}));
  EXPECT_EQ(engine::Preferences::GetInt("LastUserNum"), 2);
  EXPECT_EQ(json::Read<User>(ReadFile(dir / "PendingUserDataFile_1.txt")), ann);  // the carried record
  std::ofstream(dir / "PendingUserDataFile_3.txt");                              // empty: deleted unheard
  // The content is a valid record, so publishing it would add a second "Ann" to the list. It has
  // to be left alone because its suffix is not a number.
  std::ofstream(dir / "PendingUserDataFile_x.txt") << ReadFile(dir / "PendingUserDataFile_1.txt");
  saver->CheckForPendingUserFiles();
  // The wait relies on the call above having filled the list before it returned; an empty list
  // ends it at once.
  ASSERT_TRUE(RunUntil([&] { return saver->pendingFilesName.empty(); }, 20));
  EXPECT_EQ(published, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_FALSE(fs::exists(dir / "PendingUserDataFile_1.txt"));
  EXPECT_FALSE(fs::exists(dir / "PendingUserDataFile_3.txt"));
  EXPECT_TRUE(fs::exists(dir / "PendingUserDataFile_x.txt"));
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

TEST_F(ReportPost, ASyncedObjectTakesThePlacementItReadsAtOnceAndSendsItsOwn) {
  auto* go = engine::GameObject::Create("Synced");
  auto* rt = go->AddComponent<ui::RectTransform>();
  auto* sync = go->AddComponent<SyncImageObject>();
  // The sine and the cosine of 45 degrees are both the square root of 0.5, so the quaternion (0,
  // 0, h, h) is a turn of 90 degrees about z.
  const float h = std::sqrt(0.5f);
  realtime::Stream in(false, {realtime::Vec3{1, 2, 0}, realtime::Quat{0, 0, h, h}});
  sync->OnNetworkSerializeView(in, {});
  // No frame runs between the read and these checks, so the placement has to be applied directly
  // and not eased in over time.
  EXPECT_NEAR(rt->position().x, 1, 1e-4);
  EXPECT_NEAR(rt->position().y, 2, 1e-4);
  EXPECT_NEAR(rt->eulerAngles().z, 90, 1e-3);

  realtime::Stream out(true);
  sync->OnNetworkSerializeView(out, {});
  ASSERT_EQ(out.count(), 2u);
  // Position comes first and rotation second, the same order as in the stream read above, so one
  // side's output fits the other's input. std::get throws if a value has another type.
  const auto& q = std::get<realtime::Quat>(out.values()[1]);
  EXPECT_NEAR(q.z, h, 1e-4);
  EXPECT_NEAR(q.w, h, 1e-4);
  EXPECT_EQ(std::get<realtime::Vec3>(out.values()[0]).x, rt->position().x);

  // The number of values is right and both types are wrong, so the count alone cannot be what
  // rejects it.
  realtime::Stream junk(false, {std::string("x"), int32_t{3}});  // not a placement: nothing moves
  sync->OnNetworkSerializeView(junk, {});
  EXPECT_NEAR(rt->position().x, 1, 1e-4);
}

}  // namespace
}  // namespace zorvik
