// Replies a careful server would never send, redirects and progress: a raw socket server answers each
// connection with whatever the case gives it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "http/Request.h"

namespace {

using Clock = std::chrono::steady_clock;

// Accepts connections on an ephemeral port; for each reads the request head (and a Content-Length body)
// and hands it to `answer`, which writes the reply through `send`, then closes.
class RawServer {
 public:
  using Answer = std::function<void(const std::string& request, const std::function<void(const std::string&)>& send)>;
  // Port 0 lets the kernel choose, and getsockname reads the choice back for Url. The thread
  // starts last because Serve needs the listening socket. The answer runs on that thread, so
  // whatever it captures by reference must outlive the server.
  explicit RawServer(Answer answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // Setting stop_ ends the loop between connections, and shutdown wakes an accept that is still
  // blocking, which then fails and ends Serve. The join waits for an answer in progress, so an
  // answer that never returns would hang the test here.
  ~RawServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  // Returns a copy taken under the lock, since the server thread may be appending at the same
  // time.
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  // Connections are served one at a time; the next waits in the listen backlog until the current
  // answer returns and its socket is closed.
  void Serve() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[4096];
      // Total bytes to wait for, head included; npos means the end of the head has not been seen
      // yet.
      std::size_t need = std::string::npos;
      while (true) {
        const auto head = req.find("\r\n\r\n");
        if (head != std::string::npos && need == std::string::npos) {
          // The 4 covers the blank line's CR LF CR LF. With the head ending at offset 100 and
          // Content-Length: 2, need is 100 + 4 + 2 = 106.
          need = head + 4;
          const auto cl = req.find("Content-Length: ");
          // A match after the head would be body text, so it is ignored. 16 is the length of the
          // searched name with its colon and space, and stoul stops at the CR.
          if (cl != std::string::npos && cl < head) need += std::stoul(req.substr(cl + 16));
        }
        if (need != std::string::npos && req.size() >= need) break;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        // The client closed early or the read failed; whatever did arrive is still recorded and
        // answered.
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      {
        // Recorded before the answer is sent, so a test that has seen its reply will also find the
        // request in requests().
        std::lock_guard<std::mutex> lock(mu_);
        requests_.push_back(req);
      }
      // The client may have hung up already, as after an abort. MSG_NOSIGNAL turns that into a
      // failed send instead of a SIGPIPE that would end the test process.
      answer_(req, [c](const std::string& bytes) { (void)::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
      ::close(c);
    }
  }

  Answer answer_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// Same pumping as for a single request, but with a free condition, so a test can also stop halfway
// through a transfer.
bool RunUntil(const std::function<bool()>& done, double wallSeconds = 5.0) {
  const auto end = Clock::now() + std::chrono::duration<double>(wallSeconds);
  while (!done() && Clock::now() < end) {
    engine::RunFrame(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Takes the text between the first two spaces of the request line: in "GET /x HTTP/1.1" they are
// at 3 and 6, so it returns 2 characters from offset 4, "/x".
std::string PathOf(const std::string& request) {
  const auto sp = request.find(' ');
  return request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
}

class PlainHttp : public ::testing::Test {
 protected:
  void SetUp() override { engine::Reset(); }
  void TearDown() override { engine::Reset(); }
};

TEST_F(PlainHttp, RepliesOfEveryShapeEndAsTheyShould) {
  struct Case {
    const char* what;
    std::string reply;
    http::Result result;
    // Compared with the body when result is Success and with error() otherwise.
    std::string errorOrBody;
  };
  const std::vector<Case> cases = {
      {"closed without a word", "", http::Result::ConnectionError, "Server returned nothing (no headers, no data)"},
      {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
       http::Result::ConnectionError, "Transferred a partial file"},
      {"not HTTP at all", "SSH-2.0-something\r\n\r\n", http::Result::ConnectionError, "Weird server reply"},
      {"a body ended by closing", "HTTP/1.1 200 OK\r\n\r\nuntil the end", http::Result::Success, "until the end"},
      {"a chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       http::Result::Success, "abcde"},
      {"an error status with its own reason", "HTTP/1.1 599 Odd Thing\r\nContent-Length: 2\r\n\r\nno",
       http::Result::ProtocolError, "HTTP/1.1 599 Odd Thing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh server for each case, destroyed at the end of the iteration, so its thread is joined
    // before c moves on.
    RawServer server([&](const std::string&, const auto& send) { send(c.reply); });
    auto r = http::Request::Get(server.Url("/x"))->Send();
    ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
    EXPECT_EQ(r->result(), c.result);
    if (c.result == http::Result::Success)
      EXPECT_EQ(r->text(), c.errorOrBody);
    else
      EXPECT_EQ(r->error(), c.errorOrBody);
    EXPECT_EQ(http::ActiveRequestCount(), 0u);
  }
}

TEST_F(PlainHttp, TheRequestCarriesHostTargetAndHeaders) {
  RawServer server([](const std::string&, const auto& send) {
    send("HTTP/1.1 200 OK\r\nX-Answer: first\r\nx-answer: second\r\nContent-Length: 0\r\n\r\n");
  });
  auto r = http::Request::Get(server.Url("/path/file.json?a=1&b=2#part"));
  r->SetRequestHeader("X-Token", "abc");
  r->Send();
  ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
  ASSERT_EQ(r->result(), http::Result::Success);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& req = requests[0];
  // rfind with position 0 can only match at the very start, so this checks the exact request line.
  EXPECT_EQ(req.rfind("GET /path/file.json?a=1&b=2 HTTP/1.1\r\n", 0), 0u) << req;  // the fragment stays here
  EXPECT_NE(req.find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos) << req;
  EXPECT_NE(req.find("X-Token: abc\r\n"), std::string::npos) << req;
  // The reply carries the header twice in different case: names compare without regard to case,
  // and the last value wins.
  EXPECT_EQ(r->GetResponseHeader("X-ANSWER"), "second");
}

TEST_F(PlainHttp, RedirectsAreFollowedAsBrowsersDo) {
  std::string otherHost;  // the same server under another name
  RawServer server([&](const std::string& req, const auto& send) {
    const std::string path = PathOf(req);
    auto redirect = [&](int code, const std::string& to) {
      // The redirect has a body of its own, "moved", which must not leak into the text of the
      // final reply.
      send("HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: " + to + "\r\nContent-Length: 5\r\n\r\nmoved");
    };
    // Resolved against /relative this is /next/../target, and the client must collapse it to
    // /target before asking.
    if (path == "/relative") return redirect(302, "next/../target");
    if (path == "/see-other") return redirect(303, "/echo");
    if (path == "/temporary") return redirect(307, "/echo");
    if (path == "/loop") return redirect(302, "/loop");
    // Read only when a request for this path arrives, by which time the test has filled it in; the
    // port is not known until the server exists.
    if (path == "/elsewhere") return redirect(302, otherHost + "/echo");
    if (path == "/ftp") return redirect(301, "ftp://127.0.0.1/file");
    const std::string method = req.substr(0, req.find(' '));
    const std::string body = req.substr(req.find("\r\n\r\n") + 4);
    const bool auth = req.find("Authorization: ") != std::string::npos;
    // Reports what the final request looked like. "/echo|GET||auth" means path /echo, method GET,
    // empty body and an Authorization header present.
    const std::string out = path + "|" + method + "|" + body + (auth ? "|auth" : "");
    send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(out.size()) + "\r\n\r\n" + out);
  });
  otherHost = "http://localhost:" + std::to_string(server.port());
  struct Case {
    const char* path;
    bool post;
    http::Result result;
    std::string bodyOrError;
  };
  const std::vector<Case> cases = {
      {"/relative", false, http::Result::Success, "/target|GET||auth"},
      {"/see-other", true, http::Result::Success, "/echo|GET||auth"},     // a 303 turns a POST into a GET
      {"/temporary", true, http::Result::Success, "/echo|POST|{}|auth"},  // a 307 keeps method and body
      {"/elsewhere", false, http::Result::Success, "/echo|GET|"},        // credentials stay with their host
      {"/loop", false, http::Result::ConnectionError, "Number of redirects hit maximum amount"},
      {"/ftp", false, http::Result::ConnectionError, "Unsupported protocol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = c.post ? http::Request::Post(server.Url(c.path), "{}") : http::Request::Get(server.Url(c.path));
    r->SetRequestHeader("Authorization", "Bearer t");
    r->Send();
    ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(c.result == http::Result::Success ? r->text() : r->error(), c.bodyOrError);
  }
  // The one server has seen the requests of all the cases, so only those for /loop are counted.
  const auto requests = server.requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& q) { return PathOf(q) == "/loop"; }),
            6);  // the first and five redirects
}

TEST_F(PlainHttp, ProgressFollowsTheBodyAndAbortStopsIt) {
  // Declared before the server so that it outlives the server thread, which polls it to hold back
  // the second half of the body.
  std::atomic<bool> release{false};
  RawServer server([&](const std::string&, const auto& send) {
    send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nabcd");
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    send("efgh");
  });
  auto r = http::Request::Get(server.Url("/slow"))->Send();
  EXPECT_EQ(r->progress(), 0.0f);
  ASSERT_TRUE(RunUntil([&] { return r->progress() > 0.0f; }));
  // Four of the eight announced bytes have arrived, and the rest cannot come until release is set.
  EXPECT_FLOAT_EQ(r->progress(), 0.5f);
  EXPECT_FALSE(r->IsDone());
  release = true;
  ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
  EXPECT_EQ(r->text(), "abcdefgh");
  EXPECT_EQ(r->progress(), 1.0f);

  // The first answer has already passed its wait, since all eight bytes arrived, so closing the
  // gate again holds back only the next one.
  release = false;
  auto aborted = http::Request::Get(server.Url("/slow"))->Send();
  ASSERT_TRUE(RunUntil([&] { return aborted->progress() > 0.0f; }));
  bool called = false;
  // Checks that error() is already set when the callback runs, and that Abort calls it directly,
  // as no frame runs in between.
  aborted->onComplete = [&](http::Request& q) { called = q.error() == "Request aborted"; };
  aborted->Abort();
  EXPECT_TRUE(called);
  EXPECT_EQ(http::ActiveRequestCount(), 0u);
  // Lets the answer to the aborted request leave its wait; otherwise the server's destructor would
  // block on the join.
  release = true;
}

}  // namespace
