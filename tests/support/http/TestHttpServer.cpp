/*
 * Serves canned HTTP replies from a loopback socket so that tests can drive a real client. Start
 * opens the listener and runs AcceptLoop on its own thread, which hands each accepted descriptor
 * to a detached thread running Serve: parse one request, run the first matching handler, send the
 * reply. The handlers run on those connection threads, possibly several at once. Live holds the
 * open descriptors and the thread count under one mutex, and Stop uses it to cut connections short
 * and wait until no thread still uses the server.
 */
#include "support/http/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <stdexcept>

namespace support {

namespace {

namespace http = boost::beast::http;

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// A send may take only part of the bytes, so it loops from where the last one ended. MSG_NOSIGNAL
// turns a vanished client into a false return instead of a SIGPIPE that would kill the test
// program.
bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

std::string StatusLine(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " +
         std::string(http::obsolete_reason(http::int_to_status(unsigned(status)))) + "\r\n";
}

// "bytes=a-b" or "bytes=a-" within size: the first and last byte.
bool ParseRange(const std::string& value, size_t size, size_t& first, size_t& last) {
  if (value.rfind("bytes=", 0) != 0 || value.find(',') != std::string::npos || size == 0) return false;
  const auto dash = value.find('-', 6);
  if (dash == std::string::npos || dash == 6) return false;
  try {
    first = std::stoul(value.substr(6, dash - 6));
    // For size 10, "bytes=4-" gives 4 to 9 and "bytes=8-99" is clamped to 8 to 9. "bytes=12-" ends
    // with first above last and returns false, and the caller then sends the whole body.
    last = dash + 1 < value.size() ? std::stoul(value.substr(dash + 1)) : size - 1;
  } catch (const std::exception&) {
    return false;
  }
  last = std::min(last, size - 1);
  return first <= last;
}

}  // namespace

std::string HttpRequestIn::Header(const std::string& name) const {
  const auto it = headers.find(Lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool HttpRequestIn::HasHeader(const std::string& name) const { return headers.count(Lower(name)) > 0; }

struct TestHttpServer::Live {
  std::mutex mutex;
  std::condition_variable idle;
  std::vector<int> open;
  int running = 0;
};

TestHttpServer::~TestHttpServer() { Stop(); }

void TestHttpServer::Route(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back({method, std::regex(pattern), std::move(handler)});
}

void TestHttpServer::Start() {
  live_ = std::make_shared<Live>();
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port asks the kernel for a free one; getsockname below writes the chosen port back
  // into this struct.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listenFd_, 128) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    throw std::runtime_error("test HTTP server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

void TestHttpServer::Stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);  // wakes the blocked accept
  // Joined before taking the mutex, which AcceptLoop needs to register a connection; afterwards no
  // new one can appear in live_.
  acceptor_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  std::unique_lock lock(live_->mutex);
  // Shutdown only wakes threads blocked on the socket. Each thread closes its own descriptor,
  // erasing it from open under the same lock, so no number here can belong to a reused descriptor.
  for (int fd : live_->open) ::shutdown(fd, SHUT_RDWR);
  live_->idle.wait(lock, [this] { return live_->running == 0; });
}

void TestHttpServer::AcceptLoop() {
  while (!stopping_) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::lock_guard lock(live_->mutex);
    live_->open.push_back(fd);
    // Counted before the thread exists, so Stop cannot see zero while one is about to start.
    ++live_->running;
    // The thread's own copy of live_ keeps the mutex alive for its final unlock, even if the
    // server is destroyed right after Stop returns.
    std::thread([this, fd, live = live_] {
      Serve(fd);
      std::lock_guard done(live->mutex);
      std::erase(live->open, fd);
      ::close(fd);
      --live->running;
      live->idle.notify_all();  // under the lock: Stop returns only once this thread is past `this`
    }).detach();
  }
}

void TestHttpServer::Serve(int fd) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  // The Asio socket closes what it owns, so it gets a duplicate; fd stays open for SendAll and is
  // closed by the connection thread.
  socket.assign(boost::asio::ip::tcp::v4(), ::dup(fd), ec);
  if (ec) return;
  boost::beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  parser.body_limit(64u << 20);
  http::read(socket, buffer, parser, ec);
  if (ec) return;
  const auto& raw = parser.get();
  HttpRequestIn req;
  req.method = std::string(raw.method_string());
  req.target = std::string(raw.target());
  req.path = req.target.substr(0, req.target.find('?'));
  req.body = raw.body();
  // A repeated header keeps only its last value.
  for (const auto& field : raw) req.headers[Lower(std::string(field.name_string()))] = std::string(field.value());

  HttpReply reply;
  bool routed = false;
  for (const auto& route : routes_) {
    std::smatch m;
    // Routes are tried in the order they were added, and the pattern must match the whole path,
    // query excluded.
    if (route.method != req.method || !std::regex_match(req.path, m, route.pattern)) continue;
    for (const auto& group : m) req.matches.push_back(group.str());
    route.handler(req, reply);
    routed = true;
    break;
  }
  if (!routed) {
    reply.status = 404;
    reply.body = "not found";
  }

  if (reply.chunked) {
    if (!SendAll(fd, StatusLine(reply.status) + "Content-Type: " + reply.type +
                         "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"))
      return;
    bool open = true;
    reply.chunked([&](const std::string& chunk) {
      if (!open || stopping_) return false;
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      // "hello" goes out as "5\r\nhello\r\n". An empty chunk is skipped, since a zero size would
      // end the body early.
      open = chunk.empty() || SendAll(fd, size + chunk + "\r\n");
      return open;
    });
    // The closing chunk is left out after a failed send or a stop, so the client can tell the body
    // was cut short.
    if (open && !stopping_) SendAll(fd, "0\r\n\r\n");
    return;
  }
  std::string head;
  std::string_view body = reply.body;
  size_t first = 0, last = 0;
  if (reply.status == 200 && ParseRange(req.Header("Range"), reply.body.size(), first, last)) {
    head = StatusLine(206) + "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
           std::to_string(reply.body.size()) + "\r\n";
    // Both ends are inclusive: 2 to 5 is four bytes.
    body = body.substr(first, last - first + 1);
  } else {
    head = StatusLine(reply.status);
  }
  head += "Content-Type: " + reply.type + "\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n";
  if (SendAll(fd, head) && req.method != "HEAD") SendAll(fd, std::string(body));
}

}  // namespace support
