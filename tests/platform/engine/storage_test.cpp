// Preferences, data paths, built-in resources and the log.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "EngineTest.h"
#include "engine/DataFolderLock.h"
#include "engine/detail/TestHooks.h"
#include <nlohmann/json.hpp>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Exercises the parts of the engine that touch the disk or the process environment: preferences,
// the folder lock, files, paths, resources and the log. The Storage fixture points the data path
// at a fresh temporary folder and then reloads preferences, so that values in memory match that
// folder. Crash, contention and lock tests fork a real child, which inherits the parent's memory
// and answers through its exit status or a pipe. File contents are often read back here with plain
// streams, independently of the engine's own readers.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fresh temporary folder, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/zorvik-engine-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The overload taking an error code reports a failed removal without throwing, which matters
    // in a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Sets or clears an environment variable for the test's duration.
struct EnvVar {
  std::string name;
  // No value means the variable was not set before, and the destructor then unsets it instead of
  // leaving an empty one.
  std::optional<std::string> old;
  EnvVar(std::string n, const char* value) : name(std::move(n)) {
    // Copies the text at once, because the setenv or unsetenv below may invalidate the pointer
    // from getenv.
    if (const char* o = std::getenv(name.c_str())) old = o;
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }
  ~EnvVar() {
    if (old) setenv(name.c_str(), old->c_str(), 1);
    else unsetenv(name.c_str());
  }
};

class Storage : public enginetest::EngineTest {
 protected:
  // As a member it is created before SetUp and removed after TearDown, so each test gets its own
  // folder.
  TempDir dir;
  void SetUp() override {
    EngineTest::SetUp();
    Paths::SetDataDir(dir.path.string());
    // Must follow SetDataDir, since this reads the file in whichever folder is current.
    Preferences::Reload();
  }
  void TearDown() override {
    Paths::SetDataDir("");
    // The hook is global to the process. Left in place, it would also fire in the saves of later
    // tests.
    detail::SetAtomicWriteHook(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(Storage, PreferencesReadAbsentKeysAsEmptyAndSurviveAReload) {
  EXPECT_EQ(Preferences::GetString("SelectedLanguagePrefs"), "");
  EXPECT_EQ(Preferences::GetInt("PlayedFirstTime"), 0);
  EXPECT_EQ(Preferences::GetInt("PlayedFirstTime", 5), 5);
  Preferences::SetString("SelectedLanguagePrefs", "ar");
  // JSON kept inside a string value, with quotes and non-ASCII letters, must come back unchanged
  // after being escaped in the outer file.
  Preferences::SetString("SavedRegFillData", R"({"name":"نور","mail":null})");
  Preferences::SetInt("LastUserNum", -42);
  Preferences::SetInt("NeedToDownloadVoices", 1);
  Preferences::DeleteKey("NeedToDownloadVoices");
  EXPECT_FALSE(Preferences::HasKey("NeedToDownloadVoices"));
  EXPECT_EQ(Preferences::GetInt("SelectedLanguagePrefs"), 0);  // a string key read as int is absent
  ASSERT_TRUE(Preferences::Save());
  EXPECT_FALSE(Preferences::HasUnsavedChanges());

  Preferences::SetInt("Unsaved", 1);
  // Throws away what is only in memory and reads the file again, so the key set after the last
  // Save is gone.
  Preferences::Reload();  // as at the next start
  EXPECT_FALSE(Preferences::HasKey("Unsaved"));
  EXPECT_EQ(Preferences::GetString("SelectedLanguagePrefs"), "ar");
  EXPECT_EQ(Preferences::GetString("SavedRegFillData"), R"({"name":"نور","mail":null})");
  EXPECT_EQ(Preferences::GetInt("LastUserNum"), -42);
  EXPECT_EQ(Preferences::FilePath(), (dir.path / "preferences.json").string());

  Preferences::DeleteAll();
  Preferences::Save();
  Preferences::Reload();
  EXPECT_FALSE(Preferences::HasKey("LastUserNum"));
}

TEST_F(Storage, ACrashMidSaveLeavesTheOldFileIntact) {
  Preferences::SetString("CurVoicesBundleLang", "en");
  ASSERT_TRUE(Preferences::Save());
  std::string before = ReadFile(Preferences::FilePath());

  Preferences::SetString("CurVoicesBundleLang", "ar");
  Preferences::SetString("Padding", std::string(4096, 'x'));
  // The child gets a copy of the unsaved values, so its Save tries to write them while the
  // parent's memory and the old file stay separate.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // _exit ends the child without running destructors, so it cannot remove the shared temporary
    // folder. Status 3 proves the hook was reached; a save that never called it would end with 0
    // below.
    detail::SetAtomicWriteHook([] { _exit(3); });  // dies with half the new file written
    Preferences::Save();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 3);

  EXPECT_EQ(ReadFile(Preferences::FilePath()), before);
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetString("CurVoicesBundleLang"), "en");
  EXPECT_FALSE(Preferences::HasKey("Padding"));
  // A leftover from the crashed writer must not stop the next save from working.
  Preferences::SetInt("CanPlayBG", 1);
  ASSERT_TRUE(Preferences::Save());
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetInt("CanPlayBG"), 1);

