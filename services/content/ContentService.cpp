#include "services/content/ContentService.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "services/content/BaseAddress.h"
#include "services/content/JsonShape.h"
#include "services/content/SafePath.h"

namespace services {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kListPath = "/api/v1/campaigns";
constexpr const char* kReportPath = "/api/v1/session_result";
constexpr const char* kAdminPrefix = "/_admin/";
constexpr size_t kMaxBody = 1024 * 1024;
constexpr size_t kMaxJsonDepth = 64;

struct Mount {
  const char* prefix;
  const char* folder;
};
constexpr Mount kMounts[] = {
    {"/media/", "media"},
    {"/termsandConditions/", "termsandConditions"},
    {"/privacypolicy/", "privacypolicy"},
};

// Per-request state shared by the routing hook, the handlers and the logger, which all run on the worker
// thread that owns the connection.
struct RequestState {
  int64_t seq = 0;
  bool admin = false;
  bool closed = false;  // dropped or closed without a complete reply
  int64_t bytes = 0;
  Clock::time_point start;
};
thread_local RequestState tState;
thread_local int tSocket = -1;

void CloseCurrentConnection() {
  if (tSocket >= 0) ::shutdown(tSocket, SHUT_RDWR);
  tState.closed = true;
}

// An open file served as a body (streamed, never read whole).
struct FileBody {
  int fd = -1;
  off_t offset = 0;
  size_t length = 0;
  ~FileBody() {
    if (fd >= 0) ::close(fd);
  }
};

struct Reply {
  int status = 200;
  std::string type = kTextType;
  std::string body;
  std::shared_ptr<FileBody> file;
  httplib::Headers headers;
};

Reply Error(int status, const std::string& text) {
  Reply r;
  r.status = status;
  r.body = "ERROR " + text;
  return r;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string TypeForPath(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name == "voices") return "application/zip";
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Lower(name.substr(dot + 1));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "tga") return "image/x-tga";
  if (ext == "mp4") return "video/mp4";
  if (ext == "txt") return kTextType;
  if (ext == "json") return "application/json";
  if (ext == "wav") return "audio/wav";
  if (ext == "ogg") return "audio/ogg";
  return "application/octet-stream";
}

std::string RawQuery(const httplib::Request& req) {
  const auto q = req.target.find('?');
  return q == std::string::npos ? "" : req.target.substr(q + 1);
}

