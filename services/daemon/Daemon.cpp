#include "daemon/Daemon.h"

#include <asio/post.hpp>
#include <asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "daemon/Log.h"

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

}  // namespace

Daemon::Daemon() = default;

void Daemon::Add(std::unique_ptr<Service> service) { services_.push_back(std::move(service)); }

int Daemon::Prepare(const std::vector<std::string>& args, std::string& output) {
  FlagSet flags;
  flags.AddAddress("address", &address_, "address every service listens on");
  flags.AddString("ports-file", &portsFile_,
                  "once every service listens, write their ports here as JSON ({\"realtime\":47310,...})");
  for (auto& s : services_) s->AddFlags(flags);
  std::string error;
  if (!flags.Parse(args, error)) {
    output = "zorvik-services: " + error + "\n" + flags.Usage("zorvik-services");
    return 2;
  }
  if (flags.helpRequested()) {
    output = flags.Usage("zorvik-services");
    return -1;
  }
  DaemonContext context{io_, address_, [this] { RequestStop(); }, admin_, ports_, flags};
  auto fail = [&](const std::string& why) {
    output = "zorvik-services: " + why + "\n";
    // The loop never ran: mark it stopped so services that wait on it stop in place.
    io_.stop();
    StopServices();
    return 2;
  };
  for (auto& s : services_)
    if (!s->Start(context, error)) return fail(s->Name() + " failed to start: " + error);
  if (!portsFile_.empty() && !WritePortsFile(portsFile_, ports_, error)) return fail(error);
  return 0;
}

void Daemon::RequestStop() {
  asio::post(io_, [this] {
    StopServices();
    io_.stop();
  });
}

void Daemon::StopServices() {
  if (stopped_) return;
  stopped_ = true;
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) (*it)->Stop();
}

int Daemon::Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string output;
  int rc = Prepare(args, output);
  if (rc == -1) {
    std::fputs(output.c_str(), stdout);
    return 0;
  }
  if (rc != 0) {
    std::fputs(output.c_str(), stderr);
    return rc;
  }
  std::signal(SIGPIPE, SIG_IGN);
  asio::signal_set signals(io_, SIGINT, SIGTERM);
  signals.async_wait([this](const std::error_code& ec, int sig) {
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
