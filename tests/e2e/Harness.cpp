/*
 * Forks child processes with their output sent to files, then learns how they are doing by polling
 * exit states and reading the files they write. Services are started first and report their ports
 * in a JSON file, and those ports become flags for every device added later. Devices get a script
 * file and answer with an events file, which is parsed afresh on each query, so no pipe or thread
 * links test and child. Waiting is done by short sleeps against a steady-clock deadline, and the
 * collected exit status of a child decides whether it may still be signalled.
 */
#include "e2e/Harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "http/Request.h"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A file that cannot be opened reads as empty, so callers can poll for output a child has not
// created yet.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// Walks back over line breaks until it has passed the wanted number of lines. For "a\nb\nc\n" and
// 2, the final break is skipped, the break before c counts 1, the one before b counts 2, and
// "b\nc\n" is returned. Text with fewer lines comes back whole.
std::string Tail(const std::string& text, std::size_t lines) {
  if (text.empty()) return text;
  std::size_t pos = text.size();
  if (pos > 0 && text[pos - 1] == '\n') --pos;  // the last line's own break
  for (std::size_t n = 0; pos > 0;) {
    const std::size_t nl = text.rfind('\n', pos - 1);
    if (nl == std::string::npos) break;
    if (++n == lines) return text.substr(nl + 1);
    pos = nl;
  }
  return text;
}

// The cast is needed because a duration in fractional seconds does not convert implicitly to the
// clock's whole ticks.
Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

// ---------------------------------------------------------------- Child

Child::Child(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& stderrPath) {
  // Everything the child needs is made before fork: after it only async-signal-safe calls are made.
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the fork; execv takes non-const
  // pointers, hence the cast.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Close-on-exec drops these descriptors in the new program, while the copies dup2 makes on 1 and
  // 2 do not inherit that flag and stay open.
  const int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) {
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
    throw std::runtime_error("cannot create the output files of " + argv[0]);
  }
  // Taken before the fork so the child can compare it with getppid: if the parent died before the
  // death signal was requested, that signal would never arrive, and the child exits by itself
  // instead.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // dies with the test process, whatever ends it
    if (::getppid() != parent) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
  ::setpgid(pid_, pid_);  // also from this side, so a kill of the group never misses an early child
}

Child::~Child() { Kill(); }

