// Reading and writing the campaign list records: defaults for missing keys, unknown keys ignored, wrong types
// refused, and every field written in declaration order with its nulls and empty lists.

#include <string>

#include <gtest/gtest.h>

#include "content/UpdateRecords.h"
#include "json/Json.h"

namespace zorvik {
namespace {

// Each row is one small document read through the whole list type, so a wrong type deep inside a
// campaign must fail the entire read instead of leaving a partly filled list.
TEST(UpdateRecords, ReadTable) {
  struct Row {
    const char* what;
    const char* text;
    bool ok;
    const char* errorPart;  // a piece of the parse error (failures only)
  };
  // Null is accepted for a list, which becomes empty, but refused for an integer: "campaigns":null
  // passes while "id":null fails. Values are not converted either, so 1 is no boolean and "7" is
  // no number. The last two rows give no error part, since there is no key to name.
  const Row rows[] = {
      {"null campaigns is an empty list", R"({"campaigns":null})", true, ""},
      {"missing campaigns is an empty list", R"({})", true, ""},
      {"unknown keys are ignored at every level",
       R"({"extra":1,"campaigns":[{"id":3,"typo":"x","characters":[{"code":"1","colour":"red"}]}]})", true, ""},
      {"null lists inside a campaign read as empty", R"({"campaigns":[{"characters":null,"questions":null}]})", true,
       ""},
      {"code as a number", R"({"campaigns":[{"characters":[{"code":1}]}]})", false, "code"},
      {"id as a text", R"({"campaigns":[{"id":"7"}]})", false, "id"},
      {"boolean as a number", R"({"campaigns":[{"questions":[{"answers":[{"isCorrect":1}]}]}]})", false,
       "isCorrect"},
      {"list as an object", R"({"campaigns":[{"translations":{}}]})", false, "translations"},
      {"null integer", R"({"campaigns":[{"questions":[{"id":null}]}]})", false, "id"},
      {"category as a text", R"({"campaigns":[{"questions":[{"category":"Science"}]}]})", false, "category"},
      {"campaigns as an object", R"({"campaigns":{}})", false, "campaigns"},
      {"malformed text", R"({"campaigns":[)", false, ""},
      {"root as a list", R"([])", false, ""},
  };
  for (const auto& row : rows) {
    // All rows share the same EXPECT lines, so the trace is what tells which row failed.
    SCOPED_TRACE(row.what);
    std::string error;
    const auto list = json::TryRead<CampaignsUpdateData>(row.text, &error);
    // The error is printed with the result, which explains a row that was expected to read and did
    // not.
    EXPECT_EQ(list.has_value(), row.ok) << error;
    if (!row.ok) {
      // Only the key's name is looked for, so the wording of the message may change. An empty part
      // is found at position 0 in any string, so for those rows this line demands nothing beyond
      // the failure above.
      EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
  }
}

// The first campaign gives a few keys and leaves out the rest; the second gives only a null list.
// The unknown "extra" holds an array, so skipping a key has to skip its whole value.
TEST(UpdateRecords, MissingKeysKeepConstructorValues) {
  const auto list = json::Read<CampaignsUpdateData>(
      R"({"campaigns":[{"id":7,"name":"Glimmerkin Quest","extra":[1,2],
           "questions":[{"id":1001,"translations":[{"language":"en","text":"Q","image":null}],
                         "answers":[{"isCorrect":true}]}]},
          {"characters":null}]})");
  // An ASSERT, because the lines below index into the list and would read past its end if it were
  // shorter.
  ASSERT_EQ(list.campaigns.size(), 2u);
  const CampaignData& c = list.campaigns[0];
  EXPECT_EQ(c.id, 7);
  EXPECT_EQ(c.name, "Glimmerkin Quest");
  // A missing text has no value at all, which is different from an empty text and is written back
  // as null.
  EXPECT_FALSE(c.voicesBundleLink);
  EXPECT_FALSE(c.adsActive);
  EXPECT_TRUE(c.characters.empty());
  EXPECT_TRUE(c.compatibleGames.empty());
  ASSERT_EQ(c.questions.size(), 1u);
  const QuestionsUpdateData& q = c.questions[0];
  EXPECT_FALSE(q.category);
  EXPECT_FALSE(q.question);
  // The image is given as null and the video is left out; both end up without a value.
  EXPECT_FALSE(q.translations[0].image);
  EXPECT_FALSE(q.translations[0].video);
  ASSERT_EQ(q.answers.size(), 1u);
  EXPECT_TRUE(q.answers[0].isCorrect);
  EXPECT_TRUE(q.answers[0].translations.empty());
  // Comparing with a fresh record covers all compared fields at once, and shows that a null list
  // equals one that was never given.
  EXPECT_EQ(list.campaigns[1], CampaignData());
}

