/*
 * Drives http::Request end to end against a local server: text, raw bytes, error statuses, refused
 * and stalled connections, a post, pictures and aborts. Each test gets its own Server, whose
 * routes return known replies, and the engine is reset before and after the test body. Unless it
 * is aborted, a request completes only while frames run. The tests therefore send first, then pump
 * frames with RunUntilDone or a loop of their own until the request ends or a wall-clock limit
 * passes, and read the outcome after that.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "http/Request.h"
#include "media/ImageCodec.h"
#include "support/http/TestHttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes a careless client would change: CR LF pairs, a lone CR, a BOM, invalid UTF-8, a NUL.
const std::string kText = std::string("\xEF\xBB\xBFline one\r\nline two\rthree \xC3\xA9 \xFF end\n", 33) + '\0' + "tail";

class Server {
 public:
  Server() {
    using support::HttpReply;
    using support::HttpRequestIn;
    // The returned handler runs after this lambda's parameters are gone, so it captures status,
    // type and body by value.
    const auto reply = [](int status, std::string type, std::string body) {
      return [=](const HttpRequestIn&, HttpReply& res) {
        res.status = status;
        res.type = type;
        res.body = body;
      };
    };
    // The charset claims Latin-1 while the body holds UTF-8 and stray bytes, so a client that
    // transcoded by the header would fail the comparison with kText.
    svr_.Get("/text", reply(200, "text/plain; charset=iso-8859-1", kText));
    svr_.Get("/bytes", reply(200, "application/octet-stream", Binary()));
    svr_.Get("/missing", reply(404, "text/plain", "no such thing"));
    svr_.Get("/fail", reply(500, "text/plain", "boom"));
    media::Texture2D t(2, 1);
    t.SetPixel(0, 0, {255, 0, 0, 255});
    // Half-transparent on purpose: the picture test reads this pixel back, so losing alpha in
    // encoding, transfer or decoding would show.
    t.SetPixel(1, 0, {0, 0, 255, 128});
    const auto png = media::EncodePng(t);
    svr_.Get("/picture", reply(200, "image/png", std::string(png.begin(), png.end())));
    // The silence lasts at most 300 x 10 ms, about 3 s, which outlasts the 1 s stall limit in the
    // timeout test. Polling stopping() lets the server shut down without waiting for the rest of
    // it.
    svr_.Get("/stall", [this](const HttpRequestIn&, HttpReply& res) {
      // Headers and a first chunk, then silence until the client gives up (or the server stops).
      res.chunked = [this](const std::function<bool(const std::string&)>& write) {
        if (!write("x")) return;
        for (int i = 0; i < 300 && !svr_.stopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      };
    });
    // Echoes what arrived as token|content type|body. The extra |injected appears only if the
    // server parsed a separate Injected header, which is how the post test notices a header value
    // that was split at its line break.
    svr_.Post("/echo", [](const HttpRequestIn& req, HttpReply& res) {
      res.body = req.Header("X-Token") + "|" + req.Header("Content-Type") + "|" + req.body +
                 (req.HasHeader("Injected") ? "|injected" : "");
    });
    svr_.Start();
  }
  std::string Url(const std::string& path) const { return svr_.Url(path); }
  static std::string Binary() {
    std::string b;
    // The i / 256 term shifts the pattern by one for each block of 256, so dropped or swapped
    // neighbouring blocks are noticed: byte 0 is 0, but byte 256 is (1792 + 1) & 0xff = 1.
    for (int i = 0; i < 70000; ++i) b.push_back(static_cast<char>((i * 7 + i / 256) & 0xff));
    return b;
  }

 private:
  support::TestHttpServer svr_;
};

// Runs frames on the manual clock, with a little real time between them for the sockets, until the
// request is done or the wall-clock budget is spent.
bool RunUntilDone(const std::shared_ptr<http::Request>& r, double wallSeconds = 5.0) {
  const auto end = Clock::now() + std::chrono::duration<double>(wallSeconds);
  while (!r->IsDone() && Clock::now() < end) {
    engine::RunFrame(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Asks again instead of reporting how the loop ended, so a request that finishes in the very
  // last frame still counts.
  return r->IsDone();
}

// Binds to port 0, so the kernel picks a free port, reads the choice back with getsockname and
// closes the socket. The port comes back in network byte order, hence ntohs.
int UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);  // nothing listens there now
  return ntohs(a.sin_port);
}

// The server is a member, so it is already listening when SetUp runs and still alive when TearDown
// resets the engine.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Reset(); }
  void TearDown() override { engine::Reset(); }
  Server server;
};

TEST_F(HttpTest, TextAndBytesArriveUntouched) {
  auto text = http::Request::Get(server.Url("/text"))->Send();
  // Both requests are in flight together, and the frames run for the first also move the second
  // along.
  auto bytes = http::Request::Get(server.Url("/bytes"))->Send();
  EXPECT_FALSE(text->IsDone());  // completion only comes from the frame loop's pump
  ASSERT_TRUE(RunUntilDone(text));
  ASSERT_TRUE(RunUntilDone(bytes));
  EXPECT_EQ(text->result(), http::Result::Success);
  EXPECT_EQ(text->responseCode(), 200);
  EXPECT_EQ(text->text(), kText);
  EXPECT_TRUE(text->error().empty());
  EXPECT_EQ(text->GetResponseHeader("content-type"), "text/plain; charset=iso-8859-1");
  const std::string expected = Server::Binary();
  // The sizes must match before std::equal runs, because it takes its length from expected and
  // would read past a shorter reply.
  ASSERT_EQ(bytes->data().size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes->bytes().begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  EXPECT_EQ(http::ActiveRequestCount(), 0u);
}

TEST_F(HttpTest, ErrorStatusesGiveTheStatusLineAndKeepTheBody) {
  struct Case {
    const char* path;
    long code;
    const char* error;
    const char* body;
  };
  for (const Case& c : {Case{"/missing", 404, "HTTP/1.1 404 Not Found", "no such thing"},
                        Case{"/fail", 500, "HTTP/1.1 500 Internal Server Error", "boom"}}) {
    auto r = http::Request::Get(server.Url(c.path))->Send();
    ASSERT_TRUE(RunUntilDone(r)) << c.path;
    // An error status is still a complete exchange: it counts as an HTTP error, not a network
    // error, and the body stays readable.
    EXPECT_EQ(r->result(), http::Result::ProtocolError) << c.path;
    EXPECT_TRUE(r->isHttpError());
    EXPECT_FALSE(r->isNetworkError());
    EXPECT_EQ(r->responseCode(), c.code);
    EXPECT_EQ(r->error(), c.error);
    EXPECT_EQ(r->text(), c.body);
  }
}

TEST_F(HttpTest, RefusedConnectionIsANetworkError) {
  auto r = http::Request::Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/x")->Send();
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_FALSE(r->isHttpError());
  EXPECT_EQ(r->error(), "Cannot connect to destination host");
  // No status line ever arrived, so the code stays 0.
  EXPECT_EQ(r->responseCode(), 0);
}

TEST_F(HttpTest, AStalledReplyTimesOut) {
  auto r = http::Request::Get(server.Url("/stall"));
  r->SetTimeouts({.connectSeconds = 2, .stallSeconds = 1, .totalSeconds = 0});
  const auto start = Clock::now();
  r->Send();
  ASSERT_TRUE(RunUntilDone(r, 8.0));
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_EQ(r->error(), "Request timeout");
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_LT(took, 5.0);  // the library averages speed over a window, so about 1-2.5 s here
}

TEST_F(HttpTest, PostSendsHeadersAndBodyAndARoutineAwaitsIt) {
  struct Poster : engine::Component {
    std::string url, reply;
    bool resumedDone = false;
    // Doubles as the signal that the routine has resumed. The test waits on it because the request
    // itself is local to Run.
    int resumedFrame = -1;
    engine::Routine Run() {
      auto r = http::Request::Post(url, "{\"a\":1}", "application/json");
      r->SetRequestHeader("X-Token", "t1");
      r->SetRequestHeader("X-Bad", "a\r\nInjected: 1");  // refused: would smuggle a header
      co_await r->Send();
      resumedDone = r->IsDone();
      resumedFrame = engine::Time::frameCount();
      reply = r->text();
    }
  };
  auto* p = engine::GameObject::Create("Poster")->AddComponent<Poster>();
  // Set before Run is called, because the routine builds its request from it.
  p->url = server.Url("/echo");
  p->StartRoutine(p->Run());
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (p->resumedFrame < 0 && Clock::now() < end) {
    engine::RunFrame(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(p->resumedDone);
  EXPECT_EQ(p->reply, "t1|application/json|{\"a\":1}");
}

TEST_F(HttpTest, PictureRequestsDecodeOrFailClearly) {
  auto pic = http::Request::GetTexture(server.Url("/picture"))->Send();
  auto notPic = http::Request::GetTexture(server.Url("/text"))->Send();
  ASSERT_TRUE(RunUntilDone(pic));
  ASSERT_TRUE(RunUntilDone(notPic));
  ASSERT_EQ(pic->result(), http::Result::Success);
  ASSERT_TRUE(pic->texture());
  EXPECT_EQ(pic->texture()->GetPixel(1, 0), (media::Color32{0, 0, 255, 128}));
  // The transfer itself worked with status 200; only decoding the text as a picture failed, which
  // has a result of its own.
  EXPECT_EQ(notPic->result(), http::Result::DataProcessingError);
  EXPECT_FALSE(notPic->texture());
  EXPECT_FALSE(notPic->error().empty());
}

TEST_F(HttpTest, AbortAndDisposeAreSafeAtAnyTime) {
  auto r = http::Request::Get(server.Url("/stall"))->Send();
  engine::RunFrame(0.02);
  r->Abort();
  // No frame runs between Abort and this check: aborting finishes the request on the spot. The
  // repeated Abort and Dispose calls below must then change nothing.
  EXPECT_TRUE(r->IsDone());
  EXPECT_EQ(r->error(), "Request aborted");
  r->Abort();
  r->Dispose();
  r->Dispose();
  EXPECT_EQ(http::ActiveRequestCount(), 0u);
  auto done = http::Request::Get(server.Url("/text"))->Send();
  ASSERT_TRUE(RunUntilDone(done));
  done->Abort();  // after completion: no change
  EXPECT_EQ(done->result(), http::Result::Success);
}

}  // namespace
