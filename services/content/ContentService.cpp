#include "services/content/ContentService.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

#include "services/content/BaseAddress.h"
#include "services/content/JsonShape.h"
#include "services/content/SafePath.h"

namespace services {

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kListPath = "/api/v1/campaigns";
constexpr const char* kReportPath = "/api/v1/session_result";
constexpr const char* kAdminPrefix = "/_admin/";
constexpr size_t kMaxBody = 1024 * 1024;
constexpr size_t kMaxJsonDepth = 64;
constexpr size_t kMaxRequestLine = 8 * 1024;
constexpr size_t kMaxHeader = 16 * 1024;
constexpr int kMaxRequestsPerConnection = 100;
constexpr size_t kMaxConnections = 8192;
constexpr int kListenBacklog = 1024;
constexpr auto kIdleTimeout = std::chrono::seconds(5);
constexpr auto kRequestDeadline = std::chrono::seconds(5);  // the whole request, first byte to last
constexpr auto kWriteTimeout = std::chrono::seconds(5);     // without progress
constexpr auto kStopGrace = std::chrono::seconds(2);

// The prefix ends in a slash, so "/mediafoo" does not match "/media/". The folder is relative to
// the content folder.
struct Mount {
  const char* prefix;
  const char* folder;
};
constexpr Mount kMounts[] = {
    {"/media/", "media"},
    {"/termsandConditions/", "termsandConditions"},
    {"/privacypolicy/", "privacypolicy"},
};

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded once; a malformed escape stays as it is. `plusIsSpace` for query values.
std::string PercentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Needs two hex digits after the "%": "%41" becomes "A", while "100%" and "%4" stay as
    // written. The output is not scanned again, so "%2541" gives "%41".
    if (s[i] == '%' && i + 2 < s.size() + 0 && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else if (plusIsSpace && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// The decoded value of the first `key=` in a raw query, "" when absent.
std::string QueryValue(const std::string& query, std::string_view key) {
  size_t at = 0;
  while (at <= query.size()) {
    const size_t amp = std::min(query.find('&', at), query.size());
    const std::string_view pair(query.data() + at, amp - at);
    const size_t eq = pair.find('=');
    // Keys are compared after decoding, so "game%49d=5" is found as gameId. Without a "=" the
    // whole pair is the key and its value is empty, which callers cannot tell from an absent key.
    if (PercentDecode(pair.substr(0, eq), true) == key) {
      return eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1), true);
    }
    at = amp + 1;
  }
  return "";
}

// One parsed request, as the routes see it.
struct HttpRequest {
  std::string method;
  std::string path;   // decoded, without the query
  std::string query;  // raw
  std::string body;
  // Points into the session's parser and is valid until ReadRequest replaces that parser. Header()
  // dereferences it, so it may be called only on requests that OnRequest set up.
  const http::request<http::string_body>* raw = nullptr;
  std::string Header(std::string_view name) const {
    const auto it = raw->find(boost::beast::string_view(name.data(), name.size()));
    return it == raw->end() ? std::string() : std::string(it->value());
  }
};

// An open file served as a body (sent from the file, never read whole); shared by the replies that send it.
struct FileBody {
  int fd = -1;
  size_t size = 0;
  FileBody() = default;
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;
  ~FileBody() {
    if (fd >= 0) ::close(fd);
  }
};

struct Reply {
  int status = 200;
  const char* type = kTextType;
  std::string body;
  // Instead of `body`: bytes held in memory, or a file, of which [offset, offset + length) is sent.
  std::shared_ptr<const std::string> bytes;
  std::shared_ptr<const FileBody> file;
  size_t offset = 0;
  size_t length = 0;
  std::string headers;  // extra header lines, each ending in CRLF
  void AddHeader(std::string_view name, std::string_view value) {
    headers.append(name).append(": ").append(value).append("\r\n");
  }
};

// A text in an unnamed file: sent by sendfile like a file on disk, never copied per request. An unlinked
// file in the temporary folder where one can be made and written (the page cache splices faster than shared
// memory), else an anonymous memory file; null when the system gives neither.
std::shared_ptr<const FileBody> MemoryFile(const std::string& text) {
  const auto filled = [&text](int fd) -> std::shared_ptr<const FileBody> {
    if (fd < 0) return nullptr;
    auto body = std::make_shared<FileBody>();
    body->fd = fd;
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return nullptr;
      done += size_t(n);
    }
    body->size = text.size();
    return body;
  };
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (!ec) {
    if (auto body = filled(::open(temp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600))) return body;
  }
  return filled(::memfd_create("zorvik-content", MFD_CLOEXEC));
}

Reply Error(int status, const std::string& text) {
  Reply r;
  r.status = status;
  r.body = "ERROR " + text;
  return r;
}

const char* TypeForPath(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name == "voices") return "application/zip";
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Lower(std::string(name.substr(dot + 1)));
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

bool ParseCount(const std::string& s, uint64_t& out) {
  // The digit test makes the whole string count: from_chars alone would take "12x" as 12. A number
  // too large for 64 bits is refused through the error code.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc();
}

// "first-last", "first-" or "-suffix" of a file of `size` bytes: the inclusive span, or nullopt when the
// range is malformed or starts past the end.
std::optional<std::pair<uint64_t, uint64_t>> ParseByteRange(const std::string& range, uint64_t size) {
  const auto dash = range.find('-');
  // An empty file has no byte to serve, so no range fits it. Past this test size - 1 cannot wrap.
  if (dash == std::string::npos || size == 0) return std::nullopt;
  const std::string a = range.substr(0, dash), b = range.substr(dash + 1);
  uint64_t first = 0, last = 0;
  if (a.empty()) {
    if (!ParseCount(b, last) || last == 0) return std::nullopt;
    // The suffix is cut to the file size before subtracting: for 1000 bytes "-200" gives 800 to
    // 999 and "-5000" gives 0 to 999.
    return std::make_pair(size - std::min(last, size), size - 1);
  }
  if (!ParseCount(a, first) || first >= size) return std::nullopt;
  if (b.empty()) return std::make_pair(first, size - 1);
  if (!ParseCount(b, last) || last < first) return std::nullopt;
  // An end past the file is clamped: "900-5000" of 1000 bytes gives 900 to 999.
  return std::make_pair(first, std::min(last, size - 1));
}

