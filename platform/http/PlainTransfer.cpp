#include "http/PlainTransfer.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cctype>
#include <chrono>

namespace http::detail {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

bool gIoMade = false;

// Never destroyed: a request a static object still holds at exit closes its socket and timers on it.
asio::io_context& Io() {
  static asio::io_context& io = *new asio::io_context;
  gIoMade = true;
  return io;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

std::optional<PlainTarget> ParsePlainUrl(const std::string& url) {
  if (url.size() < 7 || Lower(url.substr(0, 7)) != "http://") return std::nullopt;
  const std::size_t authEnd = url.find_first_of("/?#", 7);
  const std::string authority = url.substr(7, authEnd == std::string::npos ? std::string::npos : authEnd - 7);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  PlainTarget t;
  std::string portText;
  if (authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    t.host = authority.substr(1, close - 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return std::nullopt;
      portText = rest.substr(1);
    }
  } else {
    const std::size_t colon = authority.find(':');
    t.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (t.host.empty()) return std::nullopt;
  if (!portText.empty()) {
    if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](unsigned char c) {
          return std::isdigit(c) != 0;
        }))
      return std::nullopt;
    const int port = std::stoi(portText);
    if (port < 1 || port > 65535) return std::nullopt;
    t.port = std::to_string(port);
  } else {
    t.port = "80";
  }
  std::string rest = authEnd == std::string::npos ? "" : url.substr(authEnd);
  if (const std::size_t hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
  if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
  // Bytes the request line cannot carry would let an address add lines to the request.
  if (rest.find_first_of(" \r\n\t") != std::string::npos) return std::nullopt;
  t.target = rest;
  const std::string shownHost = authority[0] == '[' ? "[" + t.host + "]" : t.host;
  t.hostHeader = t.port == "80" ? shownHost : shownHost + ":" + t.port;
  return t;
}

struct PlainTransfer::State : std::enable_shared_from_this<PlainTransfer::State> {
  tcp::resolver resolver{Io()};
  tcp::socket socket{Io()};
  asio::steady_timer connectTimer{Io()}, stallTimer{Io()}, totalTimer{Io()};
  bhttp::request<bhttp::string_body> request;
  bhttp::response_parser<bhttp::string_body> parser;
  boost::beast::flat_buffer buffer;
  Timeouts timeouts;
  std::function<void(PlainOutcome)> done;
  bool over = false;

  void Begin(const PlainTarget& to) {
    auto self = shared_from_this();
    ArmTimer(connectTimer, timeouts.connectSeconds);
    if (timeouts.totalSeconds > 0) ArmTimer(totalTimer, timeouts.totalSeconds);
    resolver.async_resolve(to.host, to.port, [self](const error_code& ec, const tcp::resolver::results_type& r) {
      if (self->over) return;
      if (ec) return self->End("Cannot resolve destination host");
      asio::async_connect(self->socket, r, [self](const error_code& e, const tcp::endpoint&) {
        if (self->over) return;
        if (e) return self->End("Cannot connect to destination host");
        self->connectTimer.cancel();
        self->ArmTimer(self->stallTimer, self->timeouts.stallSeconds);
        bhttp::async_write(self->socket, self->request, [self](const error_code& w, std::size_t) {
          if (self->over) return;
          if (w) return self->End("Failure when sending data to the peer");
          self->ReadSome();
        });
      });
    });
  }

  void ArmTimer(asio::steady_timer& t, double seconds) {
    t.expires_after(Seconds(std::max(0.001, seconds)));
    std::weak_ptr<State> weak = shared_from_this();
    t.async_wait([weak](const error_code& ec) {
      auto self = weak.lock();
      if (!ec && self && !self->over) self->End("Request timeout");
    });
  }

  void ReadSome() {
    auto self = shared_from_this();
    bhttp::async_read_some(socket, buffer, parser, [self](const error_code& ec, std::size_t n) {
      if (self->over) return;
      if (n > 0) self->ArmTimer(self->stallTimer, self->timeouts.stallSeconds);  // bytes flowed: a new window
      if (ec == bhttp::error::end_of_stream) return self->End("Server returned nothing (no headers, no data)");
      if (ec == bhttp::error::partial_message) return self->End("Transferred a partial file");
      if (ec == bhttp::error::body_limit) return self->End("Response is too large");
      if (ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_version).category())
        return self->End("Weird server reply");
      if (ec) return self->End("Failure when receiving data from the peer");
      if (!self->parser.is_done()) return self->ReadSome();
      self->End("");
    });
  }

  void End(const std::string& error) {
    if (over) return;
    PlainOutcome out;
    out.error = error;
    if (parser.is_header_done()) {
      const auto& res = parser.get();
      out.status = res.result_int();
      out.reason = std::string(res.reason());
      for (const auto& f : res) out.headers[Lower(std::string(f.name_string()))] = std::string(f.value());
      out.body = std::move(parser.get().body());
    }
    auto cb = std::move(done);
    Stop();
    if (cb) cb(std::move(out));
  }

  void Stop() {
    over = true;
    done = nullptr;
    error_code ignored;
    resolver.cancel();
    connectTimer.cancel();
    stallTimer.cancel();
    totalTimer.cancel();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }
};

std::shared_ptr<PlainTransfer> PlainTransfer::Start(const PlainTarget& to, const std::string& method,
                                                    std::string body,
                                                    const std::vector<std::pair<std::string, std::string>>& headers,
                                                    const Timeouts& timeouts, std::size_t maxBody,
                                                    std::function<void(PlainOutcome)> done) {
  auto t = std::shared_ptr<PlainTransfer>(new PlainTransfer());
  t->s_ = std::make_shared<State>();
  State& s = *t->s_;
  s.timeouts = timeouts;
  s.done = std::move(done);
  auto& req = s.request;
  req.version(11);
  const bhttp::verb verb = bhttp::string_to_verb(method);
  if (verb == bhttp::verb::unknown)
    req.method_string(method);
  else
    req.method(verb);
  req.target(to.target);
  req.set(bhttp::field::host, to.hostHeader);
  req.set(bhttp::field::accept, "*/*");
  req.set(bhttp::field::connection, "close");  // one exchange per connection keeps the end of a reply plain
  for (const auto& [name, value] : headers) req.set(name, value);
  const bool hasBody = !body.empty() || method == "POST" || method == "PUT";
  req.body() = std::move(body);
  if (hasBody) req.prepare_payload();
  s.parser.header_limit(64 * 1024);
  s.parser.body_limit(maxBody);
  s.Begin(to);
  return t;
}

PlainTransfer::~PlainTransfer() { Cancel(); }

void PlainTransfer::Cancel() {
  if (s_ && !s_->over) s_->Stop();
}

std::size_t PlainTransfer::received() const { return s_ ? s_->parser.get().body().size() : 0; }

std::int64_t PlainTransfer::expected() const {
  if (!s_ || !s_->parser.is_header_done()) return -1;
  const auto len = s_->parser.content_length();
  return len ? static_cast<std::int64_t>(*len) : -1;
}

void PollPlain() {
  if (!gIoMade) return;
  static bool polling = false;  // a completion that pumps again must not re-enter the loop
  if (polling) return;
  polling = true;
  auto& io = Io();
  if (io.stopped()) io.restart();
  io.poll();
  polling = false;
}

}  // namespace http::detail
