/*
 * Checks a content folder against numbered rules and collects the breaches as findings instead of
 * stopping at the first. Checker parses campaigns.json with the base token replaced, compares its
 * records with the schema tables, then looks at names, languages, questions, links and the media
 * files behind them. A type error does not stop the later checks, so they read the JSON through
 * Str and Arr, which turn absent or mistyped values into empty ones. RunContentCheck prints the
 * findings and derives the exit code, in which warnings do not count.
 */
#include "services/content/ContentCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "services/content/BaseAddress.h"
#include "services/content/BundleCheck.h"
#include "services/content/MediaProbe.h"
#include "services/content/SafePath.h"

namespace services {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Any valid base works; links are recognised by it after substitution.
const std::string kCheckBase = "http://content-check.invalid:1";
// Must stay below kCheckBase: objects at namespace scope in one file are initialised in the order
// of their definitions.
const std::string kMediaPrefix = kCheckBase + "/media/";

// Str admits null as well as a string. A null under StrList or RecList is reported on its own,
// apart from a wrong type.
enum class Kind { Int, Bool, Str, StrList, Rec, RecList, RecOrNull };
struct Schema;
// sub has to be set for the record kinds, because Types dereferences it without a test. For the
// other kinds it stays null.
struct Field {
  const char* name;
  Kind kind;
  const Schema* sub = nullptr;
};
// Lists the keys a record may have, not those it must have. Types visits the keys present in the
// JSON, so an absent field passes there and is left to the later rules. The name goes into the
// message for a value that is not an object.
struct Schema {
  const char* name;
  std::vector<Field> fields;
};

// The translation tables stand before the records that take their addresses.
const Schema kLangText{"translation", {{"language", Kind::Str}, {"text", Kind::Str}}};
const Schema kLangName{"translation", {{"language", Kind::Str}, {"name", Kind::Str}}};
const Schema kCharacterTr{"translation", {{"language", Kind::Str}, {"name", Kind::Str}, {"description", Kind::Str}}};
const Schema kVideoTipTr{"translation", {{"language", Kind::Str}, {"video", Kind::Str}}};
const Schema kImageTipTr{"translation", {{"language", Kind::Str}, {"image", Kind::Str}}};
const Schema kAnswerTr{"translation", {{"language", Kind::Str}, {"answer", Kind::Str}}};
const Schema kQuestionTr{"translation",
                         {{"language", Kind::Str}, {"text", Kind::Str}, {"image", Kind::Str}, {"video", Kind::Str}}};
const Schema kCampaignTr{"translation",
                         {{"language", Kind::Str},
                          {"name", Kind::Str},
                          {"description", Kind::Str},
                          {"logo", Kind::Str},
                          {"backgroundImage", Kind::Str},
                          {"splashScreenImage", Kind::Str},
                          {"tutorBonusGameImage", Kind::Str},
                          {"backgroundVideo", Kind::Str},
                          {"serverTutorialVideo", Kind::Str},
                          {"clientTutorialVideo", Kind::Str}}};
const Schema kCharacter{"character",
                        {{"name", Kind::Str}, {"code", Kind::Str}, {"image", Kind::Str},
                         {"translations", Kind::RecList, &kCharacterTr}}};
const Schema kTextTip{"text tip", {{"text", Kind::Str}, {"translations", Kind::RecList, &kLangText}}};
const Schema kVideoTip{"video tip", {{"name", Kind::Str}, {"translations", Kind::RecList, &kVideoTipTr}}};
const Schema kImageTip{"picture tip", {{"name", Kind::Str}, {"translations", Kind::RecList, &kImageTipTr}}};
const Schema kUiText{"interface text", {{"identifier", Kind::Str}, {"translations", Kind::RecList, &kLangText}}};
const Schema kCategory{"category",
                       {{"id", Kind::Int}, {"name", Kind::Str}, {"translations", Kind::RecList, &kLangName}}};
const Schema kAnswer{"answer",
                     {{"answer", Kind::Str}, {"isCorrect", Kind::Bool}, {"translations", Kind::RecList, &kAnswerTr}}};
const Schema kQuestion{"question",
                       {{"id", Kind::Int},
                        {"question", Kind::Str},
                        {"translations", Kind::RecList, &kQuestionTr},
                        {"category", Kind::RecOrNull, &kCategory},
                        {"answers", Kind::RecList, &kAnswer}}};
// The root of the tables: Types reaches the others from here through the sub pointers. A new key
// in campaigns.json needs an entry in the matching table, or it is reported as unknown.
const Schema kCampaign{"campaign",
                       {{"id", Kind::Int},
                        {"name", Kind::Str},
                        {"adsActive", Kind::Bool},
                        {"voicesBundleLink", Kind::Str},
                        {"isVoiceChatAvailable", Kind::Bool},
                        {"distributionModel", Kind::Str},
                        {"compatibleGames", Kind::StrList},
                        {"translations", Kind::RecList, &kCampaignTr},
                        {"characters", Kind::RecList, &kCharacter},
                        {"textTips", Kind::RecList, &kTextTip},
                        {"videoTips", Kind::RecList, &kVideoTip},
                        {"imageTips", Kind::RecList, &kImageTip},
                        {"userInterfaceTexts", Kind::RecList, &kUiText},
                        {"questions", Kind::RecList, &kQuestion}}};

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Int: return "an integer";
    case Kind::Bool: return "a boolean";
    case Kind::Str: return "a string";
    case Kind::StrList: return "an array of strings";
    case Kind::Rec: return "an object";
    case Kind::RecList: return "an array of objects";
    case Kind::RecOrNull: return "an object or null";
  }
  return "?";
}