class Session;

// sendfile has no MSG_NOSIGNAL: the loop threads block SIGPIPE, and one raised by a send to a peer that left
// is taken off the thread here rather than left pending.
void BlockPipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // The mask belongs to the calling thread, so each loop thread calls this before it runs
  // handlers.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
void ConsumePipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // A zero timeout makes sigtimedwait return at once when nothing is pending, so the loop clears
  // the signal without ever blocking.
  const timespec none{0, 0};
  while (sigtimedwait(&set, nullptr, &none) > 0) {
  }
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
  if (address == "localhost" || address == "::1") return true;
  in_addr a{};
  return ::inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// What a route decided for one request, and how the connection goes on after it.
struct Answer {
  Reply reply;
  bool drop = false;      // send the headers and half the body, then close
  bool closeNow = false;  // close without any reply (a stall cut by the stop)
};

class ContentService::Impl {
 public:
  explicit Impl(ContentOptions o) : opt(std::move(o)) {}

  int Start();
  void Stop();
  std::string ListenUrl() const;
  void ClearFaults();

  ContentOptions opt;
  ReportStore store;
  FaultSet faults;
  RequestLog log;
  int port = 0;
  // Written by the thread that starts or stops the service and read by the loop threads.
  std::atomic<bool> stopping{false};

  // Called by sessions on their strand.
  bool IsAdmin(const HttpRequest& req) const { return opt.hooks && req.path.rfind(kAdminPrefix, 0) == 0; }
  // The answer to a request, under the fault that matched it (a stall is already over), or none.
  Answer Serve(const HttpRequest& req, const AppliedFault* fault);
  void Logged(const std::string& method, const std::string& path, int64_t seq, int status, int64_t bytes,
              Clock::time_point start);
  // A true result takes one stall slot that must be given back by exactly one LeaveStall; the
  // session's stalled_ flag records who still owes it.
  bool EnterStall();
  void LeaveStall();
  void Track(const std::shared_ptr<Session>& s);
  void Untrack(Session* s);

 private:
  void Accept();
  Reply Route(const HttpRequest& req);
  Reply ServeList(const HttpRequest& req);
  Reply ServeStatic(const std::string& mountDir, const std::string& rest, const HttpRequest& req);
  Reply StoreReport(const HttpRequest& req, const std::string& body, bool keep);
  Reply Admin(const HttpRequest& req);
  Reply FaultReply(const AppliedFault& f, const HttpRequest& req);
  std::string BaseFor(const HttpRequest& req) const;
  void WarnIfListBroken(const std::string& text, const fs::path& file);
  void Log(const std::string& line) const {
    if (opt.log) {
      opt.log(line);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }

  std::array<std::string, std::size(kMounts)> mountDirs_;  // the folders of kMounts under opt.folder
  fs::path listFile_;
  std::unique_ptr<net::io_context> io_;
  int loopThreads_ = 1;
  std::unique_ptr<tcp::acceptor> acceptor_;
  std::vector<std::thread> threads_;
  std::mutex sessionsMutex_;
  std::set<std::shared_ptr<Session>> sessions_;
  std::atomic<int> stalled_{0};
  std::mutex warnMutex_;
  std::optional<std::pair<uintmax_t, fs::file_time_type>> warnedFor_;
  // The list with its base filled in, per base, for one version of the file.
  std::mutex listMutex_;
  struct ListVersion {
    uintmax_t size = 0;
    int64_t mtimeNs = 0;
    ino_t inode = 0;
    bool operator==(const ListVersion&) const = default;
  };
  std::optional<ListVersion> listVersion_;
  std::vector<std::pair<std::string, std::shared_ptr<const FileBody>>> listByBase_;
  // Static files recently served, by full path: checked against a stat of that path at every request, so a
  // changed, replaced or removed file is never served from here.
  struct CachedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    const char* type = kTextType;
    std::shared_ptr<const std::string> bytes;  // small files
    std::shared_ptr<const FileBody> file;      // larger ones, kept open
  };
  std::mutex fileCacheMutex_;
  std::unordered_map<std::string, CachedFile> fileCache_;
  size_t fileCacheBytes_ = 0;
  size_t fileCacheOpen_ = 0;
  bool FromCache(const std::string& key, CachedFile& out);
  void DropCached(std::unordered_map<std::string, CachedFile>::iterator it) {  // under fileCacheMutex_
    fileCacheBytes_ -= it->second.bytes ? it->second.bytes->size() : 0;
    fileCacheOpen_ -= it->second.file ? 1 : 0;
    fileCache_.erase(it);
  }
  void ToCache(const std::string& key, CachedFile entry);
};

