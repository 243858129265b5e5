#pragma once
// One service hosted by the daemon. A service adds its flags, then is started on the daemon's
// event loop (it may also run threads of its own, e.g. an HTTP server) and stopped at exit.
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <functional>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "services/daemon/AdminCommands.h"
#include "services/daemon/Flags.h"

namespace services {

struct DaemonContext {
  boost::asio::io_context& io;
  std::string address;                 // --address: where every service listens unless it has its own flag
  std::function<void()> requestStop;   // stops the whole daemon (admin "shutdown", signals)
  AdminCommands& admin;                // register "<prefix> ..." commands for the daemon's admin port
  std::map<std::string, uint16_t>& ports;  // a started service notes its bound ports here ("realtime", ...)
  const FlagSet& flags;                // the parsed flags, for defaults that follow another service's flag
};

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string Name() const = 0;
  virtual void AddFlags(FlagSet& flags) = 0;
  // Called after flags are parsed. False (with a message) aborts the daemon start.
  virtual bool Start(DaemonContext& context, std::string& error) = 0;
  // Called on the event loop thread when the daemon stops.
  virtual void Stop() = 0;
};

// Every server starts the same way: Start() binds and starts its loop, or throws with a reason fit for the
// operator. On failure the server is dropped and the reason goes to `error`.
template <class Server>
bool StartServer(std::unique_ptr<Server>& server, std::string& error) {
  try {
    server->Start();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    server.reset();
    return false;
  }
}

}  // namespace services