bool HasBody(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding") ||
         (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

bool ParseCount(const std::string& s, uint64_t& out) {
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc();
}

// "first-last", "first-" or "-suffix" of a file of `size` bytes: the inclusive span, or nullopt when the
// range is malformed or starts past the end.
std::optional<std::pair<uint64_t, uint64_t>> ParseByteRange(const std::string& range, uint64_t size) {
  const auto dash = range.find('-');
  if (dash == std::string::npos || size == 0) return std::nullopt;
  const std::string a = range.substr(0, dash), b = range.substr(dash + 1);
  uint64_t first = 0, last = 0;
  if (a.empty()) {
    if (!ParseCount(b, last) || last == 0) return std::nullopt;
    return std::make_pair(size - std::min(last, size), size - 1);
  }
  if (!ParseCount(a, first) || first >= size) return std::nullopt;
  if (b.empty()) return std::make_pair(first, size - 1);
  if (!ParseCount(b, last) || last < first) return std::nullopt;
  return std::make_pair(first, std::min(last, size - 1));
}

// Socket stream with a small read buffer (the request parser reads line by line).
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, time_t readSec, time_t writeSec) : fd_(fd), readMs_(readSec * 1000), writeMs_(writeSec * 1000) {}

  bool HasBuffered() const { return pos_ < len_; }
  bool is_readable() const override { return HasBuffered() || Poll(POLLIN, readMs_); }
  bool is_writable() const override { return Poll(POLLOUT, writeMs_); }

  ssize_t read(char* ptr, size_t size) override {
    if (!HasBuffered()) {
      if (!Poll(POLLIN, readMs_)) return -1;
      ssize_t n;
      do {
        n = ::recv(fd_, buf_, sizeof buf_, 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      pos_ = 0;
      len_ = static_cast<size_t>(n);
    }
    const size_t take = std::min(size, len_ - pos_);
    std::memcpy(ptr, buf_ + pos_, take);
    pos_ += take;
    return static_cast<ssize_t>(take);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t done = 0;
    while (done < size) {
      if (!Poll(POLLOUT, writeMs_)) return -1;
      const ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  bool Poll(short events, int64_t ms) const {
    pollfd p{fd_, events, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(ms));
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
  }
  void Address(bool peer, std::string& ip, int& port) const {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    auto* sa = reinterpret_cast<sockaddr*>(&ss);
    if ((peer ? ::getpeername(fd_, sa, &len) : ::getsockname(fd_, sa, &len)) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&ss);
      ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      port = ntohs(in->sin_port);
    } else if (ss.ss_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
      ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
      port = ntohs(in6->sin6_port);
    }
    ip = text;
  }

  int fd_;
  int64_t readMs_;
  int64_t writeMs_;
  char buf_[4096];
  size_t pos_ = 0;
  size_t len_ = 0;
};

// The HTTP server with our own connection loop, so a handler can close its connection without a reply
// (stalled requests at shutdown, dropped transfers).
class ConnectionServer final : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override {
    tSocket = sock;
    // Headers and body go out in separate writes; without this, delayed ACKs stall every keep-alive reply.
    int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ConnectionStream stream(sock, read_timeout_sec_, write_timeout_sec_);
    size_t left = keep_alive_max_count_;
    bool ok = false;
    while (left > 0 && WaitForRequest(sock, stream)) {
      bool closed = false;
      ok = process_request(stream, left == 1, closed, {});
      if (!ok || closed) break;
      --left;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    tSocket = -1;
    return ok;
  }

  // Idle keep-alive wait; gives up when the server stops.
  bool WaitForRequest(int sock, const ConnectionStream& stream) {
    if (stream.HasBuffered()) return true;
    const auto deadline = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET && Clock::now() < deadline) {
      pollfd p{sock, POLLIN, 0};
      const int r = ::poll(&p, 1, 100);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
    return false;
  }
};

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
  if (address == "localhost" || address == "::1") return true;
  in_addr a{};
  return ::inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

class ContentService::Impl {
 public:
  explicit Impl(ContentOptions o) : opt(std::move(o)) {}

  int Start();
  void Stop();
  std::string ListenUrl() const;

  ContentOptions opt;
  ReportStore store;
  FaultSet faults;
  RequestLog log;
  std::unique_ptr<ConnectionServer> server;
  std::thread listener;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<bool> hardStop{false};

 private:
  void Install();
  httplib::Server::HandlerResponse PreRoute(const httplib::Request& req, httplib::Response& res);
  void HandleReportPost(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
  void HandleAdminPost(const httplib::Request& req, httplib::Response& res);
  Reply Route(const httplib::Request& req);
  Reply ServeList(const httplib::Request& req);
  Reply ServeStatic(const std::string& folder, const std::string& rest, const httplib::Request& req);
  Reply StoreReport(const httplib::Request& req, const std::string& body, bool keep);
  Reply Admin(const httplib::Request& req);
  Reply FaultReply(const AppliedFault& f, const httplib::Request& req);
  std::string BaseFor(const httplib::Request& req) const;
  void Emit(Reply reply, const httplib::Request& req, httplib::Response& res, bool drop);
  void Logged(const httplib::Request& req, const httplib::Response& res);
  void WarnIfListBroken(const std::string& text, const fs::path& file);
  void Log(const std::string& line) const {
    if (opt.log) {
      opt.log(line);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  // Applies a matching fault rule. Returns true when the request is answered (or closed) by the fault.
  bool ApplyFault(const httplib::Request& req, httplib::Response& res, bool& drop, bool& dropAfterStore);

  std::mutex warnMutex_;
  std::optional<std::pair<uintmax_t, fs::file_time_type>> warnedFor_;
};

ContentService::ContentService(ContentOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
ContentService::~ContentService() { Stop(); }
int ContentService::Start() { return impl_->Start(); }
void ContentService::Stop() { impl_->Stop(); }
int ContentService::Port() const { return impl_->port; }
std::string ContentService::ListenUrl() const { return impl_->ListenUrl(); }
int ContentService::AddFault(const FaultRule& rule) { return impl_->faults.Add(rule); }
void ContentService::ClearFaults() { impl_->faults.Clear(); }
std::vector<RequestEntry> ContentService::Requests() const { return impl_->log.Entries(); }
std::vector<std::pair<std::string, int64_t>> ContentService::Counts() const { return impl_->log.Counts(); }
void ContentService::ClearRequests() { impl_->log.Clear(); }
std::vector<StoredReport> ContentService::Reports() const { return impl_->store.List(); }

std::string ContentService::Impl::ListenUrl() const {
  std::string host = opt.bind == "0.0.0.0" ? "127.0.0.1" : opt.bind == "::" ? "::1" : opt.bind;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(port);
}

int ContentService::Impl::Start() {
  if (server) throw std::runtime_error("content service already started");
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(opt.folder) / "campaigns.json", ec)) {
    throw std::runtime_error("content folder " + opt.folder + " has no campaigns.json");
  }
  if (!opt.publicUrl.empty() && !IsValidPublicUrl(opt.publicUrl)) {
    throw std::runtime_error("--public-url must be http://host[:port] without a path: " + opt.publicUrl);
  }
  if (opt.hooks && !IsLoopbackAddress(opt.bind)) {
    throw std::runtime_error("--test-hooks needs a loopback bind address, not " + opt.bind);
  }
  store.Open(opt.reportsPath);
  server = std::make_unique<ConnectionServer>();
  Install();
  const int bound = opt.port == 0 ? server->bind_to_any_port(opt.bind) : (server->bind_to_port(opt.bind, opt.port) ? opt.port : -1);
  if (bound < 0) {
    server.reset();
    store.Close();
    throw std::runtime_error("content service cannot listen on " + opt.bind + ":" + std::to_string(opt.port) +
                             " (address in use or not available)");
  }
  port = bound;
  stopping = false;
  hardStop = false;
  faults.Resume();
  listener = std::thread([this] { server->listen_after_bind(); });
  // Stop() only reaches a server that is running, so return once it is.
  for (int i = 0; i < 2000 && !server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!server->is_running()) {
    server->stop();
    listener.join();
    server.reset();
    store.Close();
    throw std::runtime_error("content service did not start listening on " + opt.bind + ":" + std::to_string(port));
  }
  return port;
}

void ContentService::Impl::Stop() {
  if (!server) return;
  stopping = true;
  faults.BeginStop();
  server->stop();
  // Requests in flight may finish for up to 2 s; then streamed bodies are cut.
  std::thread cutter([this] {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!hardStop && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hardStop = true;
  });
  if (listener.joinable()) listener.join();
  hardStop = true;
  cutter.join();
  server.reset();
  store.Close();
}

void ContentService::Impl::Install() {
  auto& s = *server;
  s.new_task_queue = [] { return new httplib::ThreadPool(32); };
  s.set_keep_alive_max_count(100);
  s.set_keep_alive_timeout(5);
  s.set_read_timeout(5, 0);
  s.set_write_timeout(5, 0);
  s.set_payload_max_length(kMaxBody);
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return PreRoute(req, res); });
  // Plain SO_REUSEADDR: never share a port with another listener.
  s.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  s.Post(kReportPath, [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) { HandleReportPost(req, res, reader); });
  s.Post("/_admin/faults", [this](const httplib::Request& req, httplib::Response& res) { HandleAdminPost(req, res); });
  s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty() || res.content_provider_) return httplib::Server::HandlerResponse::Unhandled;
    std::string text;
    switch (res.status) {
      case 400: text = "bad request"; break;
      case 404: text = "not found"; break;
      case 413: text = "body too large"; break;
      case 414: text = "request line too long"; break;
      case 416: text = "range not satisfiable"; break;
      default: text = "request failed"; break;
    }
    res.set_content("ERROR " + text, kTextType);
    return httplib::Server::HandlerResponse::Handled;
  }));
  s.set_logger([this](const httplib::Request& req, const httplib::Response& res) { Logged(req, res); });
}