// Collects the exit status at most once and keeps it in status_. Without blocking, a child that
// still runs makes waitpid return 0 and status_ stays empty. An exit with 3 is stored as 3, an end
// by SIGKILL (9) as 137, and a failed wait as -1.
void Child::Reap(bool block) {
  if (pid_ <= 0 || status_) return;
  int st = 0;
  const pid_t r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  if (r == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  else if (r < 0) status_ = -1;
}

bool Child::Running() {
  Reap(false);
  return pid_ > 0 && !status_;
}

std::optional<int> Child::ExitCode() {
  Reap(false);
  return status_;
}

bool Child::WaitExit(double seconds) {
  const auto end = After(seconds);
  // The state is checked before the clock, so a child that has already ended gives true even with
  // zero seconds; WaitAll relies on this.
  while (Running()) {
    if (Clock::now() >= end) return false;
    Nap();
  }
  return true;
}

void Child::Terminate(double graceSeconds) {
  if (!Running()) return;
  ::kill(-pid_, SIGTERM);
  if (!WaitExit(graceSeconds)) Kill();
}

void Child::Kill() {
  if (pid_ <= 0) return;
  // Once the status is collected the system may give the pid to another process, so no signal is
  // sent after that.
  if (!status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
  }
  // Blocks until the child is gone, so no zombie is left and the exit code is known when Kill
  // returns.
  Reap(true);
}

// ---------------------------------------------------------------- Services

Services::Services(const std::string& folder, const std::vector<std::string>& extraFlags) : folder_(folder) {
  fs::create_directories(folder_);
  const std::string portsFile = folder_ + "/ports.json";
  // Port 0 lets the system pick free ports, so sessions running side by side do not collide; the
  // chosen numbers come back through the ports file.
  std::vector<std::string> argv = {ZORVIK_SERVICES_BIN, "--address", "127.0.0.1", "--realtime-port", "0",
                                   "--admin", "--chat-port", "0", "--voice-port", "0", "--content-port",
                                   "0", "--content", ZORVIK_SAMPLE_CONTENT, "--reports", ":memory:", "--ports-file",
                                   portsFile, "--log-file", folder_ + "/services.log"};
  argv.insert(argv.end(), extraFlags.begin(), extraFlags.end());
  child_ = std::make_unique<Child>(argv, folder_ + "/stdout.txt", folder_ + "/stderr.txt");
  const auto end = After(15);
  while (!fs::exists(portsFile)) {
    // An early exit is reported at once with its output rather than after the full wait. Throwing
    // here still ends the process, because child_ is already built and its destructor kills it.
    if (!child_->Running())
      throw std::runtime_error("zorvik-services stopped at start (exit " + std::to_string(child_->ExitCode().value_or(-1)) +
                               "):\n" + StderrTail());
    if (Clock::now() >= end) throw std::runtime_error("zorvik-services wrote no ports in 15 s:\n" + StderrTail());
    Nap();
  }
  // Parsing without exceptions yields a discarded value for bad JSON, which the object check then
  // rejects along with any other non-object.
  const auto ports = Json::parse(ReadAll(portsFile), nullptr, false);
  if (!ports.is_object()) throw std::runtime_error("zorvik-services wrote an unreadable ports file");
  for (const auto& [name, port] : ports.items())
    if (port.is_number_integer()) ports_[name] = port.get<int>();
}

int Services::port(const std::string& name) const {
  auto it = ports_.find(name);
  if (it == ports_.end()) throw std::runtime_error("zorvik-services has no " + name + " port");
  return it->second;
}

std::vector<std::string> Services::GameFlags() const {
  // Throws through port() if one of these four services reported no port.
  return {"--realtime-host", "127.0.0.1", "--realtime-port", std::to_string(port("realtime")),
          "--chat-host",     "127.0.0.1", "--chat-port",     std::to_string(port("chat")),
          "--voice-host",    "127.0.0.1", "--voice-port",    std::to_string(port("voice")),
          "--content-host",  "http://127.0.0.1:" + std::to_string(port("content"))};
}

std::string Services::StderrTail() const {
  return Tail(ReadAll(folder_ + "/stderr.txt"), 10) + Tail(ReadAll(folder_ + "/services.log"), 10);
}

// ---------------------------------------------------------------- Device

Device::Device(std::string name, const std::string& folder, const std::string& script,
               const std::vector<std::string>& flags, const DeviceOptions& options)
    : name_(std::move(name)), folder_(folder), dataDir_(folder + "/data"), eventsPath_(folder + "/events.jsonl") {
  // Also creates the device folder above it, which the script and output files need.
  fs::create_directories(dataDir_);
  const std::string scriptPath = folder_ + "/script.txt";
  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before the driver starts.
  std::ofstream(scriptPath, std::ios::binary) << script;
  std::ostringstream scale;
  scale << options.timeScale;
  std::vector<std::string> argv = {ZORVIK_E2E_DRIVER, "--script",   scriptPath,    "--events",
                                   eventsPath_,       "--clock",    options.clock, "--data-dir",
                                   dataDir_,          "--time-scale", scale.str(), "--shot-on-error",
                                   folder_ + "/error.png"};
  argv.insert(argv.end(), flags.begin(), flags.end());
  argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
  child_ = std::make_unique<Child>(argv, folder_ + "/stdout.txt", folder_ + "/stderr.txt");
}

std::vector<Json> Device::Events() const {
  std::vector<Json> out;
  const std::string text = ReadAll(eventsPath_);
  std::size_t start = 0;
  // Only text up to a line break is parsed; a line still being written is left for a later call.
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    auto j = Json::parse(text.substr(start, nl - start), nullptr, false);
    // A complete line that is not valid JSON is kept as an "unreadable" event, so it shows up in
    // Describe instead of throwing.
    out.push_back(j.is_discarded() ? Json{{"event", "unreadable"}, {"line", text.substr(start, nl - start)}} : j);
  }
  return out;
}

std::vector<Json> Device::Events(const std::string& kind) const {
  std::vector<Json> out;
  for (auto& e : Events())
    if (e.value("event", "") == kind) out.push_back(std::move(e));
  return out;
}

std::optional<std::string> Device::Error() const {
  auto errors = Events("error");
  if (errors.empty()) return std::nullopt;
  return errors.front().value("message", "");
}

bool Device::Ok() const {
  auto ends = Events("end");
  // A device that was killed before writing its "end" event counts as not ok.
  return !ends.empty() && ends.back().value("ok", false);
}

bool Device::WaitFor(const std::function<bool(const Json&)>& match, double seconds) {
  const auto end = After(seconds);
  for (;;) {
    const bool running = Running();  // before reading, so the last lines of an ended device are seen
    for (const auto& e : Events())
      if (match(e)) return true;
    if (!running || Clock::now() >= end) return false;
    Nap();
  }
}

