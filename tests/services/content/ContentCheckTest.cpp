// The author checks: the shipped sample folder is clean, each broken copy is reported with its rule, and the
// bundle check refuses each kind of broken bundle.

#include <functional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include "ContentFixture.h"
#include "services/content/BundleCheck.h"
#include "services/content/ContentCheck.h"

namespace fs = std::filesystem;
using namespace contenttest;
using json = nlohmann::ordered_json;

namespace {

// Checks the content and bundle checkers against the shipped sample folder and against damaged
// input derived from it or built in memory. A content case copies the sample, edits the parsed
// campaigns.json or the files beside it, writes the document back and looks for the expected rule
// in the report. Bundle cases put together WAV clips, a manifest and a zip, and pass the bytes to
// CheckBundle. The broken copies mean something only while the untouched sample passes, which has
// its own test.
const fs::path kSample = fs::path(ZORVIK_SOURCE_DIR) / "sample-content";

// Runs the checker inside the test process and returns its printed text; the exit code is handed
// out only when a pointer is given.
std::string Report(const fs::path& dir, int* code = nullptr) {
  std::ostringstream out;
  const int rc = services::RunContentCheck(dir, out);
  if (code) *code = rc;
  return out.str();
}

TEST(ContentCheck, SampleFolderIsClean) {
  // Starts at a value other than the expected 0, so the check cannot pass on an unset result.
  int code = -1;
  const std::string report = Report(kSample, &code);
  EXPECT_EQ(code, 0) << report;
  EXPECT_NE(report.find("content is clean"), std::string::npos);
}

// A copy of the sample whose campaigns.json and texts are real files; media is shared unless a case edits it.
fs::path CopySample(bool copyMedia) {
  // The caller removes this folder when the case is done.
  const fs::path dir = MakeTempDir("check");
  fs::copy(kSample / "campaigns.json", dir / "campaigns.json");
  fs::copy(kSample / "termsandConditions", dir / "termsandConditions", fs::copy_options::recursive);
  fs::copy(kSample / "privacypolicy", dir / "privacypolicy", fs::copy_options::recursive);
  // A case that writes or removes anything under media must ask for a real copy. Through the link
  // it would change the sample itself and disturb the other tests.
  if (copyMedia) {
    fs::copy(kSample / "media", dir / "media", fs::copy_options::recursive);
  } else {
    // Removing the case folder later deletes this link and not the files behind it, because
    // remove_all does not follow symbolic links.
    fs::create_directory_symlink(kSample / "media", dir / "media");
  }
  return dir;
}

// Returns a reference into the document, so edits made through it are what gets written out. After
// a case renames a campaign, it must be looked up by its new name.
json& Campaign(json& doc, const std::string& name) {
  for (auto& c : doc["campaigns"]) {
    if (c["name"] == name) return c;
  }
  // Throwing makes a misspelt name in a case fail at once instead of testing an unchanged
  // document.
  throw std::runtime_error("no campaign " + name);
}

// Each case breaks one thing and needs a finding of its rule; further findings of other rules are
// allowed.
TEST(ContentCheck, EachBrokenCopyIsReportedWithItsRule) {
  using Edit = std::function<void(json&, const fs::path&)>;
  const struct {
    const char* what;
    // The number that follows "A" at the start of a finding.
    int rule;
    bool copyMedia;
    // Gets both the parsed document and the folder. It runs before the document is saved, so it
    // must not write campaigns.json itself: that would be overwritten.
    Edit edit;
    // Text placed in front of the saved JSON. A byte order mark needs this, since it lies outside
    // the document and no edit of the parsed values can produce it.
    std::string rawPrefix = "";
  } cases[] = {
      {"byte order mark", 1, false, [](json&, const fs::path&) {}, "\xEF\xBB\xBF"},
      {"explicit null list", 1, false, [](json& d, const fs::path&) { Campaign(d, "Lantern Trail")["textTips"] = nullptr; }},
      {"unknown key", 2, false, [](json& d, const fs::path&) { Campaign(d, "Brightwater")["questoins"] = json::array(); }},
      {"id as string", 2, false, [](json& d, const fs::path&) { Campaign(d, "Brightwater")["id"] = "9"; }},
      {"duplicate name", 3, false, [](json& d, const fs::path&) { Campaign(d, "Lantern Trail")["name"] = "Brightwater"; }},
      {"name with slash", 3, false, [](json& d, const fs::path&) { Campaign(d, "Lantern Trail")["name"] = "Lantern/Trail"; }},
      {"id 6", 3, false, [](json& d, const fs::path&) { Campaign(d, "Harbor Works")["id"] = 6; }},
      {"upper-case language", 4, false,
       [](json& d, const fs::path&) { Campaign(d, "Harbor Works")["translations"][1]["language"] = "AR"; }},
      {"swapped answer translations", 5, false,
       [](json& d, const fs::path&) {
         // Swaps two whole entries, so each text stays with its language and just their order
         // changes.
         auto& tr = Campaign(d, "Glimmerkin Quest")["questions"][3]["answers"][0]["translations"];
         std::swap(tr[0], tr[1]);
       }},
      {"code gap", 6, false, [](json& d, const fs::path&) { Campaign(d, "Glimmerkin Quest")["characters"][5]["code"] = "7"; }},
      {"leading zero", 6, false, [](json& d, const fs::path&) { Campaign(d, "Brightwater")["characters"][0]["code"] = "01"; }},
      {"unknown category", 7, false,
       [](json& d, const fs::path&) { Campaign(d, "Glimmerkin Quest")["questions"][0]["category"]["name"] = "Sciense"; }},
      {"category translated differently", 7, false,
       [](json& d, const fs::path&) {
         // Changes one translation in a single question and leaves the category name alone, so
         // this is not a case of an unknown category.
         Campaign(d, "Brightwater")["questions"][2]["category"]["translations"][2]["name"] = "Космосът";
       }},
      {"three answers", 8, false,
       [](json& d, const fs::path&) { Campaign(d, "Brightwater")["questions"][5]["answers"].erase(3); }},
      {"text after explanation", 8, false,
       [](json& d, const fs::path&) {
         // The text is copied out, extended and stored again. What is added comes after the end of
         // the existing text, explanation included.
         auto& t = Campaign(d, "Glimmerkin Quest")["questions"][0]["translations"][1]["text"];
         t = t.get<std::string>() + " ?";
       }},
      {"mirrored markers", 8, false,
       [](json& d, const fs::path&) {
         // Arabic text runs right to left, so an editor may draw these markers in a different
         // order from the one stored. Check the stored characters when changing this line.
         Campaign(d, "Glimmerkin Quest")["questions"][0]["translations"][1]["text"] = "ما هذا؟ *!( شرح )!*";
       }},
      {"duplicate question id", 8, false,
       [](json& d, const fs::path&) { Campaign(d, "Lantern Trail")["questions"][0]["id"] = 1001; }},
      {"missing interface text", 9, false,
       [](json& d, const fs::path&) {
         auto& ui = Campaign(d, "Harbor Works")["userInterfaceTexts"];
         // The size is read again on each pass, so the index stays in range after the erase has
         // shortened the list.
         for (size_t i = 0; i < ui.size(); ++i) {
           if (ui[i]["identifier"] == "yourTurnText") ui.erase(i);
         }
       }},
      {"missing scene slot", 9, false,
       [](json& d, const fs::path&) {
         // Tests the same rule as the case before it but with another identifier, in another
         // campaign.
         auto& ui = Campaign(d, "Brightwater")["userInterfaceTexts"];
         for (size_t i = 0; i < ui.size(); ++i) {
           if (ui[i]["identifier"] == "chatSendBtnTxt") ui.erase(i);
         }
       }},
      {"empty interface text", 9, false,
       [](json& d, const fs::path&) { Campaign(d, "Glimmerkin Quest")["userInterfaceTexts"][3]["translations"][2]["text"] = ""; }},
      {"link to a missing file", 10, false,
       [](json& d, const fs::path&) {
         // The link has the usual form below the base, so what is wrong is that no such file
         // exists.
         Campaign(d, "Brightwater")["translations"][0]["logo"] = "{{base}}/media/brightwater/ar/nothing.png";
       }},
      {"upper-case picture extension", 10, false,
       [](json& d, const fs::path&) {
         Campaign(d, "Brightwater")["characters"][0]["image"] = "{{base}}/media/brightwater/characters/1.PNG";
       }},
      {"link outside the base", 10, false,
       [](json& d, const fs::path&) {
         // The picture is given as a full address without the base placeholder.
         Campaign(d, "Brightwater")["characters"][0]["image"] = "http://elsewhere.test/1.png";
       }},
      {"lower-case model", 11, false, [](json& d, const fs::path&) { Campaign(d, "Harbor Works")["distributionModel"] = "b2b"; }},
      {"no games", 11, false, [](json& d, const fs::path&) { Campaign(d, "Harbor Works")["compatibleGames"] = json::array(); }},
      {"voice link without slash", 12, false,
       [](json& d, const fs::path&) { Campaign(d, "Harbor Works")["voicesBundleLink"] = "{{base}}/media/voices"; }},
      {"missing bundle", 12, true, [](json&, const fs::path& dir) { fs::remove(dir / "media/voices/ro/voices"); }},
      {"broken bundle", 12, true,
       [](json&, const fs::path& dir) { WriteFile(dir / "media/voices/bg/voices", "PK\x03\x04 not really"); }},
      {"square background", 13, true,
       [](json&, const fs::path& dir) {
         // Only adds the file; nothing links to it until the loop below sets a backgroundImage.
         // Without that link the picture would not be part of the campaign.
         fs::copy_file(dir / "media/brightwater/questions/2002.png", dir / "media/brightwater/common/background.png");
       }},
      {"PNG bytes named .jpg", 13, true,
       [](json&, const fs::path& dir) {
         // The target already exists, and copy_file reports an error for that unless it is told to
         // overwrite. The name keeps its .jpg ending while the bytes become PNG.
         fs::copy_file(dir / "media/harbor-works/en/logo.png", dir / "media/harbor-works/common/background.jpg",
                       fs::copy_options::overwrite_existing);
       }},
      {"video that is no video", 13, true,
       [](json&, const fs::path& dir) { WriteFile(dir / "media/glimmerkin-quest/questions/1046.mp4", "not a video"); }},
      {"missing privacy text", 14, false, [](json&, const fs::path& dir) { fs::remove(dir / "privacypolicy/ru.txt"); }},
      {"CRLF terms", 14, false,
       [](json&, const fs::path& dir) { WriteFile(dir / "termsandConditions/bg.txt", "Title\r\n\r\nText\r\n"); }},
      {"too few questions", 15, false,
       [](json& d, const fs::path&) {
         // The end of the range is exclusive, so the second and third questions are removed and
         // the first stays.
         auto& q = Campaign(d, "Brightwater")["questions"];
         q.erase(q.begin() + 1, q.begin() + 3);
       }},
      {"two languages", 15, false,
       [](json& d, const fs::path&) { Campaign(d, "Harbor Works")["distributionModel"] = "B2C"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so one case's damage cannot show up in the next.
    const fs::path dir = CopySample(c.copyMedia);
    json doc = json::parse(ReadFile(dir / "campaigns.json"));
    c.edit(doc, dir);
    // The second half of the square background case: the edit placed the file, and here the
    // campaign is made to use it.
    if (c.what == std::string("square background")) {
      Campaign(doc, "Brightwater")["translations"][1]["backgroundImage"] =
          "{{base}}/media/brightwater/common/background.png";
    }
    // Written for each case, also when only files were changed. The edits must be finished by now,
    // or they would be missing from the saved document.
    WriteFile(dir / "campaigns.json", c.rawPrefix + doc.dump(2));
    int code = 0;
    const std::string report = Report(dir, &code);
    EXPECT_EQ(code, 1) << report;
    // The added line break lets a finding on the first line match too. The space after the number
    // keeps rule 1 from matching A10 to A15.
    EXPECT_NE(("\n" + report).find("\nA" + std::to_string(c.rule) + " "), std::string::npos)
        << "expected a finding of A" << c.rule << ":\n" << report;
    fs::remove_all(dir);
  }
}

// --- bundles ---------------------------------------------------------------------------------------------------

std::string Wav(double seconds, int rate = 22050, int bits = 16, int channels = 1, int format = 1) {
  // The frame count is cut to a whole number before it is multiplied. Half a second at 22050 Hz,
  // 16 bits, mono is 11025 frames and 22050 bytes; at 8000 Hz and 8 bits it is 4000 bytes.
  const uint32_t bytes = static_cast<uint32_t>(seconds * rate) * channels * (bits / 8);
  std::string w = "RIFF";
  // WAV numbers are little-endian. Writing them byte by byte gives the same file whatever the byte
  // order of the machine.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto u16 = [&](uint16_t v) { w += static_cast<char>(v & 0xFF); w += static_cast<char>(v >> 8); };
  // This size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format chunk and
  // 8 for the data header make 36.
  u32(36 + bytes);
  w += "WAVEfmt ";
  u32(16);
  // 1 means PCM and 3 means floating point. The float row changes only this field, so the clip is
  // otherwise laid out as usual.
  u16(static_cast<uint16_t>(format));
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes per second: 22050 * 1 * 16 / 8 = 44100 with the defaults. The next field is the size of
  // one frame, 2 bytes.
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  w += "data";
  u32(bytes);
  w += std::string(bytes, '\0');
  return w;
}

struct Entry {
  std::string name, bytes;
  bool encrypt = false;
  // Deflate by default. A case picks ZIP_CM_STORE when it needs to find its bytes unchanged in the
  // archive.
  int method = ZIP_CM_DEFLATE;
};

// Goes through a temporary file, as the archive is opened by path, and returns the file's bytes,
// which is what CheckBundle takes.
std::string Zip(const std::vector<Entry>& entries) {
  const fs::path dir = MakeTempDir("zip");
  const fs::path path = dir / "voices";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& e : entries) {
    // The final 0 means libzip neither frees nor copies the data. It is read when the archive is
    // closed, so the entries must live until then.
    zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), e.method, 0);
    if (e.encrypt) zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, "secret");
  }
  // The archive is written here, so the file can be read back only after this call.
  zip_close(z);
  const std::string bytes = ReadFile(path);
  fs::remove_all(dir);
  return bytes;
}