// An absent key, null, another type and a real empty string all give "", so a caller that must
// tell them apart needs HasStr. The tests come first because at() throws on an absent key and
// get() on a wrong type.
std::string Str(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j.at(key).is_string()) return "";
  return j.at(key).get<std::string>();
}

bool HasStr(const json& j, const char* key) { return j.is_object() && j.contains(key) && j.at(key).is_string(); }

// Returns a reference into j or to one static empty array, so a caller may hold it for as long as
// j lives. Loops over an absent, null or mistyped list then run zero times.
const json& Arr(const json& j, const char* key) {
  static const json empty = json::array();
  if (!j.is_object() || !j.contains(key) || !j.at(key).is_array()) return empty;
  return j.at(key);
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
  return "[" + out + "]";
}

// For text that is all blanks both searches give npos, and substr would throw on npos as a start,
// hence the early return.
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Binary mode keeps CR and byte order mark bytes as they are in the file, and the checks for them
// depend on that. ok tells that the file could be opened, so an empty file gives true and "".
std::string ReadAll(const fs::path& p, bool& ok) {
  std::ifstream in(p, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The dot stays in the result: "logo.PNG" gives ".png". The cast to unsigned char is needed
// because tolower is undefined for negative values other than EOF.
std::string LowerExt(const fs::path& p) {
  std::string e = p.extension().string();
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Background is a picture that must also have a 2:1 shape.
enum class LinkKind { Picture, Background, Video };

// Meant for one run: Run moves the findings out, and the sets of seen question ids and files are
// never cleared.
class Checker {
 public:
  explicit Checker(fs::path dir) : dir_(std::move(dir)) {}

  std::vector<ContentFinding> Run() {
    // CheckList returns early on an unusable document. The terms files do not depend on it, so
    // they are checked in either case.
    CheckList();
    CheckTerms();
    // Without a campaign list this is probably not a content folder; do not walk it.
    std::error_code ec;
    if (fs::is_regular_file(dir_ / "campaigns.json", ec)) CheckFolderSize();
    return std::move(out_);
  }

 private:
  // The rule number is printed after an "A", so it has to match the rule names in the section
  // comments. A warning is shown but does not make the check fail.
  void Add(int rule, const std::string& where, const std::string& msg, bool warning = false) {
    out_.push_back({rule, where, msg, warning});
  }

  // --- A1, A2: document and types ---------------------------------------------------------------------------
  void CheckList() {
    bool ok = false;
    const std::string raw = ReadAll(dir_ / "campaigns.json", ok);
    if (!ok) {
      Add(1, "campaigns.json", "missing or unreadable");
      return;
    }
    // This does not end the check, because the JSON parser skips a leading UTF-8 byte order mark
    // and the rest can still be examined.
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) Add(1, "campaigns.json", "starts with a byte order mark");
    if (!IsValidUtf8(raw)) {
      Add(1, "campaigns.json", "is not valid UTF-8");
      return;
    }
    json doc;
    try {
      // The token is replaced in the raw text, before parsing, so links in doc begin with
      // kCheckBase. Error columns refer to the substituted text: each token earlier on the line
      // shifts them by 22, as the 8 characters of the token become 30.
      doc = json::parse(SubstituteBase(raw, kCheckBase));
    } catch (const json::parse_error& e) {
      Add(1, "campaigns.json", std::string("is not valid JSON after substitution: ") + e.what());
      return;
    }
    if (!doc.is_object()) {
      Add(1, "campaigns.json", "the root is not an object");
      return;
    }
    for (const auto& [key, value] : doc.items()) {
      if (key != "campaigns") Add(2, "campaigns.json", "unknown key " + Quote(key));
    }
    // doc is not const, so operator[] would insert a null for an absent key. The contains test
    // prevents that.
    if (!doc.contains("campaigns") || doc["campaigns"].is_null()) {
      Add(1, "campaigns.json", "\"campaigns\" is missing or null");
      return;
    }
    if (!doc["campaigns"].is_array() || doc["campaigns"].empty()) {
      Add(1, "campaigns.json", "\"campaigns\" is not a non-empty array");
      return;
    }
    const json& campaigns = doc["campaigns"];
    for (size_t i = 0; i < campaigns.size(); ++i) {
      const std::string where = "campaigns[" + std::to_string(i) + "]" +
                                (HasStr(campaigns[i], "name") ? " " + Quote(Str(campaigns[i], "name")) : "");
      // The type pass covers all campaigns first. Its outcome is not used below; it only adds
      // findings.
      Types(campaigns[i], kCampaign, where);
    }
    // Needs the whole array at once, because it looks for names and ids shared between campaigns.
    CheckIdentities(campaigns);
    for (size_t i = 0; i < campaigns.size(); ++i) {
      // Types has already reported a campaign that is not an object.
      if (!campaigns[i].is_object()) continue;
      const std::string where = "campaigns[" + std::to_string(i) + "] " + Quote(Str(campaigns[i], "name"));
      CheckCampaign(campaigns[i], where);
    }
  }

  // Walks a JSON value and its table side by side and recurses through sub. The path grows on the
  // way, so a finding deep inside reads like campaigns[0]
  // "Quiz".questions[3].answers[1].isCorrect.
  void Types(const json& j, const Schema& s, const std::string& where) {
    if (!j.is_object()) {
      Add(2, where, std::string("a ") + s.name + " must be an object");
      return;
    }
    for (const auto& [key, value] : j.items()) {
      const auto f = std::find_if(s.fields.begin(), s.fields.end(), [&](const Field& x) { return key == x.name; });
      if (f == s.fields.end()) {
        // Without the continue, f would be dereferenced at the end of the field list.
        Add(2, where, "unknown key " + Quote(key));
        continue;
      }
      const std::string at = where + "." + key;
      bool good = true;
      switch (f->kind) {
        case Kind::Int: good = value.is_number_integer(); break;
        case Kind::Bool: good = value.is_boolean(); break;
        case Kind::Str: good = value.is_string() || value.is_null(); break;
        case Kind::RecOrNull:
          // Null passes with nothing further to check. An object is descended into, and what is
          // found inside it is reported there without changing good.
          good = value.is_null() || value.is_object();
          if (value.is_object()) Types(value, *f->sub, at);
          break;
        case Kind::Rec:
          good = value.is_object();
          if (good) Types(value, *f->sub, at);
          break;
        case Kind::StrList:
        case Kind::RecList:
          if (value.is_null()) {
            // The continue leaves the switch and goes on to the next key, so a null list gives one
            // finding under rule 1 and not a second one for its type.
            Add(1, at, "is an explicit null list");
            continue;
          }
          good = value.is_array();
          if (good) {
            for (size_t k = 0; k < value.size(); ++k) {
              const std::string item = at + "[" + std::to_string(k) + "]";
              if (f->kind == Kind::StrList) {
                if (!value[k].is_string()) Add(2, item, "must be a string");
              } else {
                Types(value[k], *f->sub, item);
              }
            }
          }
          break;
      }
      if (!good) Add(2, at, std::string("must be ") + KindName(f->kind));
    }
  }

  // --- A3: names and ids across campaigns ----------------------------------------------------------------------
  void CheckIdentities(const json& campaigns) {
    // Campaigns without a usable name take part with "", so the second of them is also reported as
    // a repeated name.
    std::set<std::string> names;
    std::set<int64_t> ids;
    for (size_t i = 0; i < campaigns.size(); ++i) {
      const json& c = campaigns[i];
      const std::string where = "campaigns[" + std::to_string(i) + "]";
      const std::string name = Str(c, "name");
      // The empty test comes first because front() and back() are undefined on an empty string.
      // The length is counted in bytes.
      bool safe = !name.empty() && name.size() <= 64 && name.front() != ' ' && name.back() != ' ' &&
                  name.front() != '.' && name.back() != '.';
      for (unsigned char ch : name) {
        // In some locales isalnum accepts bytes from 0x80 up, so these are excluded explicitly.
        // The loop variable is unsigned because isalnum must not get a negative value.
        if (!std::isalnum(ch) || ch >= 0x80) {
          if (ch != ' ' && ch != '-' && ch != '_' && ch != '.') safe = false;
        }
      }
      if (!safe) Add(3, where, "name " + Quote(name) + " is not 1-64 letters, digits, space, \"-\", \"_\" or \".\"");
      if (!names.insert(name).second) Add(3, where, "name " + Quote(name) + " is used twice");
      if (!c.is_object() || !c.contains("id") || !c["id"].is_number_integer()) {
        Add(3, where, "id is missing");
        continue;
      }
      const int64_t id = c["id"].get<int64_t>();
      if (id <= 0 || id == 6) Add(3, where, "id " + std::to_string(id) + " must be positive and not 6");
      if (!ids.insert(id).second) Add(3, where, "id " + std::to_string(id) + " is used twice");
    }
  }

  // --- per campaign -------------------------------------------------------------------------------------------
  void CheckCampaign(const json& c, const std::string& where) {
    // A4: languages.
    langs_.clear();
    // seen answers whether a language is present, while langs_ keeps the listed order, repeats and
    // bad codes too. Parallel compares the other records with langs_ entry by entry, so they are
    // measured against what the campaign really lists.
    std::set<std::string> seen;
    for (const auto& t : Arr(c, "translations")) {
      const std::string lang = Str(t, "language");
      langs_.push_back(lang);
      const bool code = lang.size() == 2 && std::islower(static_cast<unsigned char>(lang[0])) &&
                        std::islower(static_cast<unsigned char>(lang[1]));
      if (!code) Add(4, where, "language " + Quote(lang) + " is not a lower-case two-letter code");
      if (!seen.insert(lang).second) Add(4, where, "language " + Quote(lang) + " is listed twice");
    }
    if (!seen.count("en")) Add(4, where, "has no \"en\" translation");

    // A11: filter fields.
    const std::string model = Str(c, "distributionModel");
    if (model != "B2B" && model != "B2C") Add(11, where, "distributionModel " + Quote(model) + " is not B2B or B2C");
    const json& games = Arr(c, "compatibleGames");
    if (games.empty()) Add(11, where, "compatibleGames is empty");

    // A10, A13: screen media.
    const json& translations = Arr(c, "translations");
    for (size_t k = 0; k < translations.size(); ++k) {
      const std::string at = where + ".translations[" + std::to_string(k) + "]";
      const json& t = translations[k];
      Link(t, "logo", LinkKind::Picture, at);
      Link(t, "backgroundImage", LinkKind::Background, at);
      Link(t, "splashScreenImage", LinkKind::Picture, at);
      Link(t, "tutorBonusGameImage", LinkKind::Picture, at);
      Link(t, "backgroundVideo", LinkKind::Video, at);
      Link(t, "serverTutorialVideo", LinkKind::Video, at);
      Link(t, "clientTutorialVideo", LinkKind::Video, at);
    }

    // From here on the checks call Parallel, so langs_ must already be filled.
    CheckCharactersAndQuestions(c, where);
    CheckUiTexts(c, where);
    const json& tips = Arr(c, "textTips");
    for (size_t k = 0; k < tips.size(); ++k) Parallel(tips[k], where + ".textTips[" + std::to_string(k) + "]");
    const json& videoTips = Arr(c, "videoTips");
    for (size_t k = 0; k < videoTips.size(); ++k) {
      const std::string at = where + ".videoTips[" + std::to_string(k) + "]";
      Parallel(videoTips[k], at);
      const json& tr = Arr(videoTips[k], "translations");
      for (size_t m = 0; m < tr.size(); ++m) Link(tr[m], "video", LinkKind::Video, at + ".translations[" + std::to_string(m) + "]");
    }
    const json& imageTips = Arr(c, "imageTips");
    for (size_t k = 0; k < imageTips.size(); ++k) {
      const std::string at = where + ".imageTips[" + std::to_string(k) + "]";
      Parallel(imageTips[k], at);
      const json& tr = Arr(imageTips[k], "translations");
      for (size_t m = 0; m < tr.size(); ++m) Link(tr[m], "image", LinkKind::Picture, at + ".translations[" + std::to_string(m) + "]");
    }
    CheckVoices(c, where);

    // A15: playable campaigns.
    const bool playable = model == "B2C" && std::any_of(games.begin(), games.end(), [](const json& g) {
                            // The list may hold values that are not strings, which Types merely
                            // reports; get would throw on them.
                            return g.is_string() && g.get<std::string>() == "Sablewick";
                          });
    if (playable) {
      // seen holds distinct codes, so "en", "ar", "ar" counts as two languages and is reported.
      if (!seen.count("en") || !seen.count("ar") || seen.size() < 3) {
        Add(15, where, "a playable campaign needs \"en\", \"ar\" and one more language");
      }
      if (Arr(c, "characters").size() != 6) Add(15, where, "a playable campaign needs six characters");
      const json& questions = Arr(c, "questions");
      if (questions.size() < 40) Add(15, where, "a playable campaign needs at least 40 questions");
      std::map<std::string, int> perCategory;
      for (const auto& q : questions) {
        // contains has to precede operator[], which is undefined for an absent key on a const
        // json.
        if (q.is_object() && q.contains("category") && q["category"].is_object()) ++perCategory[Str(q["category"], "name")];
      }
      for (const auto& ch : Arr(c, "characters")) {
        const std::string name = Str(ch, "name");
        // operator[] adds a zero for a name that no question uses, so such a character is reported
        // here as well.
        if (perCategory[name] < 6) Add(15, where, "category " + Quote(name) + " has fewer than 6 questions");
      }
    }
  }

  // A5: a record's translations list exactly the campaign's languages, in order.
  void Parallel(const json& record, const std::string& where) {
    // A list that is present but empty gets past this test and fails the comparison below, which
    // shows both lists.
    if (!record.is_object() || !record.contains("translations") || !record["translations"].is_array()) {
      Add(5, where, "has no translations");
      return;
    }
    std::vector<std::string> got;
    for (const auto& t : record["translations"]) got.push_back(Str(t, "language"));
    // The comparison minds order and count: [ar,en] does not match [en,ar]. This agreement is what
    // makes it meaningful to pair the translations of two records by index, as the category check
    // does.
    if (got != langs_) Add(5, where, "translations list " + Join(got) + ", expected " + Join(langs_));
  }

  void CheckCharactersAndQuestions(const json& c, const std::string& where) {
    const json& characters = Arr(c, "characters");
    const json& questions = Arr(c, "questions");
    // Gathered before the characters are visited, so that each can be tested for use in a single
    // pass.
    std::set<std::string> usedCategories;
    for (const auto& q : questions) {
      if (q.is_object() && q.contains("category") && q["category"].is_object()) usedCategories.insert(Str(q["category"], "name"));
    }
    // A6: codes 1..n, pictures, use, base name.
    std::set<int> codes;
    // Keeps every character that bears a name, so the category check can tell no owner from
    // several. The pointers lead into the parsed document, which outlives this call.
    std::map<std::string, std::vector<const json*>> byName;
    for (size_t k = 0; k < characters.size(); ++k) {
      const json& ch = characters[k];
      const std::string at = where + ".characters[" + std::to_string(k) + "]";
      const std::string code = Str(ch, "code");
      // At most five digits reach stoi below, so it cannot overflow. The first-digit test turns
      // away "07", "0" and "+1".
      const bool decimal = !code.empty() && code.size() < 6 && code[0] >= '1' && code[0] <= '9' &&
                           std::all_of(code.begin(), code.end(), [](char x) { return x >= '0' && x <= '9'; });
      if (!decimal) {
        Add(6, at, "code " + Quote(code) + " is not a decimal number without sign or leading zero");
      } else if (!codes.insert(std::stoi(code)).second) {
        Add(6, at, "code " + Quote(code) + " is used twice");
      }
      const std::string image = Str(ch, "image");
      // Link accepts an empty link, so a required picture has to be demanded here.
      if (image.empty()) Add(6, at, "has no picture link");
      Link(ch, "image", LinkKind::Picture, at);
      const std::string name = Str(ch, "name");
      byName[name].push_back(&ch);
      if (!usedCategories.count(name)) Add(6, at, "character " + Quote(name) + " is the category of no question");
      // Stays empty when there is no "en" entry, and then differs from any base name that is not
      // empty.
      std::string enName;
      for (const auto& t : Arr(ch, "translations")) {
        if (Str(t, "language") == "en") enName = Str(t, "name");
      }
      if (enName != name) Add(6, at, "base name " + Quote(name) + " differs from the \"en\" name " + Quote(enName));
      Parallel(ch, at);
    }
    // Only the first gap is reported: codes 1, 2, 4 for three characters name 3 and stop. A code
    // above the count needs no test of its own, because it always leaves a gap below.
    for (size_t n = 1; n <= characters.size(); ++n) {
      if (!codes.count(static_cast<int>(n))) {
        Add(6, where, "character codes must be 1.." + std::to_string(characters.size()) + "; " + std::to_string(n) + " is missing");
        break;
      }
    }

    // A7, A8: categories and questions.
    std::map<std::string, const json*> firstCategory;
    for (size_t k = 0; k < questions.size(); ++k) {
      const json& q = questions[k];
      std::string at = where + ".questions[" + std::to_string(k) + "]";
      if (q.is_object() && q.contains("id") && q["id"].is_number_integer()) {
        const int64_t id = q["id"].get<int64_t>();
        at += " id " + std::to_string(id);
        // The set is a member and not a local, so an id used in one campaign also clashes with the
        // same id in another.
        if (!questionIds_.insert(id).second) Add(8, at, "question id is used twice in the document");
      } else {
        Add(8, at, "has no id");
      }
      Parallel(q, at);
      for (const auto& t : Arr(q, "translations")) {
        const std::string text = Str(t, "text");
        const std::string lang = Str(t, "language");
        // The explanation is cut off first, so a text made up of an explanation alone counts as
        // having no text.
        if (Trim(MainPart(text)).empty()) Add(8, at, "has no text in " + Quote(lang));
        Explanation(text, at + " (" + lang + ")");
        Link(t, "image", LinkKind::Picture, at + " (" + lang + ")");
        Link(t, "video", LinkKind::Video, at + " (" + lang + ")");
      }
      const json& answers = Arr(q, "answers");
      if (answers.size() != 4) Add(8, at, "has " + std::to_string(answers.size()) + " answers, not 4");
      bool anyCorrect = false;
      for (size_t a = 0; a < answers.size(); ++a) {
        const std::string aat = at + ".answers[" + std::to_string(a) + "]";
        // Comparing with true is false for any value that is not a boolean, so the string "true"
        // does not count as correct.
        if (answers[a].is_object() && answers[a].contains("isCorrect") && answers[a]["isCorrect"] == true) anyCorrect = true;
        Parallel(answers[a], aat);
        for (const auto& t : Arr(answers[a], "translations")) {
          const std::string text = Str(t, "answer");
          if (Trim(MainPart(text)).empty()) Add(8, aat, "has no text in " + Quote(Str(t, "language")));
          Explanation(text, aat + " (" + Str(t, "language") + ")");
        }
      }
      if (!anyCorrect) Add(8, at, "has no correct answer");

      // Placed after the text and answer checks, so a question without a category still gets
      // those.
      if (!q.is_object() || !q.contains("category") || !q["category"].is_object()) {
        Add(7, at, "has no category");
        continue;
      }
      const json& cat = q["category"];
      const std::string name = Str(cat, "name");
      const auto owners = byName.find(name);
      if (owners == byName.end() || owners->second.size() != 1) {
        Add(7, at, "category " + Quote(name) + " names " +
                       (owners == byName.end() ? std::string("no") : std::string("more than one")) + " character");
      } else {
        const json& chTr = Arr(*owners->second.front(), "translations");
        const json& catTr = Arr(cat, "translations");
        // Names are paired by position up to the shorter list. Differing lengths or language order
        // are left to Parallel, which holds the character and the category against the same
        // langs_.
        for (size_t m = 0; m < catTr.size() && m < chTr.size(); ++m) {
          if (Str(catTr[m], "name") != Str(chTr[m], "name")) {
            Add(7, at, "category name " + Quote(Str(catTr[m], "name")) + " in " + Quote(Str(catTr[m], "language")) +
                           " differs from the character's " + Quote(Str(chTr[m], "name")));
          }
        }
      }
      Parallel(cat, at + ".category");
      // emplace keeps the first occurrence, and later ones are compared with it as whole JSON
      // values. One changed translation is therefore enough to report the category, while the
      // order of keys within an object makes no difference.
      const auto first = firstCategory.emplace(name, &cat);
      if (!first.second && *first.first->second != cat) {
        Add(7, at, "category " + Quote(name) + " differs from its first occurrence (id, name or translations)");
      }
    }
  }

  // "Paris (!* the capital *!)" gives "Paris ". If the closing marker is missing, the whole text
  // is returned, so a broken explanation is reported by Explanation and not as an empty text too.
  static std::string MainPart(const std::string& text) {
    const auto open = text.find("(!*");
    const auto close = open == std::string::npos ? std::string::npos : text.find("*!)", open);
    return close == std::string::npos ? text : text.substr(0, open);
  }

  // A8: an explanation is one "(!* ... *!)" at the very end, with text in it.
  void Explanation(const std::string& text, const std::string& where) {
    // Returns at once because mirrored markers would also upset the pairing tests below and add
    // findings for the same slip.
    if (text.find(")!*") != std::string::npos || text.find("*!(") != std::string::npos) {
      Add(8, where, "explanation markers are mirrored; use \"(!*\" and \"*!)\"");
      return;
    }
    // Both searches begin at the start of the text, so a closing marker that comes first is
    // noticed: "*!) x (!*" gives close 0 and open 6. With neither marker the text has no
    // explanation, which is allowed.
    const auto open = text.find("(!*");
    const auto close = text.find("*!)");
    if (open == std::string::npos && close == std::string::npos) return;
    if (open == std::string::npos || close == std::string::npos || close < open) {
      Add(8, where, "explanation markers \"(!*\" and \"*!)\" are not paired");
      return;
    }
    if (text.find("(!*", open + 3) != std::string::npos || text.find("*!)", close + 3) != std::string::npos) {
      Add(8, where, "explanation markers occur more than once");
    }
    // Each marker is three characters long. In "A (!* b *!)" open is 2, close is 8 and the size is
    // 11, so 8 + 3 reaches the end and the text between is " b ". A single space after the marker
    // makes the size 12 and is reported.
    if (close + 3 != text.size()) Add(8, where, "text follows the explanation's \"*!)\"");
    if (Trim(text.substr(open + 3, close - open - 3)).empty()) Add(8, where, "the explanation is empty");
  }

  // A9: interface texts.
  void CheckUiTexts(const json& c, const std::string& where) {
    const json& texts = Arr(c, "userInterfaceTexts");
    std::set<std::string> ids;
    for (size_t k = 0; k < texts.size(); ++k) {
      const std::string id = Str(texts[k], "identifier");
      const std::string at = where + ".userInterfaceTexts[" + std::to_string(k) + "] " + Quote(id);
      if (!ids.insert(id).second) Add(9, at, "identifier is used twice");
      Parallel(texts[k], at);
      for (const auto& t : Arr(texts[k], "translations")) {
        if (Str(t, "text").empty()) Add(9, at, "has no text in " + Quote(Str(t, "language")));
      }
    }
    std::vector<std::string> required = RequiredUiIdentifiers();
    for (auto& slot : SceneSlotIdentifiers()) {
      // The search covers the entries added so far, so an identifier that stands in both lists, or
      // twice in the slot list, is demanded once.
      if (std::find(required.begin(), required.end(), slot) == required.end()) required.push_back(std::move(slot));
    }
    for (const auto& id : required) {
      if (!ids.count(id)) Add(9, where, "has no interface text " + Quote(id));
    }
    for (const char* part : {"campaignLoadedTxt", "gameName"}) {
      // A part of an identifier is enough here, so "gameNameTxt" satisfies "gameName". The
      // identifiers above must match exactly.
      if (std::none_of(ids.begin(), ids.end(), [&](const std::string& id) { return id.find(part) != std::string::npos; })) {
        Add(9, where, std::string("has no interface text whose identifier contains \"") + part + "\"");
      }
    }
  }

  // A10, A13: one link and the file it names.
  void Link(const json& record, const char* key, LinkKind kind, const std::string& where) {
    // Absent, null and empty links pass in silence. Wrong types are reported by Types, and a
    // caller that requires a link tests for it itself.
    if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return;
    const std::string link = record[key];
    if (link.empty()) return;
    const std::string at = where + "." + key;
    if (link.compare(0, kMediaPrefix.size(), kMediaPrefix) != 0) {
      Add(10, at, "link does not start with {{base}}/media/");
      return;
    }
    if (link.find_first_of("?#") != std::string::npos) Add(10, at, "link has a query or fragment");
    // A video link must end in the extension, while a picture link may hold it anywhere. Media
    // later compares the extension of the file itself with its contents.
    if (kind == LinkKind::Video) {
      if (link.size() < 4 || link.compare(link.size() - 4, 4, ".mp4") != 0) Add(10, at, "video link does not end in \".mp4\"");
    } else if (link.find(".png") == std::string::npos && link.find(".jpg") == std::string::npos &&
               link.find(".jpeg") == std::string::npos) {
      Add(10, at, "picture link holds no lower-case \".png\", \".jpg\" or \".jpeg\"");
    }
    const std::string rest = link.substr(kMediaPrefix.size());
    const auto file = ResolveUnderMount(dir_ / "media", rest);
    if (!file) {
      Add(10, at, "names no file: media/" + rest);
      return;
    }
    // A file is inspected once, however many links name it, and its findings carry the place of
    // the first. A background gets its own key because of its extra shape rule: a picture used as
    // a logo and then as a background is inspected under both "a.png" and "a.png#bg".
    const std::string key2 = file->string() + (kind == LinkKind::Background ? "#bg" : "");
    if (!checkedMedia_.insert(key2).second) return;
    Media(*file, kind, at);
  }

  void Media(const fs::path& file, LinkKind kind, const std::string& where) {
    std::error_code ec;
    // On failure this overload returns the largest uintmax_t, so a file whose size cannot be read
    // fails the limit instead of passing it.
    const auto size = fs::file_size(file, ec);
    const std::string name = fs::relative(file, fs::canonical(dir_), ec).string();
    if (kind == LinkKind::Video) {
      if (size > 512 * 1024) Add(13, where, name + " is larger than 512 KiB");
      const auto v = ProbeVideo(file.string());
      if (!v || !v->mp4) {
        Add(13, where, name + " is not an MP4 video");
      } else {
        if (v->codec != "h264" && v->codec != "mpeg4") Add(13, where, name + " uses " + v->codec + ", not H.264 or MPEG-4");
        // Allows 0.05 s over the stated limit: a clip of 5.04 s passes and one of 5.1 s does not.
        if (v->seconds > 5.05) Add(13, where, name + " is longer than 5 s");
      }
      return;
    }
    if (size > 256 * 1024) Add(13, where, name + " is larger than 256 KiB");
    bool ok = false;
    const PictureInfo p = ProbePicture(ReadAll(file, ok));
    const std::string ext = LowerExt(file);
    // The kind found in the bytes must agree with the file extension, so a JPEG saved as ".png" is
    // reported. Upper case does no harm here, because LowerExt has already folded it.
    const bool matches = (p.kind == PictureKind::Png && ext == ".png") ||
                         (p.kind == PictureKind::Jpeg && (ext == ".jpg" || ext == ".jpeg"));
    if (!matches) {
      Add(13, where, name + " is not a " + (ext.empty() ? std::string("PNG or JPEG") : ext.substr(1)) + " picture");
      return;
    }
    if (p.width > 2048 || p.height > 2048) Add(13, where, name + " is larger than 2048 px on a side");
    // The ratio must be exact: 2048x1024 passes, while 2000x1024 fails because twice 1024 is 2048.
    if (kind == LinkKind::Background && p.width != 2 * p.height) {
      Add(13, where, name + " is " + std::to_string(p.width) + "x" + std::to_string(p.height) + ", not 2:1");
    }
  }

  // A12: the voice-over link and its bundles.
  void CheckVoices(const json& c, const std::string& where) {
    const std::string link = Str(c, "voicesBundleLink");
    if (link.empty()) return;
    const std::string at = where + ".voicesBundleLink";
    // back() needs a string that is not empty, which the return above ensures. The final slash
    // matters because the language is appended to the link directly.
    if (link.compare(0, kMediaPrefix.size(), kMediaPrefix) != 0 || link.back() != '/') {
      Add(12, at, "must be \"\" or a {{base}}/media/ link ending in \"/\"");
      return;
    }
    std::vector<std::string> langs = langs_;
    // An English bundle is demanded even if the campaign does not list "en". The list is a copy,
    // so langs_ keeps what the campaign states.
    if (std::find(langs.begin(), langs.end(), "en") == langs.end()) langs.push_back("en");
    for (const auto& lang : langs) {
      // A link {{base}}/media/quiz/ and the language "en" give quiz/en/voices under the media
      // folder.
      const std::string rest = link.substr(kMediaPrefix.size()) + lang + "/voices";
      const auto file = ResolveUnderMount(dir_ / "media", rest);
      if (!file) {
        Add(12, at, "no bundle media/" + rest);
        continue;
      }
      // Campaigns that share a voices folder have each bundle read once, but a missing bundle is
      // reported for each of them.
      if (!checkedMedia_.insert(file->string()).second) continue;
      bool ok = false;
      const BundleCheck b = CheckBundle(ReadAll(*file, ok));
      if (!b.ok) Add(12, at, "bundle media/" + rest + " is refused: " + b.refusal);
      // CheckBundle fills in the warnings only for a bundle it accepts, so a refused one gives
      // just the error above.
      for (const auto& w : b.warnings) Add(12, at, "bundle media/" + rest + ": " + w, true);
    }
  }

  // --- A14: terms and privacy ---------------------------------------------------------------------------------
  void CheckTerms() {
    // Two folders with five languages each make ten required files, whatever languages the
    // campaigns use.
    for (const char* folder : {"termsandConditions", "privacypolicy"}) {
      for (const char* lang : {"ar", "bg", "en", "ro", "ru"}) {
        const std::string name = std::string(folder) + "/" + lang + ".txt";
        bool ok = false;
        const std::string text = ReadAll(dir_ / name, ok);
        if (!ok) {
          Add(14, name, "missing");
          continue;
        }
        // The remaining tests are independent, so one file can give several findings. Trim does
        // not remove a byte order mark, so a file holding nothing else is reported for the mark
        // and not as empty.
        if (Trim(text).empty()) Add(14, name, "is empty");
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) Add(14, name, "starts with a byte order mark");
        if (!IsValidUtf8(text)) Add(14, name, "is not valid UTF-8");
        if (text.find('\r') != std::string::npos) Add(14, name, "has CR line ends; use LF");
      }
    }
  }

  void CheckFolderSize() {
    std::error_code ec;
    uintmax_t total = 0;
    // The error_code forms are used so that a folder that cannot be opened ends the walk instead
    // of throwing.
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file(ec)) total += it->file_size(ec);
    }
    // Counts all regular files in the folder, used by a link or not. The limit is 6,291,456 bytes,
    // and a total of exactly that passes.
    if (total > 6u * 1024 * 1024) Add(13, dir_.string(), "the folder holds " + std::to_string(total) + " bytes, over 6 MiB");
  }

  fs::path dir_;
  std::vector<ContentFinding> out_;
  // Belongs to the campaign being checked; CheckCampaign clears and refills it.
  std::vector<std::string> langs_;
  std::set<int64_t> questionIds_;
  // Holds resolved paths of voice bundles as well as of pictures and videos.
  std::set<std::string> checkedMedia_;
};

}  // namespace

