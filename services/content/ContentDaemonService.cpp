/*
 * Turns the content service's flags into a running server, and offers two one-shot tools that run
 * in place of the daemon. Flag parsing writes through the member pointers handed out by AddFlags,
 * so it has to happen between AddFlags and Start, which copies the members into the service's
 * options. RunContentTool needs no service object: it scans argv itself, and nullopt from it means
 * no tool was asked for. Both paths fall back to DefaultReportsPath, so by default the listing
 * reads the file the service writes.
 */
#include "services/content/ContentDaemonService.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "services/content/ContentCheck.h"
#include "services/content/ContentService.h"
#include "services/daemon/Log.h"

namespace services {

namespace fs = std::filesystem;

std::string DefaultContentFolder() {
#ifdef ZORVIK_SAMPLE_CONTENT_DIR
  std::error_code ec;
  // With the error_code overload an unreadable path counts as absent instead of throwing, and the
  // folder relative to the working directory is used.
  if (fs::is_regular_file(fs::path(ZORVIK_SAMPLE_CONTENT_DIR) / "campaigns.json", ec)) return ZORVIK_SAMPLE_CONTENT_DIR;
#endif
  return "sample-content";
}

std::string DefaultReportsPath() {
  fs::path base;
  // An empty variable counts as unset. With only HOME=/home/u the result is
  // /home/u/.local/share/zorvik-services/reports.db.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = ".";
  }
  return (base / "zorvik-services" / "reports.db").string();
}

ContentDaemonService::ContentDaemonService() : folder_(DefaultContentFolder()), reports_(DefaultReportsPath()) {}
// Defined here because the header only forward-declares ContentService, and unique_ptr needs the
// complete type to delete it.
ContentDaemonService::~ContentDaemonService() { Stop(); }

void ContentDaemonService::AddFlags(FlagSet& flags) {
  flags.AddPort("content-port", &port_, "web content service port, 0 = any free port");
  flags.AddAddress("content-bind", &bind_, "web content service address (default: --address); 0.0.0.0 serves other machines");
  flags.AddString("content", &folder_, "content folder served by the web content service");
  flags.AddString("public-url", &publicUrl_, "base of the campaign list's links, http://host[:port] (default: from the request)");
  flags.AddString("reports", &reports_, "SQLite file that stores posted game reports (:memory: keeps none)");
  flags.AddBool("test-hooks", &hooks_, "(test-only) serve the content service's /_admin/ test hooks (loopback only)");
  flags.AddString("check-content", &checkContent_, "check a content folder, print the findings and exit (0 clean, 1 not)");
  flags.AddBool("list-reports", &listReports_, "print the reports stored in --reports and exit");
}

bool ContentDaemonService::Start(DaemonContext& context, std::string& error) {
  ContentOptions o;
  o.port = port_;
  o.bind = bind_.empty() ? context.address : bind_;
  o.folder = folder_;
  o.publicUrl = publicUrl_;
  o.reportsPath = reports_;
  o.hooks = hooks_;
  o.log = [](const std::string& line) { LogInfo(line); };
  if (o.reportsPath != ":memory:") {
    std::error_code ec;
    const fs::path parent = fs::path(o.reportsPath).parent_path();
    // A bare file name has no parent to create. A failure here does not end the start; the store
    // is opened later, in the service's own Start.
    if (!parent.empty()) fs::create_directories(parent, ec);
  }
  service_ = std::make_unique<ContentService>(o);
  if (!StartServer(service_, error)) return false;
  if (o.bind == "0.0.0.0" || o.bind == "::") {
    LogWarning("content service listens on all interfaces and has no authentication");
  }
  // Read only after the start: with --content-port 0 the system picks the port during bind.
  context.ports["content"] = static_cast<uint16_t>(service_->Port());
  std::printf("content service on %s\n", service_->ListenUrl().c_str());
  // Stdout into a pipe is block-buffered, so without the flush a reader waiting for this line
  // could wait indefinitely.
  std::fflush(stdout);
  return true;
}

void ContentDaemonService::Stop() {
  if (service_) service_->Stop();
  // The reset makes a second Stop, such as the destructor's, do nothing.
  service_.reset();
}

namespace {

// The value of "--name VALUE" or "--name=VALUE"; found = whether the flag is there at all.
std::optional<std::string> FlagValue(int argc, char** argv, const std::string& name, bool& found) {
  const std::string flag = "--" + name;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == flag) {
      // Set even when no value follows, so the caller can tell a missing value from a missing
      // flag.
      found = true;
      if (i + 1 < argc) return std::string(argv[i + 1]);
      return std::nullopt;
    }
    // Including "=" keeps longer flag names from matching. For "--reports=a.db" the flag is 9
    // characters, so substr(10) yields "a.db".
    if (arg.rfind(flag + "=", 0) == 0) {
      found = true;
      return arg.substr(flag.size() + 1);
    }
  }
  return std::nullopt;
}

int ListReports(const std::string& path) {
  std::error_code ec;
  // A mistyped path ends here with exit code 1, before the store is opened.
  if (path != ":memory:" && !fs::exists(path, ec)) {
    std::fprintf(stderr, "zorvik-services: no report store at %s\n", path.c_str());
    return 1;
  }
  ReportStore store;
  try {
    store.Open(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorvik-services: %s\n", e.what());
    return 1;
  }
  const auto reports = store.List();
  for (const auto& r : reports) {
    std::printf("#%lld %s %zu bytes\n%s\n\n", static_cast<long long>(r.id), r.receivedAt.c_str(), r.body.size(),
                r.body.c_str());
  }
  std::printf("%zu report(s) in %s\n", reports.size(), path.c_str());
  return 0;
}

}  // namespace

std::optional<int> RunContentTool(int argc, char** argv) {
  bool check = false;
  const auto dir = FlagValue(argc, argv, "check-content", check);
  // The check wins when both tools are given. A missing folder exits with 2, distinct from the 1
  // for findings.
  if (check) {
    if (!dir) {
      std::fprintf(stderr, "zorvik-services: --check-content needs a folder\n");
      return 2;
    }
    return RunContentCheck(*dir, std::cout);
  }
  bool list = false;
  FlagValue(argc, argv, "list-reports", list);
  if (!list) return std::nullopt;
  bool given = false;
  const auto reports = FlagValue(argc, argv, "reports", given);
  return ListReports(reports.value_or(DefaultReportsPath()));
}

}  // namespace services