namespace {

// One client connection: waits for a request (idle timeout), reads it whole under one deadline, answers it
// with every queued byte in one gathered write (file bodies by sendfile), then waits for the next. Everything
// of one session runs on its own strand.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // Both timers take the socket's executor, which is the strand made in Accept, so their handlers
  // never overlap with the socket's. socket_ must stay declared before them for this.
  Session(tcp::socket socket, ContentService::Impl& svc)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), stallTimer_(socket_.get_executor()), svc_(svc) {}

  void Begin() {
    // shared_from_this needs an owning shared_ptr, so this work cannot move into the constructor.
    net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      boost::system::error_code ec;
      self->socket_.set_option(tcp::no_delay(true), ec);
      // SendFile calls sendfile directly and relies on EAGAIN when the socket is full; a blocking
      // socket would hold up a loop thread.
      self->socket_.native_non_blocking(true, ec);
      self->WaitForRequest();
    });
  }

  // From any thread.
  void ReleaseStall() {
    // Callers hold sessionsMutex_, and Close takes it again through Untrack. post never runs the
    // handler inline, so it cannot deadlock where dispatch could. The cancelled timer still calls
    // its handler, which ignores the error and ends the stall.
    net::post(socket_.get_executor(), [self = shared_from_this()] { self->stallTimer_.cancel(); });
  }
  void CloseIfIdle() {
    net::post(socket_.get_executor(), [self = shared_from_this()] {
      // A session that is reading or answering is left to finish; it sees stopping in
      // WaitForRequest and closes there.
      if (self->idle_) self->Close();
    });
  }
  void CloseNow() {
    net::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

 private:
  using Parser = http::request_parser<http::string_body>;

  // Closes the socket when the phase's time runs out; a new Arm or Disarm replaces it. Only the deadline moves
  // per phase: the timer wakes at the earliest deadline set and, if the deadline has moved on, waits again.
  void Arm(Clock::duration d) {
    deadline_ = Clock::now() + d;
    if (timerSet_ && timer_.expiry() <= deadline_) return;
    timer_.expires_at(deadline_);
    WaitTimer();
  }
  void Disarm() { deadline_ = Clock::time_point::max(); }
  void WaitTimer() {
    timerSet_ = true;
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec == net::error::operation_aborted) return;  // replaced by a sooner wait, or closed
      self->timerSet_ = false;
      if (self->closed_ || self->deadline_ == Clock::time_point::max()) return;
      if (Clock::now() >= self->deadline_) return self->Close();
      self->timer_.expires_at(self->deadline_);
      self->WaitTimer();
    });
  }

  void Close() {
    // Several pending handlers may end up here after one failure, since closing the socket
    // completes them with errors; only the first call does the work.
    if (closed_) return;
    closed_ = true;
    boost::system::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    timer_.cancel();
    stallTimer_.cancel();
    // A connection that dies during a stall still gives its slot back, and the cleared flag tells
    // the stall handler to do nothing.
    if (stalled_) {
      stalled_ = false;
      svc_.LeaveStall();
    }
    // Drops the set's reference. The object survives this call because the running handler holds
    // its own shared_ptr.
    svc_.Untrack(this);
  }

  void WaitForRequest() {
    if (closed_) return;
    if (svc_.stopping) return Close();
    if (buffer_.size() > 0) {
      // Pipelined bytes: parsed on a later turn of the loop, so a run of them never nests calls.
      return net::post(socket_.get_executor(), [self = shared_from_this()] {
        if (!self->closed_) self->ReadRequest();
      });
    }
    idle_ = true;
    Arm(kIdleTimeout);
    ReadMore();
  }

  // The request's deadline starts with its first bytes.
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kMaxHeader);
    parser_->body_limit(kMaxBody);
    Arm(kRequestDeadline);
    Parse();
  }

  // Reads as http::async_read does, without its extra turns of the loop.
  void ReadMore() {
    const size_t size = boost::beast::read_size(buffer_, 65536);
    if (size == 0) return OnRead(http::error::buffer_overflow);
    socket_.async_read_some(buffer_.prepare(size), [self = shared_from_this()](boost::system::error_code ec, size_t n) {
      self->buffer_.commit(n);
      if (self->idle_) {
        self->idle_ = false;
        if (ec || self->closed_) return self->Close();
        return self->ReadRequest();
      }
      if (ec == net::error::eof) {
        if (!self->parser_->got_some()) return self->OnRead(http::error::end_of_stream);
        ec = {};
        self->parser_->put_eof(ec);
        return self->OnRead(ec);
      }
      if (ec || self->closed_) return self->OnRead(ec);
      self->Parse();
    });
  }

  void Parse() {
    while (!parser_->is_done()) {
      if (buffer_.size() == 0) return ReadMore();
      boost::system::error_code ec;
      const size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == http::error::need_more) return ReadMore();
      if (ec) return OnRead(ec);
    }
    OnRead({});
  }

  void OnRead(const boost::system::error_code& ec) {
    Disarm();
    if (closed_) return;
    if (!ec) return OnRequest();
    if (ec == http::error::body_limit) return Refuse(413, "body too large");
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      return Refuse(RequestLineTooLong() ? 414 : 400, RequestLineTooLong() ? "request line too long" : "bad request");
    }
    // A peer that closes, times out or is closed mid-request gets nothing more; a malformed request a 400.
    if (ec.category() != boost::system::error_code(http::error::bad_target).category() || ec == http::error::end_of_stream ||
        ec == http::error::partial_message) {
      return Close();
    }
    Refuse(400, "bad request");
  }

  bool RequestLineTooLong() const {
    const auto data = static_cast<const char*>(buffer_.data().data());
    const std::string_view text(data, buffer_.size());
    const auto eol = text.find("\r\n");
    // Without a line end the whole buffer counts as the request line, so 9000 bytes with no CRLF
    // are over the limit of 8192.
    return (eol == std::string_view::npos ? text.size() : eol) > kMaxRequestLine;
  }

  // A request the parser could not take: answered, then the connection closes (nothing after it is read).
  void Refuse(int status, const std::string& text) {
    // After a failed parse the start of the next request is unknown, so the connection cannot be
    // reused.
    keepAlive_ = false;
    request_ = HttpRequest{};
    // With the header parsed, as for a body over the limit, the method and path are known and the
    // request gets its log entry. Otherwise they stay empty and the access log prints "-" for
    // each.
    if (parser_ && parser_->is_header_done()) {
      const auto& raw = parser_->get();
      request_.method = std::string(raw.method_string());
      SplitTarget(std::string(raw.target()));
      if (!request_.path.empty()) seq_ = svc_.log.Begin(request_.method, request_.path, request_.query);
    }
    start_ = Clock::now();
    // Lets Finish write the access line even for a request without a sequence number.
    early_ = true;
    Answer a;
    a.reply = Error(status, text);
    Send(std::move(a));
  }

  void SplitTarget(const std::string& target) {
    const auto q = target.find('?');
    // The split comes before decoding, so an escaped "%3F" ends up as a "?" inside the path
    // instead of starting a query. A "+" in a path stays a plus.
    request_.path = PercentDecode(std::string_view(target).substr(0, q), false);
    request_.query = q == std::string::npos ? "" : target.substr(q + 1);
  }

  void OnRequest() {
    const auto& raw = parser_->get();
    request_ = HttpRequest{};
    request_.raw = &raw;
    seq_ = 0;
    early_ = false;
    start_ = Clock::now();
    if (raw.target().size() > kMaxRequestLine) return Refuse(414, "request line too long");
    request_.method = std::string(raw.method_string());
    SplitTarget(std::string(raw.target()));
    request_.body = raw.body();
    // served_ grows only for requests that ask for keep-alive; another one ends the connection
    // anyway.
    keepAlive_ = raw.keep_alive() && ++served_ < kMaxRequestsPerConnection && !svc_.stopping;
    admin_ = svc_.IsAdmin(request_);
    // Hook requests are neither logged nor matched against faults, so a test can read the log
    // without changing it and can always clear a fault that matches every path.
    if (admin_) return Send(svc_.Serve(request_, nullptr));
    // The entry is opened before the fault runs, so a stalled request is already in the log while
    // it is held.
    seq_ = svc_.log.Begin(request_.method, request_.path, request_.query);
    const auto fault = svc_.faults.Match(request_.method, request_.path);
    if (!fault) return Send(svc_.Serve(request_, nullptr));
    svc_.log.SetFault(seq_, fault->id);
    // Stalls are handled here because Serve returns its answer at once and cannot wait; the other
    // actions are passed to it.
    if (fault->rule.action != "stall") return Send(svc_.Serve(request_, &*fault));
    if (!svc_.EnterStall()) {
      Answer a;
      a.reply = Error(503, "too many stalled requests");
      return Send(std::move(a));
    }
    stalled_ = true;
    if (fault->rule.ms > 0) {
      stallTimer_.expires_after(std::chrono::milliseconds(fault->rule.ms));
    } else {
      // A stall without a time never expires by itself. It ends when ReleaseStall cancels the
      // timer, from ClearFaults or Stop, or when the client leaves.
      stallTimer_.expires_at(Clock::time_point::max());
    }
    WatchStalledPeer();
    // Runs on expiry and on cancellation alike, so the error code is not looked at; stalled_ and
    // stopping decide what happens.
    stallTimer_.async_wait([self = shared_from_this()](const boost::system::error_code&) {
      if (!self->stalled_) return;  // closed meanwhile
      // Cleared before the slot is returned, so a later Close does not return it a second time.
      self->stalled_ = false;
      self->svc_.LeaveStall();
      if (self->svc_.stopping) {
        // Held requests end without a reply when the service stops.
        self->svc_.Logged(self->request_.method, self->request_.path, self->seq_, 0, 0, self->start_);
        return self->Close();
      }
      // The watcher's handler may not have run yet, so the peer is checked once more before a
      // report could be stored.
      if (self->PeerGone()) return self->Close();
      self->Send(self->svc_.Serve(self->request_, nullptr));
    });
  }

  bool PeerGone() {
    char byte = 0;
    // MSG_PEEK leaves a pipelined byte in place for the parser. A result of 0 means the peer shut
    // down its side, and EAGAIN means that it is connected but silent.
    const auto n = ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  // A held request whose client has gone is dropped, never served later: a report post abandoned during the
  // stall must not be stored behind the back of a client that keeps it for a re-send.
  void WatchStalledPeer() {
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const boost::system::error_code& ec) {
      // This wait can complete after the stall is over, when the socket already belongs to the
      // reply or the next request.
      if (!self->stalled_ || self->closed_) return;
      if (ec || self->PeerGone()) return self->Close();
      char byte = 0;
      // Still open with nothing to read (a spurious wake): keep watching. Pipelined bytes wait for the reply.
      if (::recv(self->socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0) self->WatchStalledPeer();
    });
  }

  void Send(Answer a) {
    if (closed_) return;
    answer_ = std::move(a);
    Reply& r = answer_.reply;
    const bool head = request_.method == "HEAD";
    const bool stored = r.bytes || r.file;
    const size_t total = stored ? r.length : r.body.size();
    const size_t limit = answer_.drop ? total / 2 : total;
    sentBytes_ = head ? 0 : static_cast<int64_t>(limit);
    char number[24];
    header_.clear();
    header_ += "HTTP/1.1 ";
    header_.append(number, std::to_chars(number, number + sizeof number, r.status).ptr);
    header_ += ' ';
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(r.status)));
    header_.append(reason.data(), reason.size());
    header_ += "\r\nContent-Type: ";
    header_ += r.type;
    header_ += "\r\nContent-Length: ";
    header_.append(number, std::to_chars(number, number + sizeof number, total).ptr);
    header_ += "\r\n";
    header_ += r.headers;
    if (!keepAlive_ || answer_.drop) header_ += "Connection: close\r\n";
    header_ += "\r\n";
    fileLeft_ = (r.file && !head) ? limit : 0;
    fileOffset_ = static_cast<off_t>(r.offset);
    Arm(kWriteTimeout);
    size_t headerSent = 0;
    if (fileLeft_ > 0) {
      // The header waits in the socket for the file's first bytes, so both leave in one packet.
      const ssize_t n = ::send(socket_.native_handle(), header_.data(), header_.size(), MSG_MORE | MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) headerSent = size_t(n);
      if (headerSent == header_.size()) return SendFile();
      writeParts_[0] = net::buffer(header_) + headerSent;
      writeParts_[1] = net::const_buffer();
    } else {
      // Header and body in one gathered write, tried at once; what the socket does not take goes on later.
      const char* body = r.bytes ? r.bytes->data() + r.offset : r.body.data();
      const size_t bodyLength = (r.file || head) ? 0 : limit;
      iovec parts[2] = {{header_.data(), header_.size()}, {const_cast<char*>(body), bodyLength}};
      msghdr msg{};
      msg.msg_iov = parts;
      msg.msg_iovlen = bodyLength > 0 ? 2 : 1;
      ssize_t n;
      do {
        n = ::sendmsg(socket_.native_handle(), &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
      } while (n < 0 && errno == EINTR);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Finish(false);
      const size_t sent = n > 0 ? size_t(n) : 0;
      if (sent == header_.size() + bodyLength) return Finish(true);
      headerSent = std::min(sent, header_.size());
      writeParts_[0] = net::buffer(header_) + headerSent;
      writeParts_[1] = net::buffer(body, bodyLength) + (sent - headerSent);
    }
    net::async_write(socket_, writeParts_, [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
      if (ec) return self->Finish(false);
      self->SendFile();
    });
  }

  // The rest of a file body straight from the file to the socket.
  void SendFile() {
    while (fileLeft_ > 0) {
      // sendfile moves fileOffset_ forward itself, so after a wait the next call continues where
      // this one stopped.
      const ssize_t n = ::sendfile(socket_.native_handle(), answer_.reply.file->fd, &fileOffset_, fileLeft_);
      if (n > 0) {
        fileLeft_ -= static_cast<size_t>(n);
        // Each piece sent restarts the timeout, so a slow but moving download is not cut off.
        Arm(kWriteTimeout);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        // The socket is full: the handler re-enters SendFile once there is room, and the thread is
        // free for other sessions.
        socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const boost::system::error_code& ec) {
          if (ec) return self->Finish(false);
          self->SendFile();
        });
        return;
      }
      if (n < 0 && errno == EPIPE) ConsumePipeSignal();
      return Finish(false);  // the file shrank under us or the peer left: a short body
    }
    Finish(true);
  }

  void Finish(bool sent) {
    Disarm();
    if (!admin_) {
      // Status 0 in the log marks a reply that was cut on purpose or failed while being written.
      const int status = (answer_.drop || !sent) ? 0 : answer_.reply.status;
      if (seq_ > 0 || early_) svc_.Logged(request_.method, request_.path, seq_, status, sentBytes_, start_);
    }
    const bool drop = answer_.drop;
    // Releases the body and closes the served file now instead of holding them through the idle
    // wait, which is why drop is copied first.
    answer_ = Answer{};
    if (!sent || drop) return Close();
    if (!keepAlive_) return Linger();
    WaitForRequest();
  }

  // Stop sending, then read and drop what the peer still sends, so it reads our reply before the close.
  void Linger() {
    boost::system::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    // Armed once and not renewed by Drain, so a peer that keeps sending is still cut after a
    // second. Closing with unread input would make TCP send a reset, which can destroy the reply
    // on its way.
    Arm(std::chrono::seconds(1));
    Drain();
  }
  void Drain() {
    socket_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
      if (ec) return self->Close();
      self->Drain();
    });
  }

  tcp::socket socket_;
  net::steady_timer timer_;
  net::steady_timer stallTimer_;
  ContentService::Impl& svc_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  HttpRequest request_;
  Answer answer_;
  std::string header_;
  std::array<net::const_buffer, 2> writeParts_;
  size_t fileLeft_ = 0;
  off_t fileOffset_ = 0;
  int64_t sentBytes_ = 0;
  int64_t seq_ = 0;
  Clock::time_point start_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool timerSet_ = false;
  int served_ = 0;
  bool keepAlive_ = true;
  bool admin_ = false;
  bool early_ = false;
  bool idle_ = false;
  bool stalled_ = false;
  bool closed_ = false;
  char scratch_[4096];
};

}  // namespace