// CheckUiTexts looks these up byte for byte, so spellings such as "downldUITxt" must stay exactly
// as the campaigns have them.
const std::vector<std::string>& RequiredUiIdentifiers() {
  static const std::vector<std::string> ids = {
      "downloadingUpdatesText", "downldUITxt", "downldCharacterTxt", "downldTipsTxt", "downldQuestionsTxt",
      "downldUIImagesTxt", "downldFinishedTxt", "downloadCompletePopupTxt", "setDefaultDataPopupTxt",
      "updateFailedTxt", "downloadAgainTxt", "readPrivacyTxt", "yourTurnText", "opponentTurnText",
      "opponentAnsweringText", "GameLeftTxt", "gameRoomLeftTxt", "roomFullTxt", "pleaseWaitRoomJoiningTxt",
      "pleaseWaitRoomCreatingTxt", "fillAllRequiredFieldsTxt", "enterValidPlayersRoomLimitTxt", "miniChatPopupTxt"};
  return ids;
}

// The file path is fixed when the program is built. Without it, or if the file cannot be opened,
// the list is empty and only the built-in identifiers are required.
std::vector<std::string> SceneSlotIdentifiers() {
  std::vector<std::string> out;
#ifdef ZORVIK_UITEXT_SLOTS_FILE
  // The scene's slot list is the authority on which identifiers a campaign must cover.
  std::ifstream in(ZORVIK_UITEXT_SLOTS_FILE);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    // Only a "#" at the start of the trimmed line marks a comment; later in a line it stays part
    // of the identifier.
    if (!line.empty() && line[0] != '#') out.push_back(line);
  }
#endif
  return out;
}

// Each call uses a new Checker, so no seen ids or files carry over from an earlier folder.
std::vector<ContentFinding> CheckContentFolder(const fs::path& dir) { return Checker(dir).Run(); }

int RunContentCheck(const fs::path& dir, std::ostream& out) {
  std::error_code ec;
  // With an error_code, a path that does not exist gives false instead of an exception.
  if (!fs::is_directory(dir, ec)) {
    out << "A1 " << dir.string() << ": not a folder\n";
    return 1;
  }
  const auto findings = CheckContentFolder(dir);
  int errors = 0;
  for (const auto& f : findings) {
    // A line reads like "A14 privacypolicy/en.txt: missing". Findings appear in the order the
    // checks ran, not sorted by rule.
    out << "A" << f.rule << (f.warning ? " warning " : " ") << f.where << ": " << f.message << "\n";
    if (!f.warning) ++errors;
  }
  out << dir.string() << ": " << (errors == 0 ? "content is clean" : std::to_string(errors) + " problem(s)") << "\n";
  // Warnings alone leave errors at 0, so the result is still 0.
  return errors == 0 ? 0 : 1;
}

}  // namespace services
