// Checks the built-in data files against the rules the loaders and the quiz rely on: a fault here shows up
// in the game as a missing category, an unanswerable question or texts under the wrong labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "media/AudioClip.h"
#include "media/ImageCodec.h"
#include "media/ResourceBundle.h"

namespace fs = std::filesystem;
using ordered = nlohmann::ordered_json;

namespace {

const fs::path kResources = fs::path(ZORVIK_SOURCE_DIR) / "resources";

// EXPECT only records a failure, so a file that cannot be opened comes back as an empty string.
// Binary mode hands the bytes over unchanged, carriage returns included.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << p;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// With exceptions off, bad input gives a discarded value instead of a throw. The ordered type
// keeps keys as they stand in the file, which lets Keys check their order as well as their names.
ordered ReadJson(const fs::path& p) {
  ordered j = ordered::parse(ReadText(p), nullptr, /*allow_exceptions=*/false);
  EXPECT_FALSE(j.is_discarded()) << p << " is not valid JSON";
  return j;
}

std::vector<std::string> Keys(const ordered& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The type is tested first because get<std::string>() throws on null or a number; those simply
// count as not filled in.
bool IsNonEmptyString(const ordered& v) { return v.is_string() && !v.get<std::string>().empty(); }

// An explanation flag must agree with its text: the quiz waits for an explanation only when the flag is set.
void ExpectExplanationAgrees(const ordered& flag, const ordered& text, const std::string& where) {
  // ASSERT leaves only this helper and not the test that called it, and it needs a function that
  // returns void.
  ASSERT_TRUE(flag.is_boolean()) << where;
  if (flag.get<bool>()) {
    EXPECT_TRUE(IsNonEmptyString(text)) << where << ": flag set without a text";
  } else {
    // Without the flag the text must be null; an empty string fails too.
    EXPECT_TRUE(text.is_null()) << where << ": text without the flag";
  }
}

// A slot's position in the result is its index in the text table, so the file's order is kept.
// Comments and blank lines take up no position: the lines "# head", "a", "", "b" give "a" at 0 and
// "b" at 1.
std::vector<std::string> ReadSlots() {
  std::vector<std::string> slots;
  std::istringstream in(ReadText(kResources / "Quiz" / "UITextSlots.txt"));
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the newline, so a file with CRLF endings would otherwise leave a
    // carriage return on each identifier.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    slots.push_back(line);
  }
  return slots;
}

// Compared as a whole vector, so a missing, extra, renamed or moved key fails. Spellings such as
// catgryCode are part of the format and must match the data file.
const std::vector<std::string> kQuestionKeys = {
    "id",        "question", "haveQuestionExplanation", "explanation", "index",        "categoryID",
    "categoryName", "typeIndex", "catgryCode",           "answers",     "audio",        "videoPath",
    "spritePath", "quest_sprite", "rightAnswer",          "bonus",       "time"};
const std::vector<std::string> kAnswerKeys = {"answer", "isCorrect", "haveAnswerExplanation", "explanation"};

// Used both to register the bundle component and to look its lists up afterwards, so the names
// must be spelled as the bundles have them, "scorred" included.
const std::vector<std::string> kVoiceLists = {
    "correctAnswerVoices", "wrongAnswerVoices",   "scorredPerfectVoices",
    "scorredOkayVoices",   "scorredBadlyVoices",  "correctAnswerAfterSeveralWrongVoices",
    "startGameVoices"};

}  // namespace

