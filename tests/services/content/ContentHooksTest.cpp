// Test hooks of the content service: status, stall, drop and body faults; after/times counting; the request
// log and counts; the same through /_admin/ over HTTP.

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ContentFixture.h"

namespace fs = std::filesystem;
using namespace contenttest;
using Clock = std::chrono::steady_clock;

namespace {

services::FaultRule Rule(const std::string& path, const std::string& action) {
  services::FaultRule r;
  r.path = path;
  r.action = action;
  return r;
}

// Content-Length is taken from the body's byte count, so bodies with multi-byte characters are
// framed correctly.
std::string Post(const std::string& body) {
  return "POST /api/v1/session_result HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
         "Content-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Gives each test its own folder and running service, so rules, request log and reports do not
// leak from one test to the next.
class ContentHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeSmallFolder();
    auto o = OptionsFor(dir);
    // This is set for the tests that go through /_admin/. Calling AddFault directly works without
    // it, as the game client test does.
    o.hooks = true;
    served = std::make_unique<Served>(o);
    svc = served->service.get();
    port = served->port;
    logo = ReadFile(dir / "media/logo.png");
  }
  void TearDown() override {
    // The service is stopped before its folder is deleted. After this reset svc points to a
    // destroyed object.
    served.reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<Served> served;
  services::ContentService* svc = nullptr;
  int port = 0;
  std::string logo;
};

TEST_F(ContentHooks, StatusAndBodyFaults) {
  // With neither status nor body set, the rule answers with 500 and the text "ERROR injected".
  svc->AddFault(Rule("/api/v1/campaigns", "status"));
  const RawReply r = RawRequest(port, Get("/api/v1/campaigns?gameId=5"));
  EXPECT_EQ(r.statusLine, "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(r.body, "ERROR injected");
  svc->ClearFaults();

  auto report = Rule("/api/v1/session_result", "status");
  report.status = 200;
  report.body = "ERROR x";
  svc->AddFault(report);
  const RawReply post = RawRequest(port, Post("{}"));
  EXPECT_EQ(post.status, 200);
  EXPECT_EQ(post.body, "ERROR x");
  // A status fault replaces the handling of the request, so no report may be stored even though
  // the reply is a 200.
  EXPECT_TRUE(svc->Reports().empty());
  svc->ClearFaults();

  auto body = Rule("/api/v1/campaigns", "body");
  body.body = "{\"campaigns\": [{\"voicesBundleLink\": \"{{base}}/media/voices/\"}]}";
  svc->AddFault(body);
  const RawReply b = RawRequest(port, Get("/api/v1/campaigns?gameId=5"));
  EXPECT_EQ(b.status, 200);
  EXPECT_EQ(b.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(b.body, "{\"campaigns\": [{\"voicesBundleLink\": \"http://127.0.0.1/media/voices/\"}]}");
}

TEST_F(ContentHooks, AfterAndTimesCountOnlyTheirOwnMatches) {
  auto r = Rule("/media/*", "status");
  r.status = 404;
  // The first match passes, the next two are faulted, and then the rule is used up. Four requests
  // therefore give 200, 404, 404, 200.
  r.after = 1;
  r.times = 2;
  r.method = "GET";
  const int id = svc->AddFault(r);
  // A second rule on another path shows that each keeps its own count: the four logo requests do
  // not use up this one.
  svc->AddFault(Rule("/termsandConditions/en.txt", "status"));
  std::vector<int> seen;
  // The differing queries must not matter to the match, and they let the log entries be told apart
  // below.
  for (int i = 0; i < 4; ++i) seen.push_back(RawRequest(port, Get("/media/logo.png?i=" + std::to_string(i))).status);
  EXPECT_EQ(seen, (std::vector<int>{200, 404, 404, 200}));
  EXPECT_EQ(RawRequest(port, Get("/termsandConditions/en.txt")).status, 500);
  // HEAD counts as GET; POST does not match a GET rule.
  const auto entries = svc->Requests();
  ASSERT_EQ(entries.size(), 5u);
  // The fault field is empty for a request that no rule touched; otherwise it holds the id
  // AddFault returned.
  EXPECT_FALSE(entries[0].fault);
  EXPECT_EQ(entries[1].fault, id);
  EXPECT_EQ(entries[1].status, 404);
  EXPECT_EQ(entries[0].status, 200);
  EXPECT_EQ(entries[0].bytes, static_cast<int64_t>(logo.size()));
  EXPECT_EQ(entries[0].path, "/media/logo.png");
  EXPECT_EQ(entries[0].query, "i=0");
  EXPECT_EQ(entries[0].method, "GET");
  // Sequence numbers rise by one per request, so the fifth entry is four above the first.
  EXPECT_EQ(entries[4].seq, entries[0].seq + 4);
  const auto counts = svc->Counts();
  ASSERT_EQ(counts.size(), 2u);
  // Counts are kept per path without the query, so i=0 to i=3 fall into a single entry of 4.
  EXPECT_EQ(counts[0], (std::pair<std::string, int64_t>{"/media/logo.png", 4}));
  EXPECT_EQ(counts[1], (std::pair<std::string, int64_t>{"/termsandConditions/en.txt", 1}));
  // One call empties both the log and the counts.
  svc->ClearRequests();
  EXPECT_TRUE(svc->Requests().empty());
  EXPECT_TRUE(svc->Counts().empty());
}

TEST_F(ContentHooks, StallHoldsOneRequestWhileOthersAreServed) {
  svc->AddFault(Rule("/media/logo.png", "stall"));
  // The client waits up to 8 seconds, well beyond what the test needs, so the held request ends by
  // the server's doing and not by its own timeout.
  auto held = std::async(std::launch::async, [&] { return RawRequest(port, Get("/media/logo.png"), 8000); });
  // Gives the held request time to reach the server; otherwise the next one might be served before
  // any stall had begun.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Served concurrently while the stall holds a worker.
  const RawReply other = RawRequest(port, Get("/api/v1/campaigns?gameId=5"));
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // Clearing the rules lets the held request go on, and it then gets the normal, complete reply.
  svc->ClearFaults();
  const RawReply released = held.get();
  EXPECT_EQ(released.status, 200);
  EXPECT_EQ(released.body, logo);

  auto timed = Rule("/media/logo.png", "stall");
  // With ms set, the stall ends by itself after 300 ms and nobody has to clear the rule.
  timed.ms = 300;
  svc->AddFault(timed);
  const auto t0 = Clock::now();
  EXPECT_EQ(RawRequest(port, Get("/media/logo.png")).body, logo);
  // Only the lower bound is checked, because a slow machine can make the request take longer but
  // never shorter than the stall.
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(300));
}

TEST_F(ContentHooks, AtMostSixteenStalledRequests) {
  svc->AddFault(Rule("/media/logo.png", "stall"));
  std::vector<std::future<RawReply>> calls;
  for (int i = 0; i < 17; ++i) {
    calls.push_back(std::async(std::launch::async, [&] { return RawRequest(port, Get("/media/logo.png"), 8000); }));
  }
  // Sixteen are held; whichever arrives last is turned away at once.
  std::optional<size_t> first;
  // Polls for at most about 4 seconds, half the clients' 8 second timeout, so a future that is
  // ready here got an answer and did not just give up.
  for (int i = 0; i < 400 && !first; ++i) {
    for (size_t k = 0; k < calls.size() && !first; ++k) {
      if (calls[k].wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) first = k;
    }
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(first);
  // get() leaves this future without a state, so the loops below must skip its index.
  const RawReply extra = calls[*first].get();
  EXPECT_EQ(extra.status, 503);
  EXPECT_EQ(extra.body, "ERROR too many stalled requests");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (size_t k = 0; k < calls.size(); ++k) {
    if (k != *first) {
      // The other sixteen must still be waiting: turning one request away may not release those
      // already held.
      EXPECT_EQ(calls[k].wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    }
  }
  svc->ClearFaults();
  for (size_t k = 0; k < calls.size(); ++k) {
    if (k != *first) {
      EXPECT_EQ(calls[k].get().status, 200);
    }
  }
}

TEST_F(ContentHooks, StopClosesStalledConnectionsWithoutReply) {
  svc->AddFault(Rule("/media/logo.png", "stall"));
  auto held = std::async(std::launch::async, [&] { return RawRequest(port, Get("/media/logo.png"), 8000); });
  // Waits up to 2 seconds for the stalled request to appear in the log, which means it is logged
  // while held and not only when it ends.
  for (int i = 0; i < 200 && svc->Requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto t0 = Clock::now();
  svc->Stop();
  // Stop must wake the held request instead of waiting for it; this stall has no end of its own.
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2500));
  const RawReply r = held.get();
  EXPECT_TRUE(r.connected);
  // Status 0 with connected set means the connection was accepted but closed before a header block
  // arrived.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.statusLine.empty());
}

TEST_F(ContentHooks, DropSendsHalfTheBodyAndClosesTheConnection) {
  svc->AddFault(Rule("/media/logo.png", "drop"));
  const RawReply r = RawRequest(port, Get("/media/logo.png"));
  EXPECT_EQ(r.status, 200);
  // The headers announce the full 3008 bytes while only 1504 arrive, so a client can detect the
  // loss by comparing the two.
  EXPECT_EQ(r.contentLength, static_cast<long long>(logo.size()));
  EXPECT_EQ(r.body, logo.substr(0, logo.size() / 2));
  const auto entries = svc->Requests();
  ASSERT_EQ(entries.size(), 1u);
  // The log records 0 for a dropped reply, although the client did receive a 200 status line.
  EXPECT_EQ(entries[0].status, 0);

  svc->AddFault(Rule("/api/v1/session_result", "drop"));
  const RawReply post = RawRequest(port, Post("{\"n\":1}"));
  EXPECT_LT(post.body.size(), static_cast<size_t>(post.contentLength));
  // By default a dropped post stores nothing, so a report the client believes lost really is
  // absent.
  EXPECT_TRUE(svc->Reports().empty());
  svc->ClearFaults();

  auto stored = Rule("/api/v1/session_result", "drop");
  // With afterStore the row is written before the connection breaks: the client misses the full
  // "SUCCESS", yet the report exists.
  stored.afterStore = true;
  svc->AddFault(stored);
  const RawReply post2 = RawRequest(port, Post("{\"n\":2}"));
  EXPECT_NE(post2.body, "SUCCESS");
  const auto reports = svc->Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].body, "{\"n\":2}");
}

TEST_F(ContentHooks, AdminEndpointsOverHttp) {
  // Sends a Content-Length even for an empty body, so GET and DELETE can go through the same
  // helper as POST.
  auto admin = [&](const std::string& method, const std::string& path, const std::string& body = "") {
    return RawRequest(port, method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
  };
  const RawReply add = admin("POST", "/_admin/faults", R"({"path":"/media/*","action":"status","status":503})");
  ASSERT_EQ(add.status, 200);
  // The returned id is kept to check below that the log names this rule.
  const int id = nlohmann::json::parse(add.body).at("id").get<int>();
  EXPECT_EQ(RawRequest(port, Get("/media/logo.png?x=1")).status, 503);
  // Three rules that must be refused: a path without a leading slash, an unknown action, and a
  // body fault without a body.
  EXPECT_EQ(admin("POST", "/_admin/faults", R"({"path":"media","action":"status"})").status, 400);
  EXPECT_EQ(admin("POST", "/_admin/faults", R"({"path":"/x","action":"explode"})").status, 400);
  EXPECT_EQ(admin("POST", "/_admin/faults", R"({"path":"/x","action":"body"})").status, 400);
  EXPECT_EQ(admin("DELETE", "/_admin/faults").status, 200);
  EXPECT_EQ(RawRequest(port, Get("/media/logo.png")).status, 200);
  // The two escaped bytes are one non-ASCII letter in UTF-8, and the report listing below must
  // return them unchanged.
  ASSERT_EQ(RawRequest(port, Post("{\"t\":\"\xd9\x85\"}")).body, "SUCCESS");

  const auto requests = nlohmann::json::parse(admin("GET", "/_admin/requests").body).at("requests");
  ASSERT_EQ(requests.size(), 3u);  // admin calls are not logged
  EXPECT_EQ(requests[0].at("path"), "/media/logo.png");
  EXPECT_EQ(requests[0].at("query"), "x=1");
  EXPECT_EQ(requests[0].at("status"), 503);
  EXPECT_EQ(requests[0].at("fault"), id);
  // The second request came after the rules were deleted, so its fault is null, not a missing key.
  EXPECT_TRUE(requests[1].at("fault").is_null());
  const RawReply counts = admin("GET", "/_admin/counts");
  // Compared as raw text, so the order counts too: the path requested first comes first, not the
  // one that sorts first.
  EXPECT_EQ(counts.body, R"({"/media/logo.png":2,"/api/v1/session_result":1})");
  const auto reports = nlohmann::json::parse(admin("GET", "/_admin/reports").body).at("reports");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].at("body").get<std::string>(), "{\"t\":\"\xd9\x85\"}");
  EXPECT_EQ(reports[0].at("id"), 1);
  EXPECT_EQ(admin("DELETE", "/_admin/requests").status, 200);
  // Deleting the requests resets the counts as well, leaving an empty object.
  EXPECT_EQ(admin("GET", "/_admin/counts").body, "{}");
  EXPECT_EQ(admin("GET", "/_admin/unknown").status, 404);
}

}  // namespace