  // The half-written temporary stays until it is old enough that no save can still be writing it.
  auto leftovers = [&] {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().filename().string().rfind("preferences.json.tmp.", 0) == 0) out.push_back(e.path());
    return out;
  };
  // Only the child's file is left, as the parent's own successful save leaves no temporary behind.
  ASSERT_EQ(leftovers().size(), 1u);
  Preferences::Reload();
  ASSERT_EQ(leftovers().size(), 1u) << "a recent one may belong to a save under way";
  // Backdates the file by an hour in place of waiting. Reload is what clears old leftovers, so the
  // next call removes it.
  fs::last_write_time(leftovers()[0], fs::file_time_type::clock::now() - std::chrono::hours(1));
  Preferences::Reload();
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(Preferences::GetInt("CanPlayBG"), 1);
}

// Two processes saving one preferences file at once: every save succeeds and every read finds a whole file.
// (With one fixed temporary name, one writer truncated the other's half-written file.)
TEST_F(Storage, TwoWritersOfOneFileNeverShareATemporaryFile) {
  // Set before the fork so that both processes run with the delay.
  detail::SetAtomicWriteHook([] { usleep(300); });  // widen the window between the two halves of a write
  auto writeMany = [](const char* who, int* failedSaves, int* badReads) {
    for (int i = 0; i < 150; ++i) {
      Preferences::SetString("writer", who);
      Preferences::SetString("Padding", std::string(2048, who[0]));
      Preferences::SetInt("round", i);
      if (!Preferences::Save()) ++*failedSaves;
      const std::string text = ReadFile(Preferences::FilePath());
      // The last argument turns exceptions off, so a broken text yields a discarded value that can
      // be counted. The file may hold the other process's data, so the check asks for a whole
      // object with the key and not for a particular writer.
      const auto doc = nlohmann::json::parse(text, nullptr, false);
      if (doc.is_discarded() || !doc.is_object() || !doc.contains("writer")) ++*badReads;
    }
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failed = 0, bad = 0;
    writeMany("child", &failed, &bad);
    // An exit status keeps only 8 bits, so a total of 256 would read as 0, a success. With 150
    // rounds and two possible failures in each, the sum can reach 300, hence the cap.
    _exit(std::min(failed + bad, 100));
  }
  int failed = 0, bad = 0;
  writeMany("parent", &failed, &bad);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other writer's failed saves and bad reads";
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(bad, 0);
}