// Structure is checked with ASSERT, because later lines read through it; wrong values use EXPECT,
// so one run reports as many bad questions as it can.
TEST(DefaultQuestions, EveryQuestionHasTheFileFormatAndOneCorrectAnswerOfFour) {
  const ordered quiz = ReadJson(kResources / "DefaultData" / "DefaultQuestions.json");
  ASSERT_TRUE(quiz.is_object());
  ASSERT_EQ(Keys(quiz), std::vector<std::string>{"questionList"});
  const ordered& list = quiz["questionList"];
  ASSERT_TRUE(list.is_array());
  ASSERT_FALSE(list.empty());

  std::set<int> ids;
  bool anyQuestionExplanation = false, anyAnswerExplanation = false;
  for (const auto& q : list) {
    ASSERT_TRUE(q.is_object());
    // Has to stop the test on a mismatch: the lookups below use the const operator[], whose
    // behaviour is undefined for a missing key.
    ASSERT_EQ(Keys(q), kQuestionKeys);
    const std::string where = "question " + q["id"].dump();
    ASSERT_TRUE(q["id"].is_number_integer()) << where;
    EXPECT_TRUE(ids.insert(q["id"].get<int>()).second) << where << ": duplicate id";
    EXPECT_TRUE(IsNonEmptyString(q["question"])) << where;
    ExpectExplanationAgrees(q["haveQuestionExplanation"], q["explanation"], where);
    // Remembers whether any question carries an explanation; the checks after the loop then prove
    // that the data has examples of both kinds.
    anyQuestionExplanation |= q["haveQuestionExplanation"].get<bool>();
    EXPECT_EQ(q["index"], 0) << where;
    EXPECT_TRUE(q["categoryID"].is_number_integer()) << where;
    EXPECT_TRUE(IsNonEmptyString(q["categoryName"])) << where;
    ASSERT_TRUE(q["typeIndex"].is_number_integer()) << where;
    // The quiz picks a category's questions by catgryCode; the default pictures are matched by typeIndex.
    EXPECT_EQ(q["catgryCode"], std::to_string(q["typeIndex"].get<int>())) << where;
    for (const char* k : {"audio", "videoPath", "spritePath", "quest_sprite"}) EXPECT_TRUE(q[k].is_null()) << where;
    EXPECT_TRUE(q["bonus"].is_number() && q["time"].is_number()) << where;

    const ordered& answers = q["answers"];
    ASSERT_TRUE(answers.is_array()) << where;
    // Also fixes the range of rightAnswer, which has to be a position from 0 to 3.
    ASSERT_EQ(answers.size(), 4u) << where << ": the quiz has four answer buttons";
    std::set<std::string> texts;
    int correct = 0, correctAt = -1;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const ordered& a = answers[i];
      ASSERT_EQ(Keys(a), kAnswerKeys) << where;
      ASSERT_TRUE(IsNonEmptyString(a["answer"])) << where;
      // Answers are judged by their text, so two equal texts would judge the second by the first.
      EXPECT_TRUE(texts.insert(a["answer"].get<std::string>()).second) << where << ": duplicate answer text";
      ASSERT_TRUE(a["isCorrect"].is_boolean()) << where;
      // With the third answer marked correct, `correct` ends at 1 and `correctAt` at 2, and
      // rightAnswer must be 2. With none marked, `correctAt` stays -1.
      if (a["isCorrect"].get<bool>()) ++correct, correctAt = static_cast<int>(i);
      ExpectExplanationAgrees(a["haveAnswerExplanation"], a["explanation"], where);
      anyAnswerExplanation |= a["haveAnswerExplanation"].get<bool>();
    }
    EXPECT_EQ(correct, 1) << where;
    EXPECT_EQ(q["rightAnswer"], correctAt) << where;
  }
  EXPECT_TRUE(anyQuestionExplanation);
  EXPECT_TRUE(anyAnswerExplanation);
}

