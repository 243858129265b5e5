// The shipped sample folder as the game reads it: the list fetched with the game's own client, parsed into
// its records, and walked whole: names, codes, parallel language order, categories and answers, every link
// answering with its file's bytes under the live base, and every voice-over bundle opening in the reader.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/content/ContentService.h"
#include "content/UpdateRecords.h"
#include "engine/FrameLoop.h"
#include "http/Request.h"
#include "json/Json.h"
#include "media/ResourceBundle.h"

namespace zorvik {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kSample = fs::path(ZORVIK_SOURCE_DIR) / "sample-content";
// The same names serve twice: they are registered as the lists of "VoicesHolder", then asked for
// one by one in each loaded bundle, so the two uses cannot drift apart.
const std::vector<std::string> kClipLists = {
    "correctAnswerVoices", "wrongAnswerVoices", "scorredPerfectVoices", "scorredOkayVoices",
    "scorredBadlyVoices", "correctAnswerAfterSeveralWrongVoices", "startGameVoices"};

// Reads in binary so the bytes can be compared with a reply body. A file that cannot be opened
// gives an empty string and no error, so the media checks first make sure through FileOf that the
// file exists.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An absent value and an empty string both count as not set.
bool Set(const OptText& t) { return t && !t->empty(); }

// Keeps list order, repeats and absent languages, so one equality check against the campaign's
// languages catches a missing, extra or swapped translation: en, ar does not equal ar, en.
template <class List>
std::vector<OptText> Languages(const List& list) {
  std::vector<OptText> out;
  for (const auto& t : list) out.push_back(t.language);
  return out;
}

// Each test gets its own service on the sample folder, and base holds the live address that links
// in the list are expected to start with.
class SampleCampaignList : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Reset();
    services::ContentOptions o;
    // Port 0 lets the system pick a free port; the real one is known only from what Start returns,
    // so base is built after it.
    o.port = 0;
    o.folder = kSample.string();
    o.reportsPath = ":memory:";
    o.accessLog = false;
    service = std::make_unique<services::ContentService>(o);
    base = "http://127.0.0.1:" + std::to_string(service->Start());
  }
  void TearDown() override {
    service->Stop();
    engine::Reset();
  }

  // Runs frames until the request is done (bounded by wall time), as the game's routines wait on it.
  std::shared_ptr<http::Request> Fetch(const std::string& url) {
    auto r = http::Request::Get(url)->Send();
    // Past the deadline the request is returned unfinished, not failed here, so callers have to
    // check IsDone or the result themselves.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!r->IsDone() && Clock::now() < end) {
      engine::RunFrame(0.02);
      if (!r->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
  }

  // The file under the sample's media folder that a live link names; empty when it names none.
  fs::path FileOf(const std::string& link) const {
    const std::string prefix = base + "/media/";
    // rfind with position 0 matches only at the very start. With the prefix cut off, base +
    // "/media/a/b.png" becomes a/b.png under the sample's media folder.
    if (link.rfind(prefix, 0) != 0) return {};
    const fs::path file = kSample / "media" / link.substr(prefix.size());
    // The error_code overload makes a missing file return false instead of throwing, which leads
    // to the empty path.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    return file;
  }

  std::unique_ptr<services::ContentService> service;
  std::string base;
};