// A second process on a data folder finds it taken and is told by whom; once the first ends, it is free.
TEST_F(Storage, TheDataFolderLockIsHeldByOneProcessAtATime) {
  // The child reports on ready once it has tried the lock, and the parent uses done to let it go.
  // This gives a fixed order without sleeping.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto lock = DataFolderLock::Acquire(dir.path.string(), &error);
    char c = lock ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    // Blocks while holding the lock, so the parent's attempt is certain to meet a living owner.
    if (read(done[0], &c, 1) != 1) _exit(2);
    // No destructor runs here, so it is the end of the process that frees the lock and not the
    // lock object's own cleanup.
    _exit(lock ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  std::string error;
  EXPECT_EQ(DataFolderLock::Acquire(dir.path.string(), &error), nullptr);
  // The message must name the holder's process number, the folder and the option for choosing
  // another one, so a user can act on it.
  EXPECT_NE(error.find("is in use by another zorvik (process " + std::to_string(child) + ")"), std::string::npos)
      << error;
  EXPECT_NE(error.find(dir.path.string()), std::string::npos);
  EXPECT_NE(error.find("--data-dir"), std::string::npos);
  c = 'x';
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  // The lock can be taken again only after the child has ended, so this wait must come before the
  // next Acquire.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);

  auto lock = DataFolderLock::Acquire(dir.path.string(), &error);
  ASSERT_NE(lock, nullptr) << error;
  EXPECT_EQ(DataFolderLock::Acquire(dir.path.string(), &error), nullptr) << "not twice, even in one process";
  lock.reset();
  // The returned lock is a temporary and is released at the end of this statement.
  EXPECT_NE(DataFolderLock::Acquire(dir.path.string(), &error), nullptr) << error;
  EXPECT_EQ(DataFolderLock::Acquire((dir.path / "missing").string(), &error), nullptr);
  EXPECT_NE(error.find("cannot open the lock file"), std::string::npos) << error;
}

TEST_F(Storage, UnreadablePreferencesStartEmptyAndAFailedSaveKeepsTheOldFile) {
  { std::ofstream(Preferences::FilePath()) << "{not json"; }
  Preferences::Reload();
  EXPECT_FALSE(Preferences::HasKey("anything"));
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "is not a JSON object"));

  { std::ofstream(Preferences::FilePath()) << R"({"kept":7})"; }
  Preferences::Reload();
  Preferences::SetInt("kept", 8);
  {
    // No file can be opened, so the temporary file cannot be created (this holds for root too).
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers probe memory through a pipe of their own; with no descriptor left they report every
    // checked pointer as bad, so this half runs in the plain build only.
    GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free descriptor number. If that is 5, then 0 to 4 are all in use, and
    // a limit of 5 leaves no number for a new file. Closing it again keeps the number only as a
    // measure.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit none = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise it again
    // without special rights.
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    // The result is stored and checked after the limit is restored, so that a failing check can
    // still open files for its report.
    const bool saved = Preferences::Save();
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_FALSE(saved);
  }
  // The change stays marked as unsaved, so the value 8 is still in memory for a later attempt
  // while the file keeps 7.
  EXPECT_TRUE(Preferences::HasUnsavedChanges());
  EXPECT_EQ(ReadFile(Preferences::FilePath()), R"({"kept":7})");
}

// A string that is not valid UTF-8 (a name cut inside a letter) must not make Save throw or drop the rest.
TEST_F(Storage, APreferenceThatIsNotValidUtf8StillSavesWithTheOtherKeys) {
  Preferences::SetString("SelectedLanguagePrefs", "ar");
  // The length is given explicitly: two bytes form one whole letter, and the third is the first
  // byte of a two-byte letter whose second is missing.
  Preferences::SetString("PlayerName", std::string("\xd9\x86\xd9", 3));  // the last letter is cut in half
  bool saved = false;
  EXPECT_NO_THROW(saved = Preferences::Save());
  EXPECT_TRUE(saved);
  EXPECT_FALSE(Preferences::HasUnsavedChanges());
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetString("SelectedLanguagePrefs"), "ar");
  // Checks only the start of the string, which leaves open what stands in for the broken byte.
  EXPECT_EQ(Preferences::GetString("PlayerName").rfind("\xd9\x86", 0), 0u);  // the whole letters survive
}

TEST_F(Storage, FilesRoundTripTextAndBytesAndListFolders) {
  std::string voices = Files::Combine(Paths::PersistentDataPath(), "ar/voices/");
  EXPECT_EQ(Files::CountFiles(voices), 0);  // a missing folder counts as empty
  // Neither "ar" nor "voices" exists yet, so the missing parent has to be created as well.
  ASSERT_TRUE(Files::CreateDirectory(voices));
  // Both sides bring a slash here. The joined path must match the spelling that ListFiles returns
  // further down.
  std::string text = Files::Combine(voices, "/b.json");
  ASSERT_TRUE(Files::WriteAllText(text, "نص عربي\n"));
  // Holds zero, line feed, carriage return and 255, values that text handling or a stop at the
  // first zero would damage.
  std::vector<std::uint8_t> bytes = {0, 255, 10, 0, 13};
  std::string bin = Files::Combine(voices, "a.bin");
  ASSERT_TRUE(Files::WriteAllBytes(bin, bytes));
  EXPECT_EQ(Files::ReadAllText(text), std::optional<std::string>("نص عربي\n"));
  EXPECT_EQ(Files::ReadAllBytes(bin), std::optional<std::vector<std::uint8_t>>(bytes));
  // b.json was written first, yet a.bin is listed first: the order follows the names and not the
  // time of creation.
  EXPECT_EQ(Files::ListFiles(voices), (std::vector<std::string>{bin, text}));
  // Exists answers for files only; a folder needs DirectoryExists.
  EXPECT_FALSE(Files::Exists(voices));
  EXPECT_TRUE(Files::DirectoryExists(voices));
  EXPECT_TRUE(Files::Delete(bin));
  EXPECT_FALSE(Files::Exists(bin));
  EXPECT_EQ(Files::ReadAllText(bin), std::nullopt);
  EXPECT_EQ(Files::CountFiles(voices), 1);
  // Unlike CreateDirectory, writing a file does not create the missing folder above it.
  EXPECT_FALSE(Files::WriteAllText(Files::Combine(voices, "missing/x.json"), "x"));
}