ContentService::ContentService(ContentOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// The loop threads must be joined before Impl goes, because destroying a joinable std::thread ends
// the process. Stopping twice is harmless.
ContentService::~ContentService() { Stop(); }
int ContentService::Start() { return impl_->Start(); }
void ContentService::Stop() { impl_->Stop(); }
int ContentService::Port() const { return impl_->port; }
std::string ContentService::ListenUrl() const { return impl_->ListenUrl(); }
int ContentService::AddFault(const FaultRule& rule) { return impl_->faults.Add(rule); }
void ContentService::ClearFaults() { impl_->ClearFaults(); }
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
  if (acceptor_) throw std::runtime_error("content service already started");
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
  boost::system::error_code aec;
  const auto address = net::ip::make_address(opt.bind == "localhost" ? "127.0.0.1" : opt.bind, aec);
  if (aec) throw std::runtime_error("content service cannot listen on " + opt.bind + ": not an IP address");
  store.Open(opt.reportsPath);
  for (size_t i = 0; i < std::size(kMounts); ++i) mountDirs_[i] = (fs::path(opt.folder) / kMounts[i].folder).native();
  listFile_ = fs::path(opt.folder) / "campaigns.json";
  const int loopThreads = std::clamp(opt.loopThreads, 1, 64);
  loopThreads_ = loopThreads;
  io_ = std::make_unique<net::io_context>(loopThreads);
  acceptor_ = std::make_unique<tcp::acceptor>(*io_);
  const tcp::endpoint endpoint(address, static_cast<uint16_t>(opt.port));
  acceptor_->open(endpoint.protocol(), aec);
  // Plain SO_REUSEADDR: never share a port with another listener.
  if (!aec) acceptor_->set_option(tcp::acceptor::reuse_address(true), aec);
  if (!aec) acceptor_->bind(endpoint, aec);
  if (!aec) acceptor_->listen(kListenBacklog, aec);
  if (aec) {
    acceptor_.reset();
    io_.reset();
    store.Close();
    throw std::runtime_error("content service cannot listen on " + opt.bind + ":" + std::to_string(opt.port) +
                             " (address in use or not available)");
  }
  port = acceptor_->local_endpoint().port();
  stopping = false;
  Accept();
  for (int i = 0; i < loopThreads; ++i) threads_.emplace_back([this] {
    BlockPipeSignal();
    io_->run();
  });
  return port;
}

