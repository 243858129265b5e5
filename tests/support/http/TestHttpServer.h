#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and an ephemeral port: routes by method and a whole-path
// regular expression, one request per connection (the reply closes it, so stopping never waits on an idle
// client), a thread per connection, single byte ranges honoured, and chunked bodies that may stall.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace support {

struct HttpRequestIn {
  std::string method;
  std::string target;  // as sent, with the query
  std::string path;    // without the query
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::vector<std::string> matches;            // the route's capture groups, [0] the whole path
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string type = "text/plain";
  std::string body;
  // A chunked body instead of `body`: called with a writer of one chunk, which says false once the
  // client is gone or the server stops.
  std::function<void(const std::function<bool(const std::string&)>& write)> chunked;
};

class TestHttpServer {
 public:
  using Handler = std::function<void(const HttpRequestIn&, HttpReply&)>;

  TestHttpServer() = default;
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Routes are set before Start. A request no route takes gets a 404.
  void Get(const std::string& pathPattern, Handler handler) { Route("GET", pathPattern, std::move(handler)); }
  void Post(const std::string& pathPattern, Handler handler) { Route("POST", pathPattern, std::move(handler)); }
  // Binds 127.0.0.1 on a free port and starts accepting; throws std::runtime_error when it cannot.
  void Start();
  // Stops accepting, ends every open connection and waits for their threads. Safe twice.
  void Stop();
  int port() const { return port_; }
  bool stopping() const { return stopping_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  struct RouteEntry {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  void Route(const std::string& method, const std::string& pattern, Handler handler);
  void AcceptLoop();
  void Serve(int fd);

  struct Live;  // the open connections, shared with their threads

  std::vector<RouteEntry> routes_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::shared_ptr<Live> live_;
};

}  // namespace support