TEST_F(Storage, PersistentDataPathFollowsFlagThenEnvironmentThenXdgThenHome) {
  // Takes away the folder set by the fixture, which would otherwise win over the sources tested
  // here.
  Paths::SetDataDir("");
  TempDir home;
  struct Case {
    std::string flag, zorvikEnv, xdg;  // "" = not set
    std::string expected;
  };
  std::string h = home.path.string();
  std::vector<Case> cases = {
      {"/tmp/zorvik-flag-dir/", "/tmp/zorvik-env-dir", "/tmp/xdg", "/tmp/zorvik-flag-dir"},
      {"", "/tmp/zorvik-env-dir", "/tmp/xdg", "/tmp/zorvik-env-dir"},
      {"", "", h + "/xdg", h + "/xdg/zorvik"},
      {"", "", "relative/xdg", h + "/.local/share/zorvik"},
      {"", "", "", h + "/.local/share/zorvik"},
  };
  EnvVar homeVar("HOME", h.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // These guards live for one round, so each case starts from the same environment. A null value
    // unsets the variable.
    EnvVar z("ZORVIK_DATA_DIR", c.zorvikEnv.empty() ? nullptr : c.zorvikEnv.c_str());
    EnvVar x("XDG_DATA_HOME", c.xdg.empty() ? nullptr : c.xdg.c_str());
    Paths::SetDataDir(c.flag);
    // The flag's trailing slash is dropped, and a relative XDG path is passed over in favour of
    // HOME.
    EXPECT_EQ(Paths::PersistentDataPath(), c.expected);
    // Asking for the path also creates the folder, including the levels between.
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  Paths::SetDataDir("");
  // These two lie outside the temporary folders, so no destructor would remove them.
  fs::remove_all("/tmp/zorvik-flag-dir");
  fs::remove_all("/tmp/zorvik-env-dir");
}

TEST_F(Storage, ResourcesLoadByNameRefuseEscapesAndTakeOverrides) {
  TempDir res;
  fs::create_directories(res.path / "Quiz");
  { std::ofstream(res.path / "Quiz" / "UIText.json") << R"({"allText":[]})"; }
  { std::ofstream(res.path / "testReport.txt") << "plain"; }
  { std::ofstream(dir.path / "secret.json") << "no"; }
  Paths::SetResourcesDir(res.path.string());

  // The name carries no extension: this one finds a .json file and the next finds a .txt.
  EXPECT_EQ(Resources::LoadText("Quiz/UIText"), std::optional<std::string>(R"({"allText":[]})"));
  EXPECT_EQ(Resources::LoadText("testReport"), std::optional<std::string>("plain"));
  EXPECT_EQ(Resources::LoadText("Quiz/Missing"), std::nullopt);
  // Both temporary folders sit side by side in /tmp, so this path leads to the real secret.json.
  // Getting nothing back therefore means a refusal and not a missing file.
  std::string escape = "../" + dir.path.filename().string() + "/secret";
  EXPECT_EQ(Resources::LoadText(escape), std::nullopt);
  EXPECT_EQ(Resources::LoadText("/etc/hostname"), std::nullopt);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "refused resource name"));

  Resources::OverrideText("Quiz/UIText", "override");
  EXPECT_EQ(Resources::LoadText("Quiz/UIText"), std::optional<std::string>("override"));
  Resources::ClearOverrides();
  // Clearing the overrides brings the file's own text back. LoadBytes is given the full file name,
  // extension included.
  EXPECT_EQ(Resources::LoadBytes("Quiz/UIText.json"), std::optional<std::string>(R"({"allText":[]})"));
  Paths::SetResourcesDir("");
}

