/*
 * Builds zip archives and checks how media::ResourceBundle loads them: a good one gives its clip
 * lists in manifest order, and a broken one is refused whole with a reason. MakeZip turns entries
 * into bytes through libzip, while GoodEntries and with supply a valid base plus one extra entry,
 * so a case differs in one respect. Where libzip would not write the wanted fault, the test
 * patches the finished bytes. The fixture registers the VoicesHolder component before loading,
 * because a manifest that names an unknown component is refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/Log.h"
#include "media/ResourceBundle.h"

namespace {

// These spellings are the manifest's keys. A list whose name differs by one letter is refused as
// unknown, so they must match kManifest exactly.
const std::vector<std::string> kLists = {"correctAnswerVoices",     "wrongAnswerVoices",
                                         "scorredPerfectVoices",    "scorredOkayVoices",
                                         "scorredBadlyVoices",      "correctAnswerAfterSeveralWrongVoices",
                                         "startGameVoices"};

// A 16-bit mono sine wave. The sample count is seconds times rate, so 0.5 s at 22050 Hz gives
// 11025 samples, and a step of 0.05 radians makes a tone of about 175 Hz.
std::vector<std::uint8_t> Tone(double seconds, int rate = 22050) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
  return media::MakeWav16(s, 1, rate);
}

struct Entry {
  std::string name;
  std::vector<std::uint8_t> data;
  bool store = true;  // stored (so a test can find and flip data bytes) or deflated
  // A value of 0 or more overrides store; -1 leaves the choice to it.
  zip_int32_t method = -1;  // another compression method instead
  bool encrypt = false;
};

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Builds a zip through libzip in a temporary file and returns its bytes.
std::vector<std::uint8_t> MakeZip(const std::vector<Entry>& entries) {
  // The process id keeps test runs side by side apart, and the random number separates calls
  // within one run.
  const auto path = std::filesystem::temp_directory_path() /
                    ("zorvik_bundle_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()) + ".zip");
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_TRUE(za);
  for (const auto& e : entries) {
    // The last 0 tells libzip not to free the buffer. It reads the data during zip_close, so
    // entries must outlive that call.
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    // Once the add succeeds, the archive owns src and frees it.
    const zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(idx, 0) << e.name;
    const auto i = static_cast<zip_uint64_t>(idx);
    zip_set_file_compression(za, i, e.method >= 0 ? e.method : e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (e.encrypt) {
      EXPECT_EQ(zip_file_set_encryption(za, i, ZIP_EM_AES_256, "secret"), 0);
    }
  }
  // The archive is written to disk here, so the file can be read back only after this call.
  EXPECT_EQ(zip_close(za), 0);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// Covers the unusual but valid forms: a null item, an empty list, a clip used in two lists, and
// two registered lists left out altogether.
const char* kManifest = R"({ "format": "zorvik-bundle", "version": 1,
  "templates": [ { "name": "VoicesHolder", "component": "VoicesHolder",
    "clipLists": {
      "correctAnswerVoices": ["clips/correct-1.wav", "clips/correct-2.wav"],
      "wrongAnswerVoices": ["clips/wrong-1.wav", null],
      "scorredPerfectVoices": ["clips/correct-1.wav"],
      "scorredOkayVoices": [],
      "startGameVoices": ["clips/start-1.wav"] } } ] })";

// Some entries are deflated and others stored, so both ways of reading are used. No list names
// clips/spare.wav, which gives the good bundle its single warning.
std::vector<Entry> GoodEntries(const std::string& manifest = kManifest) {
  return {{"bundle.json", Bytes(manifest), false},
          {"clips/correct-1.wav", Tone(0.5)},
          {"clips/correct-2.wav", Tone(0.75)},
          {"clips/wrong-1.wav", Tone(0.3)},
          {"clips/start-1.wav", Tone(1.0), false},
          {"clips/spare.wav", Tone(0.3)}};
}

// Takes the list by value, so the caller's copy is left alone and calls can be nested to add
// several entries.
std::vector<Entry> with(std::vector<Entry> e, Entry extra) {
  e.push_back(std::move(extra));
  return e;
}

class BundleReader : public ::testing::Test {
 protected:
  void SetUp() override {
    media::RegisterBundleComponent("VoicesHolder", kLists);
    // Keeps the expected errors out of the test output. Captured lines can still be searched, as
    // the truncation test does.
    engine::Log::SetEcho(false);
  }
  void TearDown() override { engine::Log::SetEcho(true); }
};

TEST_F(BundleReader, GoodBundleGivesEveryListInManifestOrder) {
  std::string why;
  auto bundle = media::ResourceBundle::LoadFromMemory(MakeZip(GoodEntries()), &why);
  ASSERT_TRUE(bundle) << why;
  const auto* t = bundle->FindTemplate("VoicesHolder");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->component, "VoicesHolder");
  EXPECT_EQ(t->clipLists.size(), kLists.size());  // absent lists are there, empty
  const auto& correct = t->List("correctAnswerVoices");
  ASSERT_EQ(correct.size(), 2u);
  EXPECT_EQ(correct[0]->name, "correct-1");
  EXPECT_NEAR(correct[0]->length(), 0.5, 1e-3);
  EXPECT_NEAR(correct[1]->length(), 0.75, 1e-3);
  const auto& wrong = t->List("wrongAnswerVoices");
  // The null keeps its place in the list, so later items would not move up.
  ASSERT_EQ(wrong.size(), 2u);
  EXPECT_EQ(wrong[1], nullptr);  // a null clip
  // One clip used in two lists is one clip.
  EXPECT_EQ(t->List("scorredPerfectVoices").at(0), correct[0]);
  EXPECT_TRUE(t->List("scorredBadlyVoices").empty());
  EXPECT_NEAR(t->List("startGameVoices").at(0)->length(), 1.0, 1e-3);
  EXPECT_FALSE(bundle->FindTemplate("Other"));
  auto req = bundle->LoadTemplateAsync("VoicesHolder");
  // The request is finished on return, with no frame run in between.
  EXPECT_TRUE(req->IsDone());
  EXPECT_EQ(req->asset, t);
  // An unknown template still gives a request, with a null asset.
  EXPECT_EQ(bundle->LoadTemplateAsync("Other")->asset, nullptr);
  // A clip that no list uses is worth a warning but does not refuse the bundle.
  ASSERT_EQ(bundle->warnings().size(), 1u);
  EXPECT_NE(bundle->warnings()[0].find("clips/spare.wav"), std::string::npos);
}

TEST_F(BundleReader, TruncatedFileIsRefusedAndLogged) {
  const auto good = MakeZip(GoodEntries());
  const auto dir = std::filesystem::temp_directory_path() / ("zorvik_trunc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "voices").string();
  // A zip keeps its directory and end record at the tail, so losing 10 bytes is as fatal as losing
  // half. The 0 case is an empty file.
  for (std::size_t keep : {good.size() / 2, good.size() - 10, std::size_t{0}}) {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(keep));
    engine::Log::ClearCaptured();
    std::string why;
    EXPECT_FALSE(media::ResourceBundle::LoadFromFile(path, &why)) << keep;
    EXPECT_NE(why.find("zip"), std::string::npos) << why;
    // The caller and the error log must get the same reason.
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, why));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(BundleReader, OversizedContentIsRefusedOnInflatedBytes) {
  // A 9 MiB run of zeros deflates to a few KiB: the header-independent count must catch it.
  auto entries = GoodEntries();
  entries.push_back({"clips/bomb.bin", std::vector<std::uint8_t>(9u << 20, 0), false});
  const auto bytes = MakeZip(entries);
  // Shows that the archive itself is small, so the refusal below comes from the inflated size.
  ASSERT_LT(bytes.size(), 1u << 20);
  std::string why;
  EXPECT_FALSE(media::ResourceBundle::LoadFromMemory(bytes, &why));
  EXPECT_NE(why.find("larger than the cap"), std::string::npos) << why;

  media::BundleLimits small;
  // A separate limit on the packed size, with its own message; the good bundle's clips alone take
  // far more than 1000 bytes.
  small.maxArchiveBytes = 1000;
  EXPECT_FALSE(media::ResourceBundle::LoadFromMemory(MakeZip(GoodEntries()), &why, small));
  EXPECT_EQ(why, "archive is larger than the cap");
}

TEST_F(BundleReader, EachBrokenRuleRefusesTheWholeBundle) {
  // Puts one piece of clipLists text into an otherwise valid manifest, so a failure can be blamed
  // on that list.
  auto manifest = [](const std::string& lists) {
    return GoodEntries(R"({"format":"zorvik-bundle","version":1,"templates":[{"name":"VoicesHolder",)"
                       R"("component":"VoicesHolder","clipLists":{)" +
                       lists + "}}]}");
  };
  // At 8 kHz, 31 s of audio is 248000 samples, under half a MiB, so the length check is hit
  // without a huge file.
  std::vector<std::uint8_t> longClip = Tone(31.0, 8000);
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    const char* reason;
  };
  // The added entries in the opening cases are in no clip list, so the checks have to cover all
  // entries of the archive, not just clips in use. Each reason is a piece of the expected message.
  const std::vector<Case> cases = {
      {"dot-dot name", with(GoodEntries(), {"clips/../x.wav", Tone(0.1)}), "\"..\""},
      {"backslash name", with(GoodEntries(), {"clips\\x.wav", Tone(0.1)}), "\\"},
      {"absolute name", with(GoodEntries(), {"/etc/x.wav", Tone(0.1)}), "absolute"},
      {"encrypted entry", with(GoodEntries(), {"clips/x.wav", Tone(0.1), false, -1, true}), "encrypted"},
      {"bzip2 entry", with(GoodEntries(), {"clips/x.wav", Tone(0.1), false, ZIP_CM_BZIP2}), "method"},
      {"no manifest", std::vector<Entry>{Entry{"clips/a.wav", Tone(0.1)}}, "missing"},
      {"not json", GoodEntries("{ nope"), "not UTF-8 JSON"},
      {"bad utf8", GoodEntries("{\"format\":\"zorvik-bundle\xff\",\"version\":1,\"templates\":[]}"), "not UTF-8 JSON"},
      {"duplicate key", GoodEntries(R"({"format":"zorvik-bundle","version":1,"version":1,"templates":[]})"),
       "duplicate key"},
      {"wrong format", GoodEntries(R"({"format":"other","version":1,"templates":[]})"), "format"},
      {"wrong version", GoodEntries(R"({"format":"zorvik-bundle","version":2,"templates":[]})"), "version"},
      {"templates not array", GoodEntries(R"({"format":"zorvik-bundle","version":1,"templates":{}})"), "array"},
      {"unknown component",
       GoodEntries(R"({"format":"zorvik-bundle","version":1,"templates":[{"name":"A","component":"Nope"}]})"),
       "unknown component"},
      {"empty template name",
       GoodEntries(R"({"format":"zorvik-bundle","version":1,"templates":[{"name":"","component":"VoicesHolder"}]})"),
       "name is empty"},
      {"twice the template",
       GoodEntries(R"({"format":"zorvik-bundle","version":1,"templates":[{"name":"A","component":"VoicesHolder"},)"
                   R"({"name":"A","component":"VoicesHolder"}]})"),
       "occurs twice"},
      {"list typo", manifest(R"("corectAnswerVoices":[])"), "unknown clip list"},
      {"list not array", manifest(R"("wrongAnswerVoices":"clips/wrong-1.wav")"), "not an array"},
      {"entry a number", manifest(R"("wrongAnswerVoices":[3])"), "neither"},
      {"missing clip", manifest(R"("wrongAnswerVoices":["clips/none.wav"])"), "missing from the archive"},
      {"not audio", with(manifest(R"("wrongAnswerVoices":["clips/x.wav"])"), {"clips/x.wav", Bytes("MZ not a wav")}),
       "does not decode"},
      {"too long", with(manifest(R"("wrongAnswerVoices":["clips/long.wav"])"), {"clips/long.wav", longClip}),
       "longer than the cap"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(media::ResourceBundle::LoadFromMemory(MakeZip(c.entries), &why)) << c.label;
    // Being refused is not enough: a bundle turned away for another cause fails here.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.label << ": " << why;
  }
}

// The zip writer refuses control characters in names, so they are patched into the raw bytes afterwards
// (names are not covered by the checksums).
TEST_F(BundleReader, RawNamesWithControlBytesAreRefused) {
  for (char bad : {'\x01', '\0'}) {
    auto bytes = MakeZip(with(GoodEntries(), {"clips/aQQQ.wav", Tone(0.1)}));
    const std::string marker = "clips/aQQQ.wav";
    // A zip stores a name twice, in the entry's own header and in the directory at the end, so the
    // loop patches all matches to keep them in step. Offset 7 is the first Q, after "clips/a".
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), marker.begin(), marker.end())) != bytes.end();)
      *(it + 7) = static_cast<std::uint8_t>(bad), ++it;
    std::string why;
    EXPECT_FALSE(media::ResourceBundle::LoadFromMemory(bytes, &why)) << int(bad);
    EXPECT_TRUE(why.find("control") != std::string::npos || why.find("NUL") != std::string::npos) << why;
  }
}

TEST_F(BundleReader, ANameTwiceIsRefused) {
  // libzip does not add a second entry under an existing name, so two names of equal length go in
  // and one is changed later.
  auto bytes = MakeZip(with(with(GoodEntries(), {"clips/dup-a.wav", Tone(0.1)}), {"clips/dup-b.wav", Tone(0.2)}));
  const std::string marker = "clips/dup-b.wav";
  // Offset 10 is the letter after "clips/dup-", so dup-b becomes dup-a in both places the name is
  // stored.
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), marker.begin(), marker.end())) != bytes.end();)
    *(it + 10) = 'a', ++it;
  std::string why;
  EXPECT_FALSE(media::ResourceBundle::LoadFromMemory(bytes, &why));
  // The reason may come from the bundle's own name check or from a failure to open the zip; both
  // are accepted.
  EXPECT_TRUE(why.find("twice") != std::string::npos || why.find("zip") != std::string::npos) << why;
}

TEST_F(BundleReader, CorruptedStoredDataFailsItsChecksum) {
  auto bytes = MakeZip(GoodEntries());
  // Flip a sample byte deep inside the stored correct-1.wav (its data starts after the 44-byte header).
  const std::string marker = "clips/correct-1.wav";
  // The manifest holds this name too, but it is deflated, so the first plain match is the header
  // in front of the clip's data.
  auto it = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(it, bytes.end());
  // Skips the name and the WAV header, then goes 200 bytes into the samples. Damage there leaves a
  // clip that still decodes, so the checksum has to catch it.
  const std::size_t at = static_cast<std::size_t>(it - bytes.begin()) + marker.size() + 44 + 200;
  // XOR with a nonzero value is certain to change the byte, which writing a fixed value would not
  // be.
  bytes[at] ^= 0x5a;
  std::string why;
  EXPECT_FALSE(media::ResourceBundle::LoadFromMemory(bytes, &why));
  EXPECT_NE(why.find("CRC"), std::string::npos) << why;
}

TEST_F(BundleReader, MutatedBundlesNeverCrash) {
  const auto good = MakeZip(GoodEntries());
  // The fixed seed gives the same mutations in each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    auto b = good;
    // From 1 to 8 bytes are overwritten. A new value may equal the old one, so a round can leave
    // the bundle unchanged.
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    std::string why;
    auto bundle = media::ResourceBundle::LoadFromMemory(b, &why);
    // Accepting a mutated bundle is allowed, since a change may do no harm; a refusal must come
    // with a reason.
    if (bundle) ++accepted;
    else EXPECT_FALSE(why.empty());
  }
  // Guards against a loader that lets everything through: at least one of the 300 rounds must be
  // refused.
  EXPECT_LT(accepted, 300);
}

}  // namespace
