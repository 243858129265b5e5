// The fault hooks as the game sees them, through its own HTTP client: the error texts its failure paths test.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ContentFixture.h"
#include "http/Request.h"

namespace fs = std::filesystem;
using namespace contenttest;

namespace {

// Pumps the client until the request completes (bounded).
void Await(const std::shared_ptr<http::Request>& req) {
  req->Send();
  // The bound is 1000 rounds of 5 ms, about five seconds plus the time spent in Pump. The request
  // advances on this thread, so without Pump it would not be seen to finish.
  for (int i = 0; i < 1000 && !req->IsDone(); ++i) {
    http::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(req->IsDone());
}

services::FaultRule Rule(const std::string& path, const std::string& action) {
  services::FaultRule r;
  r.path = path;
  r.action = action;
  return r;
}

TEST(ContentWithGameClient, FaultsGiveTheErrorsTheGameTests) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  const std::string host = "http://127.0.0.1:" + std::to_string(s.port);

  auto ok = http::Request::Get(host + "/api/v1/campaigns?gameId=5");
  Await(ok);
  EXPECT_EQ(ok->result(), http::Result::Success);
  // The {{base}} in campaigns.json must come back as the address the client used, port included.
  // The quotes make sure the whole link matches.
  EXPECT_NE(ok->text().find("\"" + host + "/media/logo.png\""), std::string::npos);

  // The rule sets no status, so the 500 expected below is the default.
  s.service->AddFault(Rule("/api/v1/campaigns", "status"));
  auto failed = http::Request::Get(host + "/api/v1/campaigns?gameId=5");
  Await(failed);
  EXPECT_TRUE(failed->isHttpError());
  EXPECT_EQ(failed->error(), "HTTP/1.1 500 Internal Server Error");
  s.service->ClearFaults();

  auto missing = http::Request::Get(host + "/media/none.png");
  Await(missing);
  EXPECT_EQ(missing->error(), "HTTP/1.1 404 Not Found");

  // A 200 reply with an error text is a success for the HTTP client, so only the body tells the
  // game that the report was refused.
  auto reply = Rule("/api/v1/session_result", "status");
  reply.status = 200;
  reply.body = "ERROR x";
  s.service->AddFault(reply);
  auto post = http::Request::Post(host + "/api/v1/session_result", "{\"a\":1}");
  Await(post);
  EXPECT_EQ(post->result(), http::Result::Success);
  EXPECT_EQ(post->text(), "ERROR x");
  EXPECT_TRUE(s.service->Reports().empty());
  s.service->ClearFaults();

  s.service->AddFault(Rule("/media/logo.png", "stall"));
  http::Timeouts quick;
  quick.connectSeconds = 2;
  // The stall has no duration of its own, so the client has to give up first, after 0.3 seconds
  // without data.
  quick.stallSeconds = 0.3;
  auto stalled = http::Request::Get(host + "/media/logo.png");
  stalled->SetTimeouts(quick);
  Await(stalled);
  EXPECT_TRUE(stalled->isNetworkError());
  EXPECT_EQ(stalled->error(), "Request timeout");
  // Clearing the rule also releases the request the server is still holding.
  s.service->ClearFaults();

  s.service->AddFault(Rule("/media/logo.png", "drop"));
  auto dropped = http::Request::Get(host + "/media/logo.png");
  Await(dropped);
  EXPECT_TRUE(dropped->isNetworkError());
  s.service->ClearFaults();

  // Without afterStore the connection breaks before the report is kept, so sending it again would
  // be harmless.
  s.service->AddFault(Rule("/api/v1/session_result", "drop"));
  auto lost = http::Request::Post(host + "/api/v1/session_result", "{\"n\":1}");
  Await(lost);
  EXPECT_TRUE(lost->isNetworkError());
  EXPECT_TRUE(s.service->Reports().empty());
  s.service->ClearFaults();

  auto stored = Rule("/api/v1/session_result", "drop");
  // Here the report is stored first and the reply is lost afterwards. The client sees the same
  // network error as above, so a retry would store the report twice.
  stored.afterStore = true;
  s.service->AddFault(stored);
  auto duplicate = http::Request::Post(host + "/api/v1/session_result", "{\"n\":2}");
  Await(duplicate);
  EXPECT_TRUE(duplicate->isNetworkError());
  ASSERT_EQ(s.service->Reports().size(), 1u);
  EXPECT_EQ(s.service->Reports()[0].body, "{\"n\":2}");

  const auto counts = s.service->Counts();
  ASSERT_FALSE(counts.empty());
  // Faulted requests count as well: one normal and one failed campaigns request make 2. The query
  // is not part of the key, and the path requested first is expected first.
  EXPECT_EQ(counts[0], (std::pair<std::string, int64_t>{"/api/v1/campaigns", 2}));
  fs::remove_all(dir);
}

}  // namespace