// Works in two passes: the walk over the campaigns checks the records and gathers links, then each
// distinct link is fetched. ASSERT stands where later lines dereference or index what it checked,
// and a failure there ends the whole test, not just that campaign.
TEST_F(SampleCampaignList, ParsesIntoTheRecordsAndMeetsEveryDataRule) {
  const auto reply = Fetch(base + "/api/v1/campaigns?gameId=5");
  ASSERT_TRUE(reply->IsDone());
  ASSERT_EQ(reply->result(), http::Result::Success) << reply->error();
  std::string error;
  const auto parsed = json::TryRead<CampaignsUpdateData>(reply->text(), &error);
  ASSERT_TRUE(parsed) << error;
  const auto& campaigns = parsed->campaigns;

  std::vector<OptText> names;
  for (const auto& c : campaigns) names.push_back(c.name);
  // Fixes the order as well as the names, and proves each name present before the loop
  // dereferences it.
  ASSERT_EQ(names, (std::vector<OptText>{"Harbor Works", "Glimmerkin Quest", "Lantern Trail", "Brightwater"}));

  std::set<std::string> links, bundles;
  // Declared outside the campaign loop, so an id repeated in two different campaigns fails too.
  std::set<int> questionIds, campaignIds;
  for (const auto& c : campaigns) {
    SCOPED_TRACE(*c.name);
    EXPECT_TRUE(campaignIds.insert(c.id).second);
    ASSERT_FALSE(c.translations.empty());
    // The campaign's own translation order is the yardstick for its characters, texts, tips,
    // questions, categories and answers.
    const std::vector<OptText> langs = Languages(c.translations);
    // A set drops repeats, so en, ar, en would give 2 against 3 and fail.
    EXPECT_EQ(std::set<OptText>(langs.begin(), langs.end()).size(), langs.size());
    for (const auto& lang : langs) EXPECT_TRUE(lang && lang->size() == 2);
    const auto languageOf = [&](std::size_t k) { return langs[k].value_or("?"); };
    for (const auto& t : c.translations) {
      EXPECT_TRUE(Set(t.name));
      for (const OptText* link : {&t.logo, &t.backgroundImage, &t.splashScreenImage, &t.tutorBonusGameImage,
                                  &t.backgroundVideo, &t.serverTutorialVideo, &t.clientTutorialVideo}) {
        if (Set(*link)) links.insert(**link);
      }
    }

    // Codes "1".."n" in list order, each character with a picture and its names in every language.
    std::map<std::string, const CharacterUpdateData*> characterByName;
    for (std::size_t i = 0; i < c.characters.size(); ++i) {
      const CharacterUpdateData& ch = c.characters[i];
      SCOPED_TRACE(ch.name.value_or("(no name)"));
      EXPECT_EQ(ch.code, std::to_string(i + 1));
      ASSERT_TRUE(Set(ch.name));
      // The map points into the parsed list, which outlives it and is not changed. A second
      // character of the same name is not inserted and fails here.
      EXPECT_TRUE(characterByName.emplace(*ch.name, &ch).second);
      ASSERT_EQ(Languages(ch.translations), langs);
      for (const auto& t : ch.translations) EXPECT_TRUE(Set(t.name)) << *t.language;
      EXPECT_TRUE(Set(ch.image)) << "character without a picture";
      if (Set(ch.image)) links.insert(*ch.image);
    }

    std::set<OptText> identifiers;
    for (const auto& u : c.userInterfaceTexts) {
      SCOPED_TRACE(u.identifier.value_or("(no identifier)"));
      // Identifiers need to be unique within one campaign only; the set starts empty for the next.
      EXPECT_TRUE(Set(u.identifier) && identifiers.insert(u.identifier).second);
      EXPECT_EQ(Languages(u.translations), langs);
      for (const auto& t : u.translations) EXPECT_TRUE(Set(t.text)) << *t.language;
    }
    for (const auto& tip : c.textTips) EXPECT_EQ(Languages(tip.translations), langs);
    for (const auto& tip : c.videoTips) {
      EXPECT_EQ(Languages(tip.translations), langs);
      for (const auto& t : tip.translations) {
        if (Set(t.video)) links.insert(*t.video);
      }
    }
    for (const auto& tip : c.imageTips) {
      EXPECT_EQ(Languages(tip.translations), langs);
      for (const auto& t : tip.translations) {
        if (Set(t.image)) links.insert(*t.image);
      }
    }

    std::map<std::string, CategoryAPI> firstCategory;
    std::set<std::string> usedCategories;
    std::set<std::size_t> correctPositions;
    for (const auto& q : c.questions) {
      SCOPED_TRACE("question " + std::to_string(q.id));
      EXPECT_TRUE(questionIds.insert(q.id).second);
      ASSERT_EQ(Languages(q.translations), langs);
      for (const auto& t : q.translations) {
        EXPECT_TRUE(Set(t.text)) << *t.language;
        if (Set(t.image)) links.insert(*t.image);
        if (Set(t.video)) links.insert(*t.video);
      }
      ASSERT_TRUE(q.category);
      const CategoryAPI& cat = *q.category;
      ASSERT_TRUE(Set(cat.name));
      const auto ch = characterByName.find(*cat.name);
      ASSERT_NE(ch, characterByName.end()) << *cat.name;
      usedCategories.insert(*cat.name);
      // Must stop the test on a mismatch, since the loop below indexes both translation lists up
      // to langs.size().
      ASSERT_EQ(Languages(cat.translations), langs);
      // The writers look names up by position, so the category's name at k is the character's name at k.
      for (std::size_t k = 0; k < langs.size(); ++k) {
        EXPECT_EQ(cat.translations[k].name, ch->second->translations[k].name) << languageOf(k);
      }
      // emplace leaves an existing entry alone, so the first question's category is kept and later
      // ones of that name are compared with it in full.
      const auto first = firstCategory.emplace(*cat.name, cat).first;
      EXPECT_EQ(first->second, cat) << "questions of one category disagree on it";

      ASSERT_EQ(q.answers.size(), 4u);
      int correct = 0;
      for (std::size_t a = 0; a < q.answers.size(); ++a) {
        EXPECT_EQ(Languages(q.answers[a].translations), langs) << "answer " << a;
        for (const auto& t : q.answers[a].translations) EXPECT_TRUE(Set(t.answer)) << *t.language;
        if (q.answers[a].isCorrect) {
          ++correct;
          correctPositions.insert(a);
        }
      }
      EXPECT_EQ(correct, 1);
    }
    // Each used name was found among the characters above, so equal sizes mean the two sets of
    // names are the same.
    EXPECT_EQ(usedCategories.size(), characterByName.size()) << "a character no question uses";
    if (c.questions.size() >= 40) {
      // In a bank of 40 or more questions the right answer has to appear at least once at each of
      // the positions 0 to 3.
      EXPECT_EQ(correctPositions.size(), 4u);
    }

    if (Set(c.voicesBundleLink)) {
      // The language is appended directly, so without the final slash the folder and the language
      // would run together.
      EXPECT_EQ(c.voicesBundleLink->back(), '/');
      std::vector<OptText> bundleLangs = langs;
      // English voices are required even of a campaign that does not list "en"; where it does, the
      // set absorbs the repeat.
      bundleLangs.push_back("en");
      for (const auto& lang : bundleLangs) bundles.insert(*c.voicesBundleLink + *lang + "/voices");
    }
  }

  // Keeps the loop below from passing on an empty or nearly empty set of links.
  ASSERT_GT(links.size(), 50u);
  for (const auto& link : links) {
    SCOPED_TRACE(link);
    const fs::path file = FileOf(link);
    ASSERT_FALSE(file.empty()) << "names no file under " << base << "/media/";
    const auto r = Fetch(link);
    ASSERT_EQ(r->result(), http::Result::Success) << r->error();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole media files; only the path
    // is shown.
    EXPECT_TRUE(r->text() == ReadFile(file)) << "bytes differ from " << file;
  }

  media::RegisterBundleComponent("VoicesHolder", kClipLists);
  ASSERT_EQ(bundles.size(), 4u);  // en, ar, ro, bg under the one shared base
  for (const auto& link : bundles) {
    SCOPED_TRACE(link);
    const fs::path file = FileOf(link);
    ASSERT_FALSE(file.empty());
    const auto r = Fetch(link);
    ASSERT_EQ(r->result(), http::Result::Success) << r->error();
    EXPECT_TRUE(r->text() == ReadFile(file));
    std::string why;
    const auto bundle = media::ResourceBundle::LoadFromMemory(r->data(), &why);
    ASSERT_TRUE(bundle) << why;
    const media::BundleTemplate* holder = bundle->FindTemplate("VoicesHolder");
    ASSERT_NE(holder, nullptr);
    for (const auto& list : kClipLists) {
      // An empty list would let the clip loop pass without checking anything.
      ASSERT_FALSE(holder->List(list).empty()) << list;
      for (const auto& clip : holder->List(list)) {
        ASSERT_TRUE(clip) << list;
        EXPECT_GT(clip->length(), 0.0) << list;
      }
    }
  }
}

}  // namespace
}  // namespace zorvik