std::string Device::Describe() {
  std::ostringstream s;
  s << "device " << name_ << " (" << folder_ << "): ";
  if (auto rc = ExitCode()) s << "exit " << *rc;
  else s << "running";
  if (killedAtDeadline_) s << ", killed at the deadline";
  if (auto e = Error()) s << ", error: " << *e << " (the screen then: " << folder_ << "/error.png)";
  s << "\n  last events:\n";
  const auto events = Events();
  // With 20 events this starts at 12; the size test keeps the unsigned subtraction from wrapping
  // when there are fewer than 8.
  for (std::size_t i = events.size() > 8 ? events.size() - 8 : 0; i < events.size(); ++i)
    s << "    " << events[i].dump() << "\n";
  s << "  last game log lines:\n" << Tail(ReadAll(dataDir_ + "/zorvik.log"), 12);
  const std::string err = ReadAll(folder_ + "/stderr.txt");
  s << "  driver output:\n" << Tail(err, 6) << "\n";
  // A sanitizer's report ends in its summary: the head of it says where.
  if (const std::size_t at = err.find("==ERROR: "); at != std::string::npos)
    s << "  sanitizer report:\n" << err.substr(at, 4000) << "\n";
  return s.str();
}

// ---------------------------------------------------------------- Session

Session::Session() {
  std::string pattern = (fs::temp_directory_path() / "zorvik-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
}

Session::~Session() {
  devices_.clear();  // every driver killed first, then the services
  services_.reset();
  const char* keep = std::getenv("ZORVIK_E2E_KEEP");
  std::error_code ec;
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  if (!keep || std::string(keep) != "1") fs::remove_all(folder_, ec);
}

Services& Session::StartServices(const std::vector<std::string>& extraFlags) {
  services_ = std::make_unique<Services>(folder_ + "/services", extraFlags);
  return *services_;
}

Device& Session::AddDevice(const std::string& name, const std::string& script, const DeviceOptions& options) {
  std::vector<std::string> flags;
  // Services must be started before the device is added, or it gets no address flags.
  if (services_) flags = services_->GameFlags();
  // The name is also the folder name, so it must be unique within the session. Holding devices by
  // pointer keeps earlier returned references valid when the vector grows.
  devices_.push_back(std::make_unique<Device>(name, folder_ + "/" + name, script, flags, options));
  return *devices_.back();
}

bool Session::WaitAll(double seconds) {
  const auto end = After(seconds);
  bool all = true;
  for (auto& d : devices_) {
    // All devices share one deadline: with 50 seconds, if the first takes 30, the second has 20
    // left. Past the deadline the wait is clamped to zero, so a device that has ended by then is
    // not marked as killed.
    const double left = std::chrono::duration<double>(end - Clock::now()).count();
    if (!d->WaitExit(std::max(0.0, left))) {
      d->killedAtDeadline_ = true;
      d->Kill();
      all = false;
    }
  }
  return all;
}

std::string Session::Report() {
  std::string out;
  for (auto& d : devices_) out += d->Describe();
  if (services_) out += "services:\n" + services_->StderrTail() + "\n";
  return out;
}

// Grouping by player drops the interleaving between players. Moves 1 to 5, 2 to 3, then 1 to 9
// with a jump give player 1 (5, false), (9, true) and player 2 (3, false).
std::map<int, std::vector<std::tuple<int, bool>>> Moves(const Device& device) {
  std::map<int, std::vector<std::tuple<int, bool>>> out;
  for (const auto& e : device.Events("move"))
    out[e.value("player", 0)].emplace_back(e.value("to", -1), e.value("jump", false));
  return out;
}

std::string ReadText(const std::string& path) { return ReadAll(path); }

std::pair<long, std::string> Admin(int port, const std::string& method, const std::string& path,
                                   const std::string& body) {
  // Any method other than "POST" is sent as a GET, and body is then ignored.
  auto req = method == "POST" ? http::Request::Post("http://127.0.0.1:" + std::to_string(port) + path, body)
                              : http::Request::Get("http://127.0.0.1:" + std::to_string(port) + path);
  req->Send();
  while (!req->IsDone()) {
    // The request is driven from this thread by pumping until it reports done.
    http::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return {req->responseCode(), req->text()};
}

std::vector<std::string> WaitForReports(int port, std::size_t count, double seconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::string> bodies;
  do {
    // Each round starts over, so reports seen in an earlier reply are not counted twice.
    bodies.clear();
    const auto [status, text] = Admin(port, "GET", "/_admin/reports");
    if (status == 200) {
      const auto list = nlohmann::json::parse(text);
      for (const auto& r : list["reports"]) bodies.push_back(r["body"].get<std::string>());
    }
    if (bodies.size() >= count) break;
    // The loop tests the time only after a request, so at least one is made; on timeout the result
    // may hold fewer than count, which the caller has to check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (Clock::now() < end);
  return bodies;
}

}  // namespace e2e