void ContentService::Impl::Accept() {
  // With one loop thread everything is serialized already: a strand per connection would only add its queue.
  const net::any_io_executor executor = loopThreads_ == 1 ? net::any_io_executor(io_->get_executor())
                                                          : net::any_io_executor(net::make_strand(*io_));
  acceptor_->async_accept(executor, [this](const boost::system::error_code& ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || stopping) return;
    if (!ec) {
      bool full;
      {
        std::lock_guard lock(sessionsMutex_);
        full = sessions_.size() >= kMaxConnections;
      }
      if (full) {
        boost::system::error_code ignored;
        socket.close(ignored);  // over the connection cap: refused at once, never queued
      } else {
        auto session = std::make_shared<Session>(std::move(socket), *this);
        Track(session);
        session->Begin();
      }
    }
    Accept();
  });
}

void ContentService::Impl::Track(const std::shared_ptr<Session>& s) {
  std::lock_guard lock(sessionsMutex_);
  sessions_.insert(s);
}

void ContentService::Impl::Untrack(Session* s) {
  // Declared before the lock so that it is destroyed after the unlock; a session freed here does
  // not run its destructor under the mutex.
  std::shared_ptr<Session> last;  // released outside the lock
  std::lock_guard lock(sessionsMutex_);
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    if (it->get() == s) {
      last = *it;
      sessions_.erase(it);
      break;
    }
  }
}

