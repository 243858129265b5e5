#pragma once
// The zorvik-services daemon: one event loop, a set of services, shared flags and signal handling.
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/daemon/AdminCommands.h"
#include "services/daemon/Service.h"
#include "services/net/LineConnection.h"

namespace services {

class Daemon {
 public:
  Daemon();
  void Add(std::unique_ptr<Service> service);

  // Parses flags, starts every service and runs the loop until a signal or a stop request.
  // Returns the process exit code (2 for bad flags or a failed start).
  int Run(int argc, char** argv);

  // Parse and start without running the loop (tests drive io() themselves).
  int Prepare(const std::vector<std::string>& args, std::string& output);
  void RequestStop();
  boost::asio::io_context& io() { return io_; }
  // The ports the started services are bound to, by name ("realtime", "chat", "voice", "content", "admin").
  const std::map<std::string, uint16_t>& ports() const { return ports_; }

 private:
  void StopServices();

  boost::asio::io_context io_;
  AdminCommands admin_;  // outlives the services whose handlers it holds
  AdminPort adminPort_{io_};  // the one admin port, on loopback (--admin)
  bool adminEnabled_ = false;
  uint16_t adminPortNumber_ = 0;
  std::vector<std::unique_ptr<Service>> services_;
  std::string address_ = "127.0.0.1";
  std::string portsFile_;
  std::map<std::string, uint16_t> ports_;
  bool verbose_ = false;
  bool ownsLog_ = false;
  std::string logFile_;
  bool stopped_ = false;
};

}  // namespace services
