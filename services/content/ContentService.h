#pragma once
// The web content service: serves a content folder (campaign list, media, terms, voice-over bundles) and stores
// posted game reports. Runs its own event loop (two threads by default) so it never blocks the daemon's other
// services.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/content/FaultRules.h"
#include "services/content/ReportStore.h"
#include "services/content/RequestLog.h"

namespace services {

struct ContentOptions {
  int port = 8765;                     // 0 picks a free port
  std::string bind = "127.0.0.1";
  std::string folder;                  // must hold campaigns.json
  std::string publicUrl;               // "" = derive the base from Host, else bind:port
  std::string reportsPath = ":memory:";
  bool hooks = false;                  // serve /_admin/ (loopback binds only)
  bool accessLog = true;               // one line per request
  int loopThreads = 2;                 // threads serving the event loop
  std::function<void(const std::string&)> log;  // access lines and warnings; unset = stderr
};

class ContentService {
 public:
  explicit ContentService(ContentOptions options);
  ~ContentService();
  ContentService(const ContentService&) = delete;
  ContentService& operator=(const ContentService&) = delete;

  // Opens the store, binds and starts serving. Returns the bound port; throws std::runtime_error with a
  // message fit for the operator on any start-up failure.
  int Start();
  // Stops accepting, lets requests in flight finish (up to 2 s), closes stalled connections without a reply.
  void Stop();

  int Port() const;
  // "http://<bind>:<port>", 0.0.0.0 given as 127.0.0.1: the fallback base of the link rewrite.
  std::string ListenUrl() const;

  // Test hooks (always available in-process; over HTTP only with options.hooks).
  int AddFault(const FaultRule& rule);
  void ClearFaults();
  std::vector<RequestEntry> Requests() const;
  std::vector<std::pair<std::string, int64_t>> Counts() const;
  void ClearRequests();
  std::vector<StoredReport> Reports() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const std::string& address);

}  // namespace services