TEST_F(Storage, BuiltInResourcesShipWithTheGame) {
  // The installed folder is the default; it exists in the source tree.
  EXPECT_EQ(Paths::ResourcesPath(), std::string(ZORVIK_SOURCE_DIR) + "/resources");
}

TEST_F(Storage, LogKeepsLevelsAndExactTextsInTheCaptureSink) {
  Log::ClearCaptured();
  Log::Info("PlayerTurn\tinfo");
  Log::Warning("careful");
  Log::Error("Reseting Game Session");
  auto lines = Log::Captured();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_EQ(lines[0].text, "PlayerTurn\tinfo");
  EXPECT_EQ(lines[1].level, LogLevel::Warning);
  EXPECT_EQ(lines[2].level, LogLevel::Error);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Reseting"));
  EXPECT_FALSE(Log::Contains(LogLevel::Info, "Reseting"));
  // Counts matching texts across all levels: Player, careful and Reseting each contain an "e", and
  // a line with several still counts once.
  EXPECT_EQ(Log::Count("e"), 3u);

  std::string file = (dir.path / "device.log").string();
  ASSERT_TRUE(Log::SetFile(file));
  Log::Error("to the file");
  Log::SetFile("");
  std::string text = ReadFile(file);
  EXPECT_NE(text.find(" E to the file\n"), std::string::npos);
  // Lines logged before SetFile are not written to the file afterwards, even though the capture
  // still holds them.
  EXPECT_EQ(text.find("Reseting"), std::string::npos);
  Log::ClearCaptured();
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(Storage, TheTerminalShowsWarningsAndErrorsWhileTheFileGetsEveryLine) {
  const std::string file = (dir.path / "game.log").string();
  ASSERT_TRUE(Log::SetFile(file));
  Log::SetEcho(true);
  Log::SetTerminalLevel(LogLevel::Warning);
  ::testing::internal::CaptureStderr();
  Log::Info("scene loaded");
  Log::Warning("no sound device");
  // Four lines long. At the Warning level the terminal shows the first and replaces the others
  // with "3 more lines" and the file's path; the file itself gets the full text.
  Log::Error("Reading UIText From Resources : {\n  \"a\": 1,\n  \"b\": 2\n}");
  const std::string quiet = ::testing::internal::GetCapturedStderr();
  // With Info shown as well, a message of several lines is printed whole and not shortened.
  Log::SetTerminalLevel(LogLevel::Info);
  ::testing::internal::CaptureStderr();
  Log::Info("verbose line");
  Log::Error("two\nlines");
  const std::string verbose = ::testing::internal::GetCapturedStderr();
  // Echo and file are switched off before the checks, so a failure here does not leave them on for
  // later tests.
  Log::SetEcho(false);
  Log::SetFile("");

  EXPECT_EQ(quiet, "[W] no sound device\n[E] Reading UIText From Resources : { ... (3 more lines in " + file + ")\n");
  EXPECT_EQ(verbose, "[I] verbose line\n[E] two\nlines\n");
  const std::string text = ReadFile(file);
  for (const char* line : {" I scene loaded\n", " W no sound device\n", "  \"b\": 2\n}\n", " I verbose line\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(Storage, ALogFilePastItsCapIsMovedAsideAtOpen) {
  const std::string file = (dir.path / "game.log").string();
  ASSERT_TRUE(Log::SetFile(file, 64));
  // Each message has 36 characters, so four of them come to at least 144, well past the cap of 64.
  for (int i = 0; i < 4; ++i) Log::Info("a line long enough to pass the cap " + std::to_string(i));
  ASSERT_TRUE(Log::SetFile(file, 64));  // the next start
  Log::Info("fresh");
  Log::SetFile("");
  // The last of the four lines is in the moved file and not in the new one, so the old log was set
  // aside before "fresh" was written.
  EXPECT_NE(ReadFile(file + ".1").find("cap 3"), std::string::npos);
  const std::string now = ReadFile(file);
  EXPECT_NE(now.find("fresh"), std::string::npos);
  EXPECT_EQ(now.find("cap 3"), std::string::npos);
}

}  // namespace
