/*
 * Runs a set of services on one io_context, from flag parsing to shutdown. Prepare collects the
 * flags, starts the services in the order they were added, opens the admin port if asked and
 * writes the ports file; Run adds signal handling and the loop itself. A signal or a stop request
 * goes through RequestStop, which stops the services on the loop and then ends it. Services must
 * be added before Prepare, since that is where their flags are registered and they are started.
 */
#include "services/daemon/Daemon.h"

#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "services/daemon/Log.h"

namespace services {

namespace {

// {"content":8765,"realtime":47310,...} written to a temporary file and renamed, so a reader that sees
// the file sees all of it.
bool WritePortsFile(const std::string& path, const std::map<std::string, uint16_t>& ports, std::string& error) {
  std::string text = "{";
  for (const auto& [name, port] : ports) {
    if (text.size() > 1) text += ",";
    text += "\"" + name + "\":" + std::to_string(port);
  }
  text += "}\n";
  // Next to the target, so the rename stays within one folder.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      error = "cannot write " + temp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

constexpr const char* kAbout =
    "zorvik-services: the stand-in services of zorvik on one event loop: realtime rooms, chat, voice and\n"
    "the web content service. The terminal shows warnings and errors; --log-file keeps every line.\n";

// Empty when neither variable is set, which Prepare takes as no log file.
std::string DefaultLogFile() {
  namespace fs = std::filesystem;
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
  else return "";
  return (base / "zorvik-services" / "zorvik-services.log").string();
}

}  // namespace

Daemon::Daemon() : logFile_(DefaultLogFile()) {}

void Daemon::Add(std::unique_ptr<Service> service) { services_.push_back(std::move(service)); }

// Returns 0 when everything has started, -1 when help was asked for and 2 on an error; output
// holds the text to print in the last two cases.
int Daemon::Prepare(const std::vector<std::string>& args, std::string& output) {
  FlagSet flags;
  flags.AddAddress("address", &address_, "address every service listens on");
  flags.AddString("ports-file", &portsFile_,
                  "once every service listens, write their ports here as JSON ({\"realtime\":47310,...})");
  flags.AddBool("verbose", &verbose_, "show every log line on the terminal, not only warnings and errors");
  flags.AddString("log-file", &logFile_, "append every log line to this file (\"\" = none)");
  flags.AddBool("admin", &adminEnabled_,
                "open the admin port on loopback (kick, drop, latency, dump, shutdown, and the services' "
                "\"<service> ...\" commands)");
  flags.AddPort("admin-port", &adminPortNumber_, "admin port (turns the admin port on); 0 with --admin = any free port");
  // Must come before Parse, which refuses flags it does not know.
  for (auto& s : services_) s->AddFlags(flags);
  std::string error;
  if (!flags.Parse(args, error)) {
    output = "zorvik-services: " + error + "\n" + flags.Usage("zorvik-services", kAbout);
    return 2;
  }
  if (flags.helpRequested()) {
    output = flags.Usage("zorvik-services", kAbout);
    return -1;
  }
  if (ownsLog_) {  // the program's own run; tests that drive Prepare keep their log as it is
    SetTerminalLevel(verbose_ ? LogLevel::Info : LogLevel::Warning);
    if (!logFile_.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(logFile_).parent_path(), ec);
      // A log file that cannot be written costs a warning, not the start.
      if (!SetLogFile(logFile_)) LogWarning("zorvik-services: cannot write the log file " + logFile_);
    }
  }
  DaemonContext context{io_, address_, [this] { RequestStop(); }, admin_, ports_, flags};
  auto fail = [&](const std::string& why) {
    output = "zorvik-services: " + why + "\n";
    // The loop never ran: mark it stopped so services that wait on it stop in place.
    io_.stop();
    // This also reaches services whose Start was never called, so Stop must cope with that.
    StopServices();
    return 2;
  };
  for (auto& s : services_)
    if (!s->Start(context, error)) return fail(s->Name() + " failed to start: " + error);
  if (adminEnabled_ || adminPortNumber_ != 0) {  // naming a port asks for the admin port
    try {
      adminPort_.listen("daemon", adminPortNumber_, [this](const std::string& line) { return admin_.Answer(line); });
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    ports_["admin"] = adminPort_.port();
    LogInfo("zorvik-services: admin on 127.0.0.1:" + std::to_string(adminPort_.port()));
  }
  // Comes last, since ports_ is complete only once the services and the admin port are up.
  if (!portsFile_.empty() && !WritePortsFile(portsFile_, ports_, error)) return fail(error);
  return 0;
}

void Daemon::RequestStop() {
  // Posted rather than run here, so a handler inside a service can ask for the stop without that
  // service being stopped beneath it, and other threads may call this too.
  boost::asio::post(io_, [this] {
    StopServices();
    // One more turn first, so the admin answer that asked for the stop ("shutdown" -> "ok") is written.
    boost::asio::post(io_, [this] { io_.stop(); });
  });
}

void Daemon::StopServices() {
  // Reached from a failed start, from RequestStop and again at the end of Run; only the first call
  // acts.
  if (stopped_) return;
  stopped_ = true;
  // Reverse of the start order, so a service stops before those started ahead of it.
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) (*it)->Stop();
  adminPort_.close();
}

int Daemon::Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string output;
  ownsLog_ = true;
  int rc = Prepare(args, output);
  if (rc == -1) {
    std::fputs(output.c_str(), stdout);
    return 0;
  }
  if (rc != 0) {
    std::fputs(output.c_str(), stderr);
    return rc;
  }
  // A write to a closed connection then fails with an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  boost::asio::signal_set signals(io_, SIGINT, SIGTERM);
  // The pending wait also counts as work, so run() does not return while the services are idle.
  signals.async_wait([this](const boost::system::error_code& ec, int sig) {
    if (ec) return;
    LogInfo("zorvik-services: signal " + std::to_string(sig) + ", stopping");
    RequestStop();
  });
  LogInfo("zorvik-services: running");
  io_.run();
  StopServices();
  LogInfo("zorvik-services: stopped");
  return 0;
}

}  // namespace services
