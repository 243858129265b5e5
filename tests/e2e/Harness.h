#pragma once
// End-to-end sessions: zorvik-services on ephemeral ports and two to four devices, each a driver process
// with its own data folder playing a script; the test reads what each device saw (its JSON-line events).
//
//   e2e::Session s;
//   s.StartServices();
//   auto& ann = s.AddDevice("ann", "start-local-game Ann\nplay-to-finish correct 60\n");
//   ASSERT_TRUE(s.WaitAll(50)) << s.Report();
//   EXPECT_TRUE(ann.Ok()) << s.Report();
//   EXPECT_EQ(e2e::Moves(ann), e2e::Moves(bob));
//
// Every child runs in its own process group and is killed with it when the session ends, on every exit
// path of a test (failed assertions and exceptions included); a child also dies when the test process
// itself dies (a ctest timeout). The session's temporary folder goes with it (ZORVIK_E2E_KEEP=1 keeps it).
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace e2e {

using Json = nlohmann::ordered_json;

// The first start of a device with an empty data folder, as a player goes through it: the sample content
// is downloaded, the restart screen is tapped, and the reloaded scene finds its content current.
inline constexpr const char* kFirstStart =
    "wait-object ContentCanvas/RestartScreen/RestartPanel/RestartBtn 40\n"
    "tap ContentCanvas/RestartScreen/RestartPanel/RestartBtn\n"
    "wait-reload 10\n"
    "wait-log \"$$$# Last Download was successful\" 20\n"
    "wait-gone ContentCanvas/AutoUpdateCanvas 10\n";

// One child process; killed with its process group when destroyed.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& stderrPath);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // The exit code once it ended; 128 + the signal when a signal ended it.
  std::optional<int> ExitCode();
  // Waits up to `seconds` of wall time for it to end.
  bool WaitExit(double seconds);
  // SIGTERM, then SIGKILL after `graceSeconds`.
  void Terminate(double graceSeconds);
  void Kill();

 private:
  void Reap(bool block);
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class Services {
 public:
  Services(const std::string& folder, const std::vector<std::string>& extraFlags);
  // The bound port of "realtime", "chat", "voice", "content" or "admin".
  int port(const std::string& name) const;
  // The game flags that point a device at these services.
  std::vector<std::string> GameFlags() const;
  bool Running() { return child_->Running(); }
  pid_t pid() const { return child_->pid(); }
  // Gone at once, as a crashed or unplugged server is.
  void Kill() { child_->Kill(); }
  std::string StderrTail() const;

 private:
  std::string folder_;
  std::unique_ptr<Child> child_;
  std::map<std::string, int> ports_;
};

struct DeviceOptions {
  // "manual": frames as fast as they run (one device alone); "wall": paced to the wall clock, as devices
  // that play each other need.
  std::string clock = "manual";
  double timeScale = 1;
  std::vector<std::string> extraArgs;  // more driver or game flags
};

class Device {
 public:
  Device(std::string name, const std::string& folder, const std::string& script, const std::vector<std::string>& flags,
         const DeviceOptions& options);

  const std::string& name() const { return name_; }
  const std::string& dataDir() const { return dataDir_; }
  // The events written so far, in order; Events(kind) only those of one kind.
  std::vector<Json> Events() const;
  std::vector<Json> Events(const std::string& kind) const;
  // The first "error" event's message, if any.
  std::optional<std::string> Error() const;
  // It wrote its "end" event with ok true.
  bool Ok() const;
  bool Running() { return child_->Running(); }
  pid_t pid() const { return child_->pid(); }
  std::optional<int> ExitCode() { return child_->ExitCode(); }
  // Ended by the session because it outran its time.
  bool killedAtDeadline() const { return killedAtDeadline_; }
  // Waits up to `seconds` for an event that `match` accepts (false when the device ends first).
  bool WaitFor(const std::function<bool(const Json&)>& match, double seconds);
  bool WaitExit(double seconds) { return child_->WaitExit(seconds); }
  void Kill() { child_->Kill(); }
  // Exit, error and the last events and log lines, for failure messages.
  std::string Describe();

 private:
  friend class Session;
  std::string name_, folder_, dataDir_, eventsPath_;
  std::unique_ptr<Child> child_;
  bool killedAtDeadline_ = false;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // zorvik-services with the sample content, every port ephemeral; throws with its output when it does
  // not come up.
  Services& StartServices(const std::vector<std::string>& extraFlags = {});
  Services& services() { return *services_; }
  // A device playing `script` against the started services (or none), in a data folder of its own.
  Device& AddDevice(const std::string& name, const std::string& script, const DeviceOptions& options = {});
  Device& device(std::size_t i) { return *devices_.at(i); }
  // Waits until every device ended, at most `seconds` of wall time; the ones still running then are killed
  // (killedAtDeadline) and the result is false.
  bool WaitAll(double seconds);
  std::string Report();
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::unique_ptr<Services> services_;
  std::vector<std::unique_ptr<Device>> devices_;
};

// A whole file, "" when it cannot be read.
std::string ReadText(const std::string& path);

// Status and body of a call to the content service's test hooks (the services started with --test-hooks).
std::pair<long, std::string> Admin(int port, const std::string& method, const std::string& path,
                                   const std::string& body = "");

// The report bodies the content service stored, once there are at least `count` (or `seconds` passed).
std::vector<std::string> WaitForReports(int port, std::size_t count, double seconds = 20);

// A device's "move" events as (player, block, jump), in the order it saw them, per player.
std::map<int, std::vector<std::tuple<int, bool>>> Moves(const Device& device);

}  // namespace e2e