// Wraps the given lists in an otherwise valid manifest, so a case varies just the lists. The
// argument is the inside of a JSON object, without the outer braces.
std::string Manifest(const std::string& lists) {
  return R"({"format":"zorvik-bundle","version":1,"templates":[{"name":"VoicesHolder","component":"VoicesHolder","clipLists":{)" +
         lists + "}}]}";
}

TEST(BundleCheck, SampleBundlesGiveSevenListsInEveryLanguage) {
  for (const char* lang : {"en", "ar", "ro", "bg"}) {
    SCOPED_TRACE(lang);
    const auto b = services::CheckBundle(ReadFile(kSample / "media/voices" / lang / "voices"));
    ASSERT_TRUE(b.ok) << b.refusal;
    EXPECT_EQ(b.lists.size(), 7u);
    // at() throws when the list is absent, so a missing name also fails the test.
    EXPECT_EQ(b.lists.at("correctAnswerVoices").size(), 2u);
    for (const auto& [name, lengths] : b.lists) {
      for (double s : lengths) {
        // A null entry would count as 0.0 seconds, so the lower bound also shows that the samples
        // have no empty places.
        EXPECT_GE(s, 0.3) << name;
        EXPECT_LE(s, 1.0) << name;
      }
    }
    // 150 * 1024 is 153600 bytes, the largest size accepted for a sample bundle.
    EXPECT_LE(fs::file_size(kSample / "media/voices" / lang / "voices"), 150u * 1024);
  }
}