httplib::Server::HandlerResponse ContentService::Impl::PreRoute(const httplib::Request& req,
                                                                httplib::Response& res) {
  tState = RequestState{};
  tState.start = Clock::now();
  tState.admin = opt.hooks && req.path.rfind(kAdminPrefix, 0) == 0;
  if (!tState.admin) tState.seq = log.Begin(req.method, req.path, RawQuery(req));
  // The two bodies we read are left to the POST handlers (the HTTP layer reads and caps them).
  if (req.method == "POST" && (req.path == kReportPath || (tState.admin && req.path == "/_admin/faults"))) {
    return httplib::Server::HandlerResponse::Unhandled;
  }
  if (tState.admin) {
    Emit(Admin(req), req, res, false);
  } else {
    bool drop = false, afterStore = false;
    if (!ApplyFault(req, res, drop, afterStore)) Emit(Route(req), req, res, drop);
  }
  // An unread request body would be taken for the next request.
  if (HasBody(req)) res.set_header("Connection", "close");
  return httplib::Server::HandlerResponse::Handled;
}

bool ContentService::Impl::ApplyFault(const httplib::Request& req, httplib::Response& res, bool& drop,
                                      bool& dropAfterStore) {
  const auto fault = faults.Match(req.method, req.path);
  if (!fault) return false;
  log.SetFault(tState.seq, fault->id);
  const auto& rule = fault->rule;
  if (rule.action == "status" || rule.action == "body") {
    Emit(FaultReply(*fault, req), req, res, false);
    return true;
  }
  if (rule.action == "drop") {
    drop = true;
    dropAfterStore = rule.afterStore;
    return false;
  }
  // stall
  switch (faults.Stall(rule.ms)) {
    case StallEnd::TooMany:
      Emit(Error(503, "too many stalled requests"), req, res, false);
      return true;
    case StallEnd::Stopping:
      CloseCurrentConnection();
      res.status = 503;
      res.set_content("", kTextType);
      return true;
    case StallEnd::Elapsed:
    case StallEnd::Cleared:
      return false;
  }
  return false;
}