// Each record written from its constructor: the keys, their order and their empty values.
TEST(UpdateRecords, EveryFieldIsWrittenInDeclarationOrder) {
  // Whole strings are compared, so adding, renaming or moving a field in a record fails here and
  // the expected text must change with it. Unset texts appear as null, lists as [], integers as 0
  // and booleans as false; no key is left out for being empty.
  EXPECT_EQ(json::Write(CampaignData()),
            R"({"id":0,"name":null,"adsActive":false,"voicesBundleLink":null,"isVoiceChatAvailable":false,)"
            R"("distributionModel":null,"compatibleGames":[],"translations":[],"characters":[],"textTips":[],)"
            R"("videoTips":[],"imageTips":[],"userInterfaceTexts":[],"questions":[]})");
  EXPECT_EQ(json::Write(CampaignTranslations()),
            R"({"language":null,"name":null,"description":null,"logo":null,"backgroundImage":null,)"
            R"("splashScreenImage":null,"tutorBonusGameImage":null,"backgroundVideo":null,)"
            R"("serverTutorialVideo":null,"clientTutorialVideo":null})");
  EXPECT_EQ(json::Write(CharacterUpdateData()), R"({"name":null,"code":null,"image":null,"translations":[]})");
  EXPECT_EQ(json::Write(CharacterTranslations()), R"({"language":null,"name":null,"description":null})");
  // The category is a single nested record, not a list, so when unset it is null instead of [] or
  // an object of empty fields.
  EXPECT_EQ(json::Write(QuestionsUpdateData()),
            R"({"id":0,"question":null,"translations":[],"category":null,"answers":[]})");
  EXPECT_EQ(json::Write(QuestionTranslations()), R"({"language":null,"text":null,"image":null,"video":null})");
  EXPECT_EQ(json::Write(CategoryAPI()), R"({"id":0,"name":null,"translations":[]})");
  EXPECT_EQ(json::Write(NameTranslation()), R"({"language":null,"name":null})");
  EXPECT_EQ(json::Write(AnswerUpdateData()), R"({"answer":null,"isCorrect":false,"translations":[]})");
  EXPECT_EQ(json::Write(AnswerTranslations()), R"({"language":null,"answer":null})");
  EXPECT_EQ(json::Write(UIUpdateData()), R"({"identifier":null,"translations":[]})");
  EXPECT_EQ(json::Write(UITranslations()), R"({"language":null,"text":null})");
  EXPECT_EQ(json::Write(TextTipsUpdateData()), R"({"text":null,"translations":[]})");
  EXPECT_EQ(json::Write(TextTipsTranslations()), R"({"language":null,"text":null})");
  EXPECT_EQ(json::Write(VideoTipsUpdateData()), R"({"name":null,"translations":[]})");
  EXPECT_EQ(json::Write(VideoTipsTranslations()), R"({"language":null,"video":null})");
  EXPECT_EQ(json::Write(ImageTipsUpdateData()), R"({"name":null,"translations":[]})");
  EXPECT_EQ(json::Write(ImageTipsTranslations()), R"({"language":null,"image":null})");
}

// The stored list is the indented tree; it reads back to the same records, Arabic kept literal.
TEST(UpdateRecords, IndentedTreeReadsBackUnchanged) {
  CampaignsUpdateData list;
  // The reference points into the vector, so it holds only while no further campaign is added. The
  // same goes for the translation and the question taken below.
  CampaignData& c = list.campaigns.emplace_back();
  c.id = 9;
  c.name = "Brightwater";
  c.compatibleGames = {"Sablewick"};
  CampaignTranslations& t = c.translations.emplace_back();
  t.language = "ar";
  t.name = "المياه الصافية";
  QuestionsUpdateData& q = c.questions.emplace_back();
  q.id = 2001;
  // Filled three levels down, so the comparison at the end also covers an optional record that has
  // a list of its own.
  q.category = CategoryAPI{4, "Sports", {NameTranslation{"ar", "رياضة"}}};
  const std::string text = json::Write(list, json::Layout::Indented);
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // the text begins with this piece. It fixes the two-space indent and the order of the first
  // keys.
  EXPECT_EQ(text.rfind("{\n  \"campaigns\": [\n    {\n      \"id\": 9,\n      \"name\": \"Brightwater\",\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\"name\": \"المياه الصافية\""), std::string::npos);
  // An empty list stays on one line even in the indented layout.
  EXPECT_NE(text.find("\"imageTips\": [],"), std::string::npos);
  // Fields that were never set take part too: their nulls and empty lists must read back as the
  // values the constructor gave.
  EXPECT_EQ(json::Read<CampaignsUpdateData>(text), list);
}

}  // namespace
}  // namespace zorvik