TEST(BundleCheck, RefusalTable) {
  const std::string clip = Wav(0.5);
  // Uses one clip in two lists and has a null entry, both of which a valid bundle may do.
  const std::string good = Manifest(R"("correctAnswerVoices":["clips/a.wav",null],"startGameVoices":["clips/a.wav"])");
  {
    const auto b = services::CheckBundle(Zip({{"bundle.json", good}, {"clips/a.wav", clip}, {"extra.txt", "x"}}));
    ASSERT_TRUE(b.ok) << b.refusal;
    // 11025 frames at 22050 Hz give 0.5 s. The null keeps its place as 0.0, so positions in the
    // list still match the manifest.
    EXPECT_EQ(b.lists.at("correctAnswerVoices"), (std::vector<double>{0.5, 0.0}));
    // The one warning fits extra.txt, the only entry the manifest does not use; it does not get
    // the bundle refused.
    ASSERT_EQ(b.warnings.size(), 1u);
  }
  // Stored without compression, so the word "tail" can be found in the archive as it is. It
  // follows the WAV data, where it can be altered without touching the clip's header.
  std::string stored = Zip({{"bundle.json", good}, {"clips/a.wav", Wav(0.5, 8000, 8) + "tail", false, ZIP_CM_STORE}});
  std::string crc = stored;
  crc[crc.find("tail")] = 'T';  // stored data changed under its CRC
  // The bundles are built along with the table, before any row is checked.
  const struct {
    const char* what;
    std::string bytes;
    // Part of the expected refusal text, enough to show that the bundle was turned down for the
    // intended cause and not for another.
    std::string reason;
  } rows[] = {
      {"not a zip", "hello", "not a readable zip"},
      {"truncated", stored.substr(0, stored.size() / 2), "not a readable zip"},
      {"CRC mismatch", crc, "CRC error"},
      {"bad entry name", Zip({{"bundle.json", good}, {"clips/a.wav", clip}, {"../up.wav", clip}}), "entry name holds \"..\""},
      {"encrypted", Zip({{"bundle.json", good}, {"clips/a.wav", clip, true}}), "encrypted"},
      {"bzip2", Zip({{"bundle.json", good}, {"clips/a.wav", clip, false, ZIP_CM_BZIP2}}), "method"},
      {"no manifest", Zip({{"clips/a.wav", clip}}), "bundle.json is missing"},
      {"duplicate keys", Zip({{"bundle.json", R"({"format":"zorvik-bundle","format":"x","version":1,"templates":[]})"}}),
       "duplicate key"},
      {"wrong format", Zip({{"bundle.json", R"({"format":"other","version":1,"templates":[]})"}}), "format"},
      {"wrong version", Zip({{"bundle.json", R"({"format":"zorvik-bundle","version":2,"templates":[]})"}}), "version"},
      {"unknown component",
       Zip({{"bundle.json", R"({"format":"zorvik-bundle","version":1,"templates":[{"name":"VoicesHolder","component":"Other"}]})"}}),
       "unknown component"},
      {"list typo", Zip({{"bundle.json", Manifest(R"("scoredPerfectVoices":["clips/a.wav"])")}, {"clips/a.wav", clip}}),
       "unknown clip list"},
      {"missing clip", Zip({{"bundle.json", Manifest(R"("wrongAnswerVoices":["clips/b.wav"])")}, {"clips/a.wav", clip}}),
       "missing from the archive"},
      {"number entry", Zip({{"bundle.json", Manifest(R"("wrongAnswerVoices":[3])")}}), "neither a path nor null"},
      {"not audio", Zip({{"bundle.json", Manifest(R"("wrongAnswerVoices":["clips/a.wav"])")}, {"clips/a.wav", "MZ..."}}),
       "not a WAV or Ogg Vorbis clip"},
      {"float WAV", Zip({{"bundle.json", Manifest(R"("wrongAnswerVoices":["clips/a.wav"])")},
                         {"clips/a.wav", Wav(0.5, 22050, 16, 1, 3)}}),
       "not PCM"},
      {"too long", Zip({{"bundle.json", Manifest(R"("wrongAnswerVoices":["clips/a.wav"])")},
                        {"clips/a.wav", Wav(31, 8000, 8)}}),
       "longer than the cap"},
      {"inflates past 8 MiB", Zip({{"bundle.json", good}, {"clips/a.wav", clip}, {"big.bin", std::string(9 << 20, 'z')}}),
       "entry is larger than the cap"},
      {"no holder", Zip({{"bundle.json", R"({"format":"zorvik-bundle","version":1,"templates":[]})"}}),
       "no \"VoicesHolder\" template"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto b = services::CheckBundle(row.bytes);
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.refusal.find(row.reason), std::string::npos) << b.refusal;
    // A refused bundle must hand out no clip lists, not even part of them.
    EXPECT_TRUE(b.lists.empty());
  }
}

// Damages a real bundle at random. It must be handled without a crash, and a refusal must give a
// reason.
TEST(BundleCheck, MutatedSampleBundlesNeverCrash) {
  const std::string sample = ReadFile(kSample / "media/voices/ro/voices");
  // A fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 rng(20261226);
  int refused = 0;
  for (int i = 0; i < 400; ++i) {
    std::string b = sample;
    // Gives 1 to 8 overwritten bytes. A new value may equal the old one, so a round can leave the
    // data as it was.
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int f = 0; f < flips; ++f) b[rng() % b.size()] = static_cast<char>(rng());
    // Every fifth round, 80 of the 400, is also cut to a random shorter length, which may be zero.
    if (i % 5 == 0) b.resize(rng() % b.size());
    const auto r = services::CheckBundle(b);
    // Acceptance is not an error here, as a change may miss what the check looks at.
    if (!r.ok) {
      ++refused;
      EXPECT_FALSE(r.refusal.empty());
    }
  }
  // More than half the rounds must be refused, so a checker that lets nearly everything through
  // fails even though it never crashes.
  EXPECT_GT(refused, 200);
}

}  // namespace