Reply ContentService::Impl::FaultReply(const AppliedFault& f, const httplib::Request& req) {
  Reply r;
  if (f.rule.action == "status") {
    r.status = f.rule.status;
    r.body = f.rule.body.value_or("ERROR injected");
    return r;
  }
  r.body = SubstituteBase(*f.rule.body, BaseFor(req));
  r.type = req.path == kListPath ? kJsonType : req.path == kReportPath ? kTextType : TypeForPath(req.path);
  return r;
}

void ContentService::Impl::HandleReportPost(const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
  // The body is read here so that a chunked body is capped while it arrives, like a declared length.
  std::string body;
  bool tooLarge = false;
  const bool read = reader([&](const char* data, size_t n) {
    if (body.size() + n > kMaxBody) {
      tooLarge = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  if (!read) {
    res.set_header("Connection", "close");
    Emit(tooLarge || res.status == 413 ? Error(413, "body too large") : Error(400, "bad request"), req, res, false);
    return;
  }
  bool drop = false, afterStore = false;
  if (ApplyFault(req, res, drop, afterStore)) return;
  Emit(StoreReport(req, body, !drop || afterStore), req, res, drop);
}

void ContentService::Impl::HandleAdminPost(const httplib::Request& req, httplib::Response& res) {
  if (!tState.admin) {
    Emit(Error(404, "not found"), req, res, false);
    return;
  }
  Emit(Admin(req), req, res, false);
}

Reply ContentService::Impl::Route(const httplib::Request& req) {
  const bool get = req.method == "GET" || req.method == "HEAD";
  auto notAllowed = [](const char* allow) {
    Reply r = Error(405, "method not allowed");
    r.headers.emplace("Allow", allow);
    return r;
  };
  if (req.path == kListPath) return get ? ServeList(req) : notAllowed("GET, HEAD");
  if (req.path == kReportPath) return notAllowed("POST");
  for (const auto& m : kMounts) {
    const std::string prefix = m.prefix;
    if (req.path.compare(0, prefix.size(), prefix) != 0) continue;
    if (!get) return notAllowed("GET, HEAD");
    return ServeStatic(m.folder, req.path.substr(prefix.size()), req);
  }
  return Error(404, "not found");
}

std::string ContentService::Impl::BaseFor(const httplib::Request& req) const {
  if (!opt.publicUrl.empty()) return opt.publicUrl;
  if (req.has_header("Host")) {
    const std::string host = req.get_header_value("Host");
    if (IsValidAuthority(host)) return "http://" + host;
  }
  return ListenUrl();
}

Reply ContentService::Impl::ServeList(const httplib::Request& req) {
  const std::string gameId = req.has_param("gameId") ? req.get_param_value("gameId") : "";
  const char* first = gameId.data();
  const char* last = first + gameId.size();
  const bool decimal = !gameId.empty() && std::all_of(gameId.begin() + (gameId[0] == '-' ? 1 : 0), gameId.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; }) &&
                       gameId != "-";
  if (!decimal) return Error(400, "gameId required");
  long long id = 0;
  const auto parsed = std::from_chars(first, last, id);
  if (parsed.ec != std::errc() || id != 5) return Error(404, "unknown game");

  const fs::path file = fs::path(opt.folder) / "campaigns.json";
  std::error_code ec;
  std::ifstream in(file, std::ios::binary);
  if (!fs::is_regular_file(file, ec) || !in) return Error(500, "campaign list unavailable");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Error(500, "campaign list unavailable");
  Reply r;
  r.type = kJsonType;
  r.body = SubstituteBase(text, BaseFor(req));
  r.headers.emplace("Cache-Control", "no-store");
  WarnIfListBroken(r.body, file);
  return r;
}

void ContentService::Impl::WarnIfListBroken(const std::string& text, const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  const auto time = fs::last_write_time(file, ec);
  {
    std::lock_guard lock(warnMutex_);
    const auto key = std::make_pair(size, time);
    if (warnedFor_ && *warnedFor_ == key) return;
    warnedFor_ = key;
  }
  if (!nlohmann::json::accept(text)) {
    Log("content warning: " + file.string() + " does not parse as JSON after the base is substituted");
  }
}

Reply ContentService::Impl::ServeStatic(const std::string& folder, const std::string& rest,
                                        const httplib::Request& req) {
  const auto target = ResolveUnderMount(fs::path(opt.folder) / folder, rest);
  if (!target) return Error(404, "not found");
  auto body = std::make_shared<FileBody>();
  body->fd = ::open(target->c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (body->fd < 0 || ::fstat(body->fd, &st) != 0 || !S_ISREG(st.st_mode)) return Error(404, "not found");
  const auto size = static_cast<size_t>(st.st_size);
  Reply r;
  r.type = TypeForPath(*target);
  r.file = body;
  body->length = size;
  r.headers.emplace("Accept-Ranges", "bytes");

  // One byte range is honoured; a multi-range request gets the whole file.
  const std::string range = req.get_header_value("Range");
  if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos) {
    const auto span = ParseByteRange(range.substr(6), size);
    if (!span) {
      Reply bad = Error(416, "range not satisfiable");
      bad.headers.emplace("Content-Range", "bytes */" + std::to_string(size));
      return bad;
    }
    r.status = 206;
    body->offset = static_cast<off_t>(span->first);
    body->length = span->second - span->first + 1;
    r.headers.emplace("Content-Range", "bytes " + std::to_string(span->first) + "-" + std::to_string(span->second) +
                                           "/" + std::to_string(size));
  }
  return r;
}

Reply ContentService::Impl::StoreReport(const httplib::Request& req, const std::string& body, bool keep) {
  const std::string receivedAt = UtcTimestampNow();
  std::string type = req.get_header_value("Content-Type");
  type = Lower(type.substr(0, type.find(';')));
  type.erase(0, type.find_first_not_of(" \t"));
  type.erase(type.find_last_not_of(" \t") + 1);
  if (type != "application/json") return Error(415, "Content-Type must be application/json");
  if (body.empty()) return Error(400, "empty body");
  const JsonShape shape = InspectJson(body, kMaxJsonDepth);
  if (!shape.valid) return Error(400, "body is not valid JSON");
  if (!shape.topIsObject) return Error(400, "body is not a JSON object");
  if (keep && !store.Insert(receivedAt, body)) return Error(500, "report store unavailable");
  Reply r;
  r.body = "SUCCESS";
  return r;
}

namespace {

nlohmann::ordered_json EntryJson(const RequestEntry& e) {
  return {{"seq", e.seq},
          {"ms", e.ms},
          {"method", e.method},
          {"path", e.path},
          {"query", e.query},
          {"status", e.status},
          {"bytes", e.bytes},
          {"fault", e.fault ? nlohmann::ordered_json(*e.fault) : nlohmann::ordered_json(nullptr)}};
}

Reply JsonReply(const nlohmann::ordered_json& j) {
  Reply r;
  r.type = "application/json";
  r.body = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return r;
}

}  // namespace

Reply ContentService::Impl::Admin(const httplib::Request& req) {
  const std::string& p = req.path;
  const std::string& m = req.method;
  if (p == "/_admin/faults" && m == "POST") {
    const auto j = nlohmann::json::parse(req.body, nullptr, false);
    std::string error;
    const auto rule = j.is_discarded() ? std::nullopt : ParseFaultRule(j, error);
    if (!rule) return Error(400, "invalid fault rule" + (error.empty() ? std::string() : ": " + error));
    return JsonReply({{"id", faults.Add(*rule)}});
  }
  if (p == "/_admin/faults" && m == "DELETE") {
    faults.Clear();
    return JsonReply(nlohmann::ordered_json::object());
  }
  if (p == "/_admin/requests" && (m == "GET" || m == "HEAD")) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : log.Entries()) list.push_back(EntryJson(e));
    return JsonReply({{"requests", std::move(list)}});
  }
  if (p == "/_admin/requests" && m == "DELETE") {
    log.Clear();
    return JsonReply(nlohmann::ordered_json::object());
  }
  if (p == "/_admin/counts" && (m == "GET" || m == "HEAD")) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [path, n] : log.Counts()) counts[path] = n;
    return JsonReply(counts);
  }
  if (p == "/_admin/reports" && (m == "GET" || m == "HEAD")) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& r : store.List()) {
      list.push_back({{"id", r.id}, {"receivedAt", r.receivedAt}, {"body", r.body}});
    }
    return JsonReply({{"reports", std::move(list)}});
  }
  return Error(404, "not found");
}

