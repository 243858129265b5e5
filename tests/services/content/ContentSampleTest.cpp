// The shipped sample folder as the service serves it: the list with live links, every link answering with the
// file's bytes and its type, bundles the reader opens. The data rules are walked through the game's records in
// tests/content.

#include <map>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ContentFixture.h"
#include "services/content/BundleCheck.h"
#include "media/ResourceBundle.h"

namespace fs = std::filesystem;
using namespace contenttest;
using json = nlohmann::json;

namespace {

// Starts the service on the shipped sample folder and checks over raw HTTP what a client receives.
// For each test the fixture fetches the campaign list once and keeps it as text and as parsed
// JSON. The tests take links out of that JSON and pass them to Fetch, which cuts off the server's
// base and requests the rest from the same port. Replies are compared with the files on disk, and
// voice bundles are also opened with the game's reader.
const fs::path kSample = fs::path(ZORVIK_SOURCE_DIR) / "sample-content";
const std::vector<std::string> kLists = {
    "correctAnswerVoices", "wrongAnswerVoices", "scorredPerfectVoices", "scorredOkayVoices",
    "scorredBadlyVoices", "correctAnswerAfterSeveralWrongVoices", "startGameVoices"};

// Recurses through arrays and objects; iterating an object visits its values, so a key is never
// taken for a link. The set drops repeats, so a link used by several campaigns is fetched once.
void CollectLinks(const json& j, std::set<std::string>& out) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.rfind("http", 0) == 0) out.insert(s);
  } else if (j.is_structured()) {
    for (const auto& v : j) CollectLinks(v, out);
  }
}

// The expected type comes from the last four characters, and whatever matches none of them is
// taken for a voice bundle, whose file has no extension. A new media type in the sample needs its
// own line here.
std::string TypeOf(const std::string& path) {
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) return "image/png";
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0) return "image/jpeg";
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0) return "video/mp4";
  return "application/zip";
}

class SampleServed : public ::testing::Test {
 protected:
  void SetUp() override {
    served = std::make_unique<Served>(OptionsFor(kSample));
    base = "http://127.0.0.1:" + std::to_string(served->port);
    const RawReply list = RawRequest(served->port, "GET /api/v1/campaigns?gameId=5 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                       std::to_string(served->port) + "\r\nConnection: close\r\n\r\n");
    // A fatal failure here leaves SetUp before the parse, which would throw on a plain-text error,
    // and gtest then skips the test body.
    ASSERT_EQ(list.status, 200);
    body = list.body;
    doc = json::parse(body);
  }
  RawReply Fetch(const std::string& link) {
    EXPECT_EQ(link.rfind(base + "/", 0), 0u) << link;
    return RawRequest(served->port, Get(link.substr(base.size())));
  }
  std::unique_ptr<Served> served;
  std::string base, body;
  json doc;
};

TEST_F(SampleServed, EveryLinkAnswersWithTheFileUnderTheLiveBase) {
  EXPECT_EQ(body.find("{{base}}"), std::string::npos);
  std::set<std::string> links;
  CollectLinks(doc, links);
  ASSERT_GT(links.size(), 50u);
  for (const auto& link : links) {
    if (link.back() == '/') continue;  // voice-over bases, below
    SCOPED_TRACE(link);
    const RawReply r = Fetch(link);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("Content-Type"), TypeOf(link));
    // The +1 drops the slash after the base as well: joining kSample with "/media/x.png" would
    // give the absolute path and lose the sample folder.
    EXPECT_EQ(r.body, ReadFile(kSample / link.substr(base.size() + 1)));
  }
  for (const char* folder : {"termsandConditions", "privacypolicy"}) {
    for (const char* lang : {"ar", "bg", "en", "ro", "ru"}) {
      const std::string path = std::string("/") + folder + "/" + lang + ".txt";
      const RawReply r = RawRequest(served->port, Get(path));
      EXPECT_EQ(r.status, 200) << path;
      EXPECT_EQ(r.body, ReadFile(kSample / path.substr(1))) << path;
    }
  }
}

TEST_F(SampleServed, BundlesOpenInTheGamesReaderForEveryLanguage) {
  media::RegisterBundleComponent("VoicesHolder", kLists);
  std::map<std::string, double> clipLength;
  for (const auto& c : doc.at("campaigns")) {
    const std::string link = c.at("voicesBundleLink");
    if (link.empty()) continue;
    std::vector<std::string> langs = {"en"};
    for (const auto& t : c.at("translations")) langs.push_back(t.at("language"));
    for (const auto& lang : langs) {
      SCOPED_TRACE(link + lang);
      const RawReply r = Fetch(link + lang + "/voices");
      ASSERT_EQ(r.status, 200);
      EXPECT_EQ(r.Header("Content-Type"), "application/zip");
      EXPECT_TRUE(services::CheckBundle(r.body).ok);
      std::string error;
      // The span only borrows r.body, so r has to stay alive while the bundle is loaded from it.
      const auto bundle = media::ResourceBundle::LoadFromMemory(
          std::span(reinterpret_cast<const std::uint8_t*>(r.body.data()), r.body.size()), &error);
      ASSERT_TRUE(bundle) << error;
      const auto* holder = bundle->FindTemplate("VoicesHolder");
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(holder->List("correctAnswerVoices").size(), 2u);
      for (const auto& name : kLists) {
        ASSERT_FALSE(holder->List(name).empty()) << name;
        for (const auto& clip : holder->List(name)) ASSERT_TRUE(clip);
      }
      clipLength[lang] = holder->List("startGameVoices")[0]->length();
    }
  }
  // Each language's clips have their own length, so a test can tell which bundle is loaded.
  ASSERT_EQ(clipLength.size(), 4u);
  std::set<int> distinct;
  // Lengths are rounded to hundredths of a second before they are compared: 1.234 s gives 123.9,
  // cut to 123. Clips of two languages must therefore differ by about 0.01 s or more to count as
  // distinct.
  for (const auto& [lang, seconds] : clipLength) distinct.insert(static_cast<int>(seconds * 100 + 0.5));
  EXPECT_EQ(distinct.size(), 4u);
}

}  // namespace