// Gathers the counts, names and ids for each category code in one pass, then checks the codes
// against each other and against the picture folder.
TEST(DefaultQuestions, CategoriesRunFromOneInOrderAndEachHasQuestionsAndAPicture) {
  const ordered list = ReadJson(kResources / "DefaultData" / "DefaultQuestions.json")["questionList"];
  ASSERT_TRUE(list.is_array());
  std::map<int, int> perCode;
  // Sets, so that repeating the same name adds nothing and a second entry means the questions of
  // one code disagree.
  std::map<int, std::set<std::string>> names;
  std::map<int, std::set<int>> categoryIds;
  int lastCode = 0;
  for (const auto& q : list) {
    const int code = q["typeIndex"].get<int>();
    // Equal neighbours are fine: 1, 1, 2 passes, while 2 followed by 1 fails.
    EXPECT_GE(code, lastCode) << "the list must stay sorted by category code";
    lastCode = code;
    ++perCode[code];
    names[code].insert(q["categoryName"].get<std::string>());
    categoryIds[code].insert(q["categoryID"].get<int>());
  }
  // The board asks for position p with code p + 1, so the codes must be 1..n without gaps.
  ASSERT_GE(perCode.size(), 6u);
  int expected = 1;
  // The map walks its keys in ascending order, so counting along finds gaps: with codes 1, 2, 4
  // the third step expects 3 and fails.
  for (const auto& [code, count] : perCode) {
    EXPECT_EQ(code, expected++) << "category codes have a gap";
    EXPECT_GE(count, 8) << "category " << code;
    EXPECT_EQ(names[code].size(), 1u) << "category " << code << " has several names";
    EXPECT_EQ(categoryIds[code].size(), 1u) << "category " << code << " has several ids";
  }
  // The quiz falls back to the questions of a category whose name contains "General".
  int general = 0;
  // The comparison adds 0 or 1 for each code. A code is in the map only once a name has been
  // inserted, so begin() can be dereferenced.
  for (const auto& [code, n] : names) general += n.begin()->find("General") != std::string::npos;
  EXPECT_EQ(general, 1);

  // One decodable picture per code, and no picture without a category (it would be dropped silently).
  std::set<std::string> pictures;
  // Each entry of the folder counts, whatever its extension, so a stray file fails the comparison
  // just as a missing picture does.
  for (const auto& e : fs::directory_iterator(kResources / "DefaultData" / "Categories"))
    pictures.insert(e.path().filename().string());
  std::set<std::string> wanted;
  for (const auto& [code, count] : perCode) wanted.insert(std::to_string(code) + ".png");
  EXPECT_EQ(pictures, wanted);
  for (const auto& name : wanted) {
    std::string why;
    auto tex = media::LoadImageFile((kResources / "DefaultData" / "Categories" / name).string(), &why);
    ASSERT_TRUE(tex) << name << ": " << why;
    // Pictures must be square and at least 64 pixels on a side.
    EXPECT_EQ(tex->width(), tex->height()) << name;
    EXPECT_GE(tex->width(), 64) << name;
  }
}

// The text table holds bare strings without identifiers, so the slot list alone says which text is
// which. The checks go from equal length to the names the game needs, and last to sample texts at
// known positions.
TEST(InterfaceTexts, TableHasOneTextPerSlotAndEverySlotTheCodeLooksUp) {
  const std::vector<std::string> slots = ReadSlots();
  ASSERT_FALSE(slots.empty());
  std::set<std::string> unique;
  for (const auto& s : slots) {
    EXPECT_TRUE(unique.insert(s).second) << "duplicate slot " << s;
    // The parameter is unsigned char because isalnum is undefined for negative values. A trailing
    // space or an underscore in an identifier fails here.
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c); }))
        << "slot identifier '" << s << "'";
  }

  const ordered table = ReadJson(kResources / "Quiz" / "UIText.json");
  ASSERT_TRUE(table.is_object());
  ASSERT_EQ(Keys(table), std::vector<std::string>{"textContent"});
  const ordered& texts = table["textContent"];
  ASSERT_TRUE(texts.is_array());
  // Stops on a mismatch, since from here on one index is used for both lists.
  ASSERT_EQ(texts.size(), slots.size()) << "UIText.json and UITextSlots.txt disagree";
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(IsNonEmptyString(texts[i])) << slots[i];

  // Identifiers the game looks up by exact name.
  for (const char* id :
       {"readPrivacyTxt", "yourTurnText", "opponentTurnText", "opponentAnsweringText", "gameRoomLeftTxt",
        "roomFullTxt", "fillAllRequiredFieldsTxt", "enterValidPlayersRoomLimitTxt", "pleaseWaitRoomJoiningTxt",
        "pleaseWaitRoomCreatingTxt", "downloadingUpdatesText", "downldUITxt", "downldCharacterTxt",
        "downldTipsTxt", "downldQuestionsTxt", "downldUIImagesTxt", "downldFinishedTxt",
        "downloadCompletePopupTxt", "setDefaultDataPopupTxt", "updateFailedTxt", "downloadAgainTxt"})
    EXPECT_TRUE(unique.count(id)) << "missing slot " << id;
  // Identifiers found by substring: the first match wins, so each must match exactly one slot.
  for (const char* part : {"gameName", "campaignLoadedTxt"})
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(),
                            [&](const std::string& s) { return s.find(part) != std::string::npos; }),
              1)
        << part;

  // Positional anchors: a table shifted against the slot list puts these texts under other slots.
  const std::vector<std::pair<std::string, std::string>> anchors = {
      {"yourTurnText", "turn"},          {"opponentAnsweringText", "answering"},
      {"roomFullTxt", "full"},           {"pleaseWaitRoomJoiningTxt", "Joining"},
      {"pleaseWaitRoomCreatingTxt", "Creating"}, {"downldQuestionsTxt", "questions"},
      {"downldFinishedTxt", "finished"}, {"updateFailedTxt", "failed"}};
  // The offset of an identifier in the slot list picks its text: a slot at offset 4 is checked
  // against texts[4]. The word may stand anywhere in the text, but its case must match.
  for (const auto& [id, word] : anchors) {
    const auto at = std::find(slots.begin(), slots.end(), id);
    // Must stop here, as the end iterator would give an index one past the last text.
    ASSERT_NE(at, slots.end()) << id;
    EXPECT_NE(texts[at - slots.begin()].get<std::string>().find(word), std::string::npos) << id;
  }
}