void ContentService::Impl::Emit(Reply reply, const httplib::Request& req, httplib::Response& res, bool drop) {
  res.status = reply.status;
  for (const auto& [k, v] : reply.headers) res.set_header(k, v);
  // Ranges are applied here, never again by the HTTP layer.
  const_cast<httplib::Request&>(req).ranges.clear();
  const bool head = req.method == "HEAD";
  std::shared_ptr<FileBody> file = reply.file;
  const size_t total = file ? file->length : reply.body.size();
  tState.bytes = head ? 0 : static_cast<int64_t>(drop ? total / 2 : total);
  if (drop && !head) {
    tState.closed = true;
    if (total / 2 == 0) {
      CloseCurrentConnection();
      res.set_content("", reply.type);
      return;
    }
  }
  if (file && total > 0) {
    const size_t limit = drop ? total / 2 : total;
    res.set_content_provider(total, reply.type, [this, file, limit](size_t offset, size_t length, httplib::DataSink& sink) {
      if (offset >= limit || hardStop) return false;  // a drop ends the transfer half-way
      char buf[64 * 1024];
      const size_t want = std::min({length, sizeof buf, limit - offset});
      const ssize_t n = ::pread(file->fd, buf, want, file->offset + static_cast<off_t>(offset));
      if (n <= 0) return false;  // the file shrank under us: the client sees a short body
      return sink.write(buf, static_cast<size_t>(n));
    });
    return;
  }
  if (drop) {
    auto body = std::make_shared<std::string>(std::move(reply.body));
    res.set_content_provider(total, reply.type, [body](size_t offset, size_t, httplib::DataSink& sink) {
      const size_t half = body->size() / 2;
      if (offset >= half) return false;
      return sink.write(body->data() + offset, half - offset);
    });
    return;
  }
  res.set_content(std::move(reply.body), reply.type);
}

void ContentService::Impl::Logged(const httplib::Request& req, const httplib::Response& res) {
  const RequestState state = tState;
  tState = RequestState{};
  if (state.admin) return;
  int64_t seq = state.seq;
  const bool early = seq == 0;  // answered by the HTTP layer before routing (bad request line, oversized body...)
  const int status = state.closed ? 0 : res.status;
  const int64_t bytes = early ? static_cast<int64_t>(res.body.size()) : state.bytes;
  if (early && !req.path.empty()) seq = log.Begin(req.method, req.path, RawQuery(req));
  if (seq > 0) log.Finish(seq, status, bytes);
  if (opt.accessLog) {
    const auto ms = early ? 0
                          : std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state.start).count();
    char line[160];
    std::snprintf(line, sizeof line, " %d %lldB %lldms", status, static_cast<long long>(bytes), static_cast<long long>(ms));
    // Decoded paths may hold control characters; keep the log one line per request.
    std::string path = req.path.empty() ? "-" : req.path;
    for (auto& ch : path) {
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
    }
    Log("content " + (req.method.empty() ? std::string("-") : req.method) + " " + path + line);
  }
}

}  // namespace services