bool ContentService::Impl::EnterStall() {
  int now = stalled_.load();
  do {
    // A failed exchange reloads now, so the cap is tested again with the fresh count. Two threads
    // racing for the last slot cannot both get it.
    if (now >= FaultSet::kMaxStalled) return false;
  } while (!stalled_.compare_exchange_weak(now, now + 1));
  return true;
}

void ContentService::Impl::LeaveStall() { --stalled_; }

void ContentService::Impl::ClearFaults() {
  // The rules go first, so a request arriving during the release is not caught by them. The
  // released ones are then served normally.
  faults.Clear();
  std::lock_guard lock(sessionsMutex_);
  for (const auto& s : sessions_) s->ReleaseStall();
}

// Joins the loop threads, so it must not be called from one of them. Without a running service it
// returns at once.
void ContentService::Impl::Stop() {
  if (!acceptor_) return;
  // Set before the stalls are released, because their handler reads it to choose between serving
  // the request and closing silently.
  stopping = true;
  // The acceptor is used by the loop, so it is closed from there rather than from this thread.
  net::post(*io_, [this] {
    boost::system::error_code ec;
    acceptor_->close(ec);
  });
  {
    // Stalled requests end without a reply; idle keep-alive connections close; requests in flight finish.
    std::lock_guard lock(sessionsMutex_);
    for (const auto& s : sessions_) {
      s->ReleaseStall();
      s->CloseIfIdle();
    }
  }
  const auto deadline = Clock::now() + kStopGrace;
  for (;;) {
    {
      std::lock_guard lock(sessionsMutex_);
      if (sessions_.empty()) break;
      // Sessions still busy after the grace of two seconds are told to close; the loop must keep
      // running for these posted closes to happen.
      if (Clock::now() >= deadline) {
        for (const auto& s : sessions_) s->CloseNow();
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Let the closes run, then end the loop.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard lock(sessionsMutex_);
      if (sessions_.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  io_->stop();
  for (auto& t : threads_) t.join();
  threads_.clear();
  {
    std::lock_guard lock(sessionsMutex_);
    // Sessions left over are released while the loop still exists, because their sockets and
    // timers belong to it.
    sessions_.clear();
  }
  acceptor_.reset();
  io_.reset();
  store.Close();
}

Answer ContentService::Impl::Serve(const HttpRequest& req, const AppliedFault* fault) {
  Answer a;
  if (IsAdmin(req)) {
    a.reply = Admin(req);
    return a;
  }
  bool afterStore = false;
  if (fault) {
    const auto& action = fault->rule.action;
    if (action == "status" || action == "body") {
      a.reply = FaultReply(*fault, req);
      return a;
    }
    // A dropped request is still routed in full; Send later cuts its reply in half. afterStore
    // decides whether a report was saved before the cut.
    if (action == "drop") {
      a.drop = true;
      afterStore = fault->rule.afterStore;
    }
  }
  if (req.method == "POST" && req.path == kReportPath) {
    // The report is checked in either case. With a drop and no afterStore it gets the reply of a
    // stored one, but nothing is written.
    a.reply = StoreReport(req, req.body, !a.drop || afterStore);
  } else {
    a.reply = Route(req);
  }
  return a;
}

void ContentService::Impl::Logged(const std::string& method, const std::string& rawPath, int64_t seq, int status,
                                  int64_t bytes, Clock::time_point start) {
  if (seq > 0) log.Finish(seq, status, bytes);
  if (!opt.accessLog) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  char line[160];
  std::snprintf(line, sizeof line, " %d %lldB %lldms", status, static_cast<long long>(bytes), static_cast<long long>(ms));
  // Decoded paths may hold control characters; keep the log one line per request.
  std::string path = rawPath.empty() ? "-" : rawPath;
  for (auto& ch : path) {
    // The cast matters: as signed char, bytes of UTF-8 text are negative and would all be
    // replaced.
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
  }
  Log("content " + (method.empty() ? std::string("-") : method) + " " + path + line);
}

Reply ContentService::Impl::FaultReply(const AppliedFault& f, const HttpRequest& req) {
  Reply r;
  if (f.rule.action == "status") {
    r.status = f.rule.status;
    r.body = f.rule.body.value_or("ERROR injected");
    return r;
  }
  // A "body" rule must carry a text, since it is dereferenced unchecked. The base is filled in as
  // in the real list, and the type follows what the real route would send.
  r.body = SubstituteBase(*f.rule.body, BaseFor(req));
  r.type = req.path == kListPath ? kJsonType : req.path == kReportPath ? kTextType : TypeForPath(req.path);
  return r;
}

Reply ContentService::Impl::Route(const HttpRequest& req) {
  const bool get = req.method == "GET" || req.method == "HEAD";
  auto notAllowed = [](const char* allow) {
    Reply r = Error(405, "method not allowed");
    r.AddHeader("Allow", allow);
    return r;
  };
  if (req.path == kListPath) return get ? ServeList(req) : notAllowed("GET, HEAD");
  if (req.path == kReportPath) return notAllowed("POST");
  for (size_t i = 0; i < std::size(kMounts); ++i) {
    const std::string_view prefix = kMounts[i].prefix;
    if (req.path.compare(0, prefix.size(), prefix) != 0) continue;
    if (!get) return notAllowed("GET, HEAD");
    return ServeStatic(mountDirs_[i], req.path.substr(prefix.size()), req);
  }
  return Error(404, "not found");
}

std::string ContentService::Impl::BaseFor(const HttpRequest& req) const {
  if (!opt.publicUrl.empty()) return opt.publicUrl;
  // The Host value becomes part of the links in the list, so it is used only when it has the form
  // of an authority. A configured public URL wins over it, and the listening address is the last
  // resort.
  if (const std::string host = req.Header("Host"); !host.empty() && IsValidAuthority(host)) return "http://" + host;
  return ListenUrl();
}

Reply ContentService::Impl::ServeList(const HttpRequest& req) {
  const std::string gameId = QueryValue(req.query, "gameId");
  const char* first = gameId.data();
  const char* last = first + gameId.size();
  const bool decimal = !gameId.empty() && std::all_of(gameId.begin() + (gameId[0] == '-' ? 1 : 0), gameId.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; }) &&
                       gameId != "-";
  if (!decimal) return Error(400, "gameId required");
  long long id = 0;
  const auto parsed = std::from_chars(first, last, id);
  if (parsed.ec != std::errc() || id != 5) return Error(404, "unknown game");

  const fs::path& file = listFile_;
  Reply r;
  r.type = kJsonType;
  r.AddHeader("Cache-Control", "no-store");
  const std::string base = BaseFor(req);
  // The file is checked at every request; its text is read and rewritten once per version and base.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Error(500, "campaign list unavailable");
  const ListVersion version{static_cast<uintmax_t>(st.st_size),
                            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_ino};
  {
    std::lock_guard lock(listMutex_);
    if (listVersion_ == version) {
      for (const auto& [b, body] : listByBase_) {
        if (b == base) {
          r.file = body;
          r.length = body->size;
          return r;
        }
      }
    }
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error(500, "campaign list unavailable");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Error(500, "campaign list unavailable");
  r.body = SubstituteBase(text, base);
  WarnIfListBroken(r.body, file);
  // Only a text of the size we saw is cached: a write racing the read is read again next time.
  if (text.size() == version.size) {
    std::lock_guard lock(listMutex_);
    if (listVersion_ != version) {
      listVersion_ = version;
      listByBase_.clear();
    }
    constexpr size_t kMaxBases = 64;  // Host headers are the client's to choose
    if (listByBase_.size() < kMaxBases)
      if (auto body = MemoryFile(r.body)) listByBase_.emplace_back(base, std::move(body));
  }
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
    // Recorded under the lock before the check, so threads that see the same version do not both
    // parse and log it. Only the first base's text is checked.
    warnedFor_ = key;
  }
  if (!nlohmann::json::accept(text)) {
    Log("content warning: " + file.string() + " does not parse as JSON after the base is substituted");
  }
}

namespace {

constexpr size_t kCachedBytesMax = 32 * 1024;       // kept in memory and sent with the header in one write
constexpr size_t kCachedOpenMax = 1024 * 1024;      // kept open, sent by sendfile
constexpr size_t kCacheEntriesMax = 1024;
constexpr size_t kCacheOpenFilesMax = 64;
constexpr size_t kCacheBytesTotalMax = 16 * 1024 * 1024;
// A file is cached only once its last change is this old: a write within the file system's timestamp
// granularity of the cached version would otherwise leave its stat unchanged.
constexpr int64_t kSettledNs = 2'000'000'000;

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool SameVersion(const struct stat& a, dev_t dev, ino_t ino, off_t size, const timespec& mtime,
                 const timespec& ctime) {
  return a.st_dev == dev && a.st_ino == ino && a.st_size == size && Ns(a.st_mtim) == Ns(mtime) &&
         Ns(a.st_ctim) == Ns(ctime);
}

}  // namespace

bool ContentService::Impl::FromCache(const std::string& key, CachedFile& out) {
  {
    std::lock_guard lock(fileCacheMutex_);
    const auto it = fileCache_.find(key);
    if (it == fileCache_.end()) return false;
    out = it->second;
  }
  // The path must still name the very inode that was opened safely under the mount, unchanged since (a
  // rename, link, chmod or write all move ctime): then its bytes are what a fresh open would give.
  struct stat st {};
  if (::stat(key.c_str(), &st) == 0 && SameVersion(st, out.dev, out.ino, out.size, out.mtime, out.ctime)) return true;
  std::lock_guard lock(fileCacheMutex_);
  const auto it = fileCache_.find(key);
  if (it != fileCache_.end() && it->second.ino == out.ino && it->second.dev == out.dev &&
      Ns(it->second.ctime) == Ns(out.ctime)) {
    DropCached(it);
  }
  return false;
}

void ContentService::Impl::ToCache(const std::string& key, CachedFile entry) {
  std::lock_guard lock(fileCacheMutex_);
  const size_t bytes = entry.bytes ? entry.bytes->size() : 0;
  const size_t open = entry.file ? 1 : 0;
  if (const auto it = fileCache_.find(key); it != fileCache_.end()) DropCached(it);
  // Full: room is made by dropping any entries (a dropped file is opened afresh when asked for again).
  while (!fileCache_.empty() && (fileCache_.size() >= kCacheEntriesMax || fileCacheBytes_ + bytes > kCacheBytesTotalMax ||
                                 fileCacheOpen_ + open > kCacheOpenFilesMax)) {
    DropCached(fileCache_.begin());
  }
  fileCacheBytes_ += bytes;
  fileCacheOpen_ += open;
  fileCache_.emplace(key, std::move(entry));
}

Reply ContentService::Impl::ServeStatic(const std::string& mountDir, const std::string& rest,
                                        const HttpRequest& req) {
  if (!IsSafeRelativePath(rest)) return Error(404, "not found");
  std::string key;
  key.reserve(mountDir.size() + 1 + rest.size());
  key += mountDir;
  key += '/';
  key += rest;
  CachedFile cached;
  if (!FromCache(key, cached)) {
    fs::path target;
    struct stat st {};
    auto body = std::make_shared<FileBody>();
    body->fd = OpenUnderMount(mountDir, rest, target, &st);
    if (body->fd < 0) return Error(404, "not found");
    body->size = static_cast<size_t>(st.st_size);
    cached = CachedFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, TypeForPath(target.native()), nullptr,
                        nullptr};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = Ns(now) - std::max(Ns(st.st_ctim), Ns(st.st_mtim)) >= kSettledNs;
    if (settled && body->size <= kCachedBytesMax) {
      auto bytes = std::make_shared<std::string>(body->size, '\0');
      size_t done = 0;
      while (done < bytes->size()) {
        const ssize_t n = ::pread(body->fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
      }
      if (done == bytes->size()) {
        cached.bytes = std::move(bytes);
        ToCache(key, cached);
      } else {
        cached.file = std::move(body);  // it changed under us: sent from the file as before
      }
    } else {
      cached.file = std::move(body);
      if (settled && cached.file->size <= kCachedOpenMax) ToCache(key, cached);
    }
  }
  const auto size = static_cast<size_t>(cached.size);
  Reply r;
  r.type = cached.type;
  r.bytes = std::move(cached.bytes);
  r.file = std::move(cached.file);
  r.length = size;
  r.AddHeader("Accept-Ranges", "bytes");

  // One byte range is honoured; a multi-range request gets the whole file.
  const std::string range = req.Header("Range");
  if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos) {
    const auto span = ParseByteRange(range.substr(6), size);
    if (!span) {
      Reply bad = Error(416, "range not satisfiable");
      bad.AddHeader("Content-Range", "bytes */" + std::to_string(size));
      return bad;
    }
    r.status = 206;
    r.offset = static_cast<size_t>(span->first);
    r.length = span->second - span->first + 1;
    r.AddHeader("Content-Range", "bytes " + std::to_string(span->first) + "-" + std::to_string(span->second) + "/" +
                                     std::to_string(size));
  }
  return r;
}

Reply ContentService::Impl::StoreReport(const HttpRequest& req, const std::string& body, bool keep) {
  const std::string receivedAt = UtcTimestampNow();
  std::string type = req.Header("Content-Type");
  // Parameters and case are ignored: "Application/JSON; charset=utf-8" passes.
  type = Lower(type.substr(0, type.find(';')));
  type.erase(0, type.find_first_not_of(" \t"));
  // For a blank value the erase above has already emptied the string; find_last_not_of then gives
  // npos, and npos + 1 wraps to 0, so this erases nothing.
  type.erase(type.find_last_not_of(" \t") + 1);
  if (type != "application/json") return Error(415, "Content-Type must be application/json");
  if (body.empty()) return Error(400, "empty body");
  const JsonShape shape = InspectJson(body, kMaxJsonDepth);
  if (!shape.valid) return Error(400, "body is not valid JSON");
  if (!shape.topIsObject) return Error(400, "body is not a JSON object");
  // The body is stored as it was received, not rebuilt from the parsed JSON. With keep false the
  // store is not touched and the reply is still SUCCESS.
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
  // Logged paths are decoded and may hold bytes that are not UTF-8, on which dump throws by
  // default; here they become replacement characters.
  r.body = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return r;
}

}  // namespace

Reply ContentService::Impl::Admin(const HttpRequest& req) {
  const std::string& p = req.path;
  const std::string& m = req.method;
  if (p == "/_admin/faults" && m == "POST") {
    // Parsing without exceptions marks bad JSON as discarded. error then stays empty and the reply
    // has no detail, while a rule refused by ParseFaultRule can add its reason.
    const auto j = nlohmann::json::parse(req.body, nullptr, false);
    std::string error;
    const auto rule = j.is_discarded() ? std::nullopt : ParseFaultRule(j, error);
    if (!rule) return Error(400, "invalid fault rule" + (error.empty() ? std::string() : ": " + error));
    return JsonReply({{"id", faults.Add(*rule)}});
  }
  if (p == "/_admin/faults" && m == "DELETE") {
    // Also releases the requests a stall rule is holding, not just the rules.
    ClearFaults();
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
      // The body goes out as a JSON string, so a test sees the exact text that was posted.
      list.push_back({{"id", r.id}, {"receivedAt", r.receivedAt}, {"body", r.body}});
    }
    return JsonReply({{"reports", std::move(list)}});
  }
  // A known hook path with the wrong method ends here as well, as 404 and not 405.
  return Error(404, "not found");
}

}  // namespace services