TEST(SoundClips, EveryClipLoadsAndIsShort) {
  int clips = 0;
  for (const auto& e : fs::directory_iterator(kResources / "Sounds")) {
    const auto ext = e.path().extension().string();
    // The extension is compared exactly, so a file ending in .WAV is passed over and not counted.
    if (ext != ".wav" && ext != ".ogg") continue;
    std::string why;
    auto clip = media::AudioClip::LoadFile(e.path().string(), &why);
    ASSERT_TRUE(clip) << e.path() << ": " << why;
    EXPECT_GT(clip->length(), 0.02f) << e.path();
    // Ogg clips may run up to 15 seconds, wav clips only up to 2.
    EXPECT_LT(clip->length(), ext == ".ogg" ? 15.0f : 2.0f) << e.path();
    ++clips;
  }
  // Keeps an empty or nearly empty folder from passing, since the loop would then have little or
  // nothing to check.
  EXPECT_GE(clips, 8);
}

class TestVoiceBundles : public ::testing::TestWithParam<std::string> {
 protected:
  // Registered before the test body loads a bundle, under the component name and list names that
  // the body then asks for.
  void SetUp() override { media::RegisterBundleComponent("VoicesHolder", kVoiceLists); }
};

TEST_P(TestVoiceBundles, BundleLoadsWithEverySpokenListFilled) {
  const std::string lang = GetParam();
  const fs::path file = kResources / "TestVoices" / lang / "voices";
  // The limit is 153600 bytes. file_size throws when the file does not exist, which gtest reports
  // as a failure of this test.
  EXPECT_LE(fs::file_size(file), 150u * 1024u);
  std::string why;
  auto bundle = media::ResourceBundle::LoadFromFile(file.string(), &why);
  ASSERT_TRUE(bundle) << why;
  EXPECT_TRUE(bundle->warnings().empty());
  const media::BundleTemplate* holder = bundle->FindTemplate("VoicesHolder");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->component, "VoicesHolder");
  for (const auto& list : kVoiceLists) {
    const auto& clips = holder->List(list);
    EXPECT_FALSE(clips.empty()) << lang << " " << list;
    for (const auto& clip : clips) {
      // Stops at an empty entry, because the lines below read the clip's name and length through
      // it.
      ASSERT_TRUE(clip) << lang << " " << list;
      // The language in the clip name lets a test tell which bundle is playing.
      EXPECT_EQ(clip->name.rfind(lang + "-", 0), 0u) << clip->name;
      EXPECT_GT(clip->length(), 0.2f) << clip->name;
      EXPECT_LT(clip->length(), 2.0f) << clip->name;
    }
  }
}

// Each value is both a folder below TestVoices and the prefix of its clip names, such as "en-".
INSTANTIATE_TEST_SUITE_P(Languages, TestVoiceBundles, ::testing::Values("en", "bg"));
