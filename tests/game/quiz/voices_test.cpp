// Voice-over bundles: the address rule, the download with its "en" fallback against a loopback server, the
// stored file, the load into the scene, and the clip chosen per streak state.
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "content/UpdateAPIManager.h"
#include "engine/Preferences.h"
#include "game/quiz/QuizTestEnv.h"
#include "game/quiz/VoicesCtrl.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace zorvik;
using engine::Preferences;
namespace fs = std::filesystem;

// Follows voice-over bundles through VoicesCtrl, from a campaign's link to the clip that plays.
// The link and a language give an address, BundleServer answers it, the bytes are stored under the
// data folder, and loading them puts a VoicesHolder in the scene. Preferences carry the state
// between these steps: the selected language, the mark that a download is due, and the language of
// the current bundle. Build sets up the campaign and the controller, so preferences and stored
// files that the start depends on are written before frames run. The timed parts follow the manual
// clock, while server replies take real time.
TEST(VoicesAddress, RelativeReferenceResolvedAgainstTheLink) {
  // The link's last segment is replaced unless it ends in a slash: "/media/bundles" with "bg"
  // gives "/media/bg/voices", while "/media/bundles/" keeps the folder. Query and fragment are
  // dropped, and "/a/../b/" shrinks to "/b/".
  struct Case {
    const char* link;
    const char* lang;
    const char* address;
  } cases[] = {
      {"http://h:1/media/bundles/", "bg", "http://h:1/media/bundles/bg/voices"},
      {"http://h:1/media/bundles", "bg", "http://h:1/media/bg/voices"},
      {"http://h:1", "en", "http://h:1/en/voices"},
      {"http://h:1/a/b/?x=1#f", "en", "http://h:1/a/b/en/voices"},
      {"http://h:1/a/../b/", "en", "http://h:1/b/en/voices"},
      {"https://h/v/", "ar", "https://h/v/ar/voices"},
      {"/media/bundles/", "bg", ""},  // not absolute: no request
      {"h:1/x/", "bg", ""},
      {"", "bg", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VoicesCtrl::ResolveBundleAddress(c.link, c.lang), c.address) << c.link;
}

// Serves <root>/<lang>/voices from the test bundles; records the paths asked for.
class BundleServer {
 public:
  // The map goes from language code to bundle bytes; a language left out is answered with 404,
  // which is how tests bring about the fallback.
  explicit BundleServer(std::map<std::string, std::string> bundles) : bundles_(std::move(bundles)) {
    // The group matches a single path segment, so matches[1] is the language alone.
    svr_.Get(R"(/media/voices/([^/]+)/voices)", [this](const support::HttpRequestIn& req, support::HttpReply& res) {
      {
        // The path is recorded before the lookup, so requests that end in 404 are listed as well.
        // The lock covers just the list, which a test may read while a request is being handled.
        std::lock_guard<std::mutex> lock(mu_);
        paths_.push_back(req.path);
      }
      // The map needs no lock, because nothing changes it after the constructor.
      auto it = bundles_.find(req.matches[1]);
      if (it == bundles_.end()) {
        res.status = 404;
        res.body = "ERROR not found";
        return;
      }
      res.type = "application/zip";
      res.body = it->second;
    });
    // Started last, once the route is in place.
    svr_.Start();
  }
  // The trailing slash matters: without it the "voices" segment would be replaced by the language,
  // and the route would not match.
  std::string Link() const { return svr_.Url("/media/voices/"); }
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> lock(mu_);
    return paths_;
  }

 private:
  std::map<std::string, std::string> bundles_;
  support::TestHttpServer svr_;
  std::mutex mu_;
  std::vector<std::string> paths_;
};

std::string Bundle(const std::string& lang) {
  return quiz_test::QuizEnv::ReadResource("TestVoices/" + lang + "/voices");
}

// A readable bundle whose only template is not "VoicesHolder".
std::string BundleWithoutHolder() {
  // The templates array is empty, so the archive can be opened and its manifest read, yet a search
  // for the holder finds nothing.
  const std::string manifest = R"({"format":"zorvik-bundle","version":1,"templates":[]})";
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
  // Takes an extra reference, because zip_close releases the one the archive owns; without it the
  // buffer would be gone before it is read back.
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
  // The last argument 0 leaves the memory with manifest, which must therefore stay alive until
  // zip_close has read it.
  zip_source_t* src = zip_source_buffer(za, manifest.data(), manifest.size(), 0);
  zip_file_add(za, "bundle.json", src, ZIP_FL_ENC_UTF_8);
  // The archive is written into the buffer here, so the reading back has to come after this call.
  zip_close(za);
  zip_source_open(out);
  // Seeking to the end gives the size; the source must then return to the start, or the read would
  // yield nothing.
  zip_source_seek(out, 0, SEEK_END);
  const auto size = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(out);
  // Gives back the reference taken by zip_source_keep.
  zip_source_free(out);
  return bytes;
}

class Voices : public quiz_test::QuizEnv {
 protected:
  // The campaign is found by name, so "Camp" must match in the list and in the preference. An
  // empty link stands for a campaign without voices to fetch, which suits tests that use stored
  // files alone. No frame has run when this returns.
  VoicesCtrl* Build(const std::string& link) {
    zorvik::CampaignsUpdateData list;
    list.campaigns.emplace_back();
    list.campaigns.back().name = "Camp";
    list.campaigns.back().voicesBundleLink = link;
    quiz_test::ParserHolding(std::move(list));
    Preferences::SetString("SelectedCampaignPrefs", "Camp");
    auto* go = engine::GameObject::Create("VoicesCtrl");
    source = engine::GameObject::Create("source", go)->AddComponent<media::AudioSource>();
    ctrl = go->AddComponent<VoicesCtrl>();
    ctrl->audioSource = source;
    return ctrl;
  }
  std::string Stored(const std::string& lang) { return (dataDir / "VoicesStorage" / lang / "voices").string(); }
  // The first clip's name of the loaded holder ("en-..." or "bg-...").
  static std::string HolderLanguage() {
    auto* h = VoicesHolder::Instance.get();
    // An empty result also covers a holder that is not there yet, so the function can be polled
    // while a bundle loads.
    if (!h || h->correctAnswerVoices.empty() || !h->correctAnswerVoices[0]) return "";
    return h->correctAnswerVoices[0]->name.substr(0, 2);
  }
  // Frames of the manual clock, paced so that loopback replies (real time) arrive; bounded by the wall clock.
  static bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      // Each pass moves the game clock by 1/30 second but sleeps only 2 ms, so the five-second
      // wait takes 150 passes, at least 0.3 seconds of real time.
      engine::RunFrame(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, so a condition met right at the deadline still counts.
    return done();
  }
  VoicesCtrl* ctrl = nullptr;
  media::AudioSource* source = nullptr;
};

TEST_F(Voices, DueDownloadFetchesTheLanguageStoresItAndLoadsIt) {
  BundleServer server({{"bg", Bundle("bg")}, {"en", Bundle("en")}});
  Preferences::SetString("SelectedLanguagePrefs", "bg");
  Preferences::SetInt("NeedToDownloadVoices", 1);
  Build(server.Link());
  // Stops just short of the five seconds, to catch a request sent too early.
  engine::RunFor(4.9, 1.0 / 30);
  EXPECT_TRUE(server.Paths().empty()) << "the download waits five seconds";
  ASSERT_TRUE(RunUntil([] { return VoicesHolder::Instance.get() != nullptr; }, 5));
  // English is served too, so this exact list also shows that no fallback was asked for.
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/media/voices/bg/voices"});
  EXPECT_EQ(HolderLanguage(), "bg");
  EXPECT_EQ(Preferences::GetString("CurVoicesBundleLang"), "bg");
  EXPECT_FALSE(Preferences::HasKey("NeedToDownloadVoices"));
  EXPECT_EQ(ReadResource("TestVoices/bg/voices").size(), fs::file_size(Stored("bg")));
  EXPECT_FALSE(fs::exists(Stored("bg") + ".part"));
  EXPECT_TRUE(engine::Log::Contains("VOICE voicesBundleURL: " + server.Link() + "bg/voices"));
  // The start routine loads the stored bundle again a second later; one holder stays.
  engine::RunFor(2.5, 1.0 / 30);
  EXPECT_EQ(engine::FindObjectsOfType<VoicesHolder>().size(), 1u);
  // Two creations are logged, one after the download and one from the start routine, although a
  // single holder remains.
  EXPECT_EQ(engine::Log::Count("VOICE VoicesHolder has been created on the scene"), 2u);
}

TEST_F(Voices, MissingLanguageFallsBackToEnglish) {
  BundleServer server({{"en", Bundle("en")}});
  Preferences::SetString("SelectedLanguagePrefs", "bg");
  Preferences::SetInt("NeedToDownloadVoices", 1);
  Build(server.Link());
  ASSERT_TRUE(RunUntil([] { return VoicesHolder::Instance.get() != nullptr; }, 10));
  // The order counts: the selected language is tried first, and English only after its 404.
  EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/media/voices/bg/voices", "/media/voices/en/voices"}));
  EXPECT_TRUE(engine::Log::Contains("VOICE Voices asset bundle download error: HTTP/1.1 404 Not Found"));
  EXPECT_EQ(HolderLanguage(), "en");
  EXPECT_EQ(Preferences::GetString("CurVoicesBundleLang"), "en");
  EXPECT_TRUE(fs::exists(Stored("en")));
  EXPECT_FALSE(Preferences::HasKey("NeedToDownloadVoices"));
}

TEST_F(Voices, NothingServedLeavesTheDownloadDueAndTheStoredEnglishInUse) {
  BundleServer server({});
  // Stored before the controller exists, so that English is on disk when the request for "bg"
  // fails.
  WriteFile(Stored("en"), Bundle("en"));
  Preferences::SetString("SelectedLanguagePrefs", "bg");
  Preferences::SetInt("NeedToDownloadVoices", 1);
  Build(server.Link());
  ASSERT_TRUE(RunUntil([] { return VoicesHolder::Instance.get() != nullptr; }, 10));
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/media/voices/bg/voices"}) << "English is stored: no fallback";
  // The mark stays because "bg" never arrived; English in use does not settle the download.
  EXPECT_TRUE(Preferences::HasKey("NeedToDownloadVoices"));
  EXPECT_EQ(HolderLanguage(), "en");
}

TEST_F(Voices, UnsafeLanguageIsRefusedWithoutARequest) {
  BundleServer server({{"en", Bundle("en")}});
  Preferences::SetString("SelectedLanguagePrefs", "../en");
  Preferences::SetInt("NeedToDownloadVoices", 1);
  Build(server.Link());
  // Seven seconds run past the five-second wait, so the missing request is not just a download
  // that has yet to fall due.
  engine::RunFor(7, 1.0 / 30);
  EXPECT_TRUE(server.Paths().empty());
  EXPECT_TRUE(engine::Log::Contains("VOICE refusing the language code as a path part: \"../en\""));
  EXPECT_TRUE(engine::Log::Contains("VOICE START. VOICES Bundle file does not exist"));
  // The direct call must refuse a bad code as well, before it is saved as the current language.
  ctrl->UpdateVoicesOnLangChanged("..");
  EXPECT_NE(Preferences::GetString("CurVoicesBundleLang"), "..");
}

TEST_F(Voices, BundleWithoutTheTemplateLeavesNoHolderAndIsUnloaded) {
  WriteFile(Stored("en"), BundleWithoutHolder());
  Build("");
  // Long enough for the start routine, which loads the stored bundle about six seconds in.
  engine::RunFor(6.5, 1.0 / 30);
  EXPECT_EQ(VoicesHolder::Instance.get(), nullptr);
  EXPECT_TRUE(engine::Log::Contains("has no \"VoicesHolder\" template"));
  // The bundle must be let go even though the search for its template failed.
  EXPECT_EQ(ctrl->voicesAssetBundle, nullptr);
  // A broken file is refused by the reader the same way.
  WriteFile(Stored("en"), "not a zip at all");
  ctrl->LoadAssedBundleFromLocalStorage();
  engine::RunFrames(3);
  EXPECT_EQ(VoicesHolder::Instance.get(), nullptr);
}

TEST_F(Voices, ContentRunOutcomeAndLanguageChange) {
  WriteFile(Stored("bg"), Bundle("bg"));
  WriteFile(Stored("en"), Bundle("en"));
  Preferences::SetString("CurVoicesBundleLang", "bg");
  Build("http://127.0.0.1:9/media/voices/");
  // Lets the controller start before the events below are raised.
  engine::RunFrames(1);
  // A failed run keeps the stored bundle and marks nothing.
  ctrl->VoicesDownloadDemandAfterCampaignUpdate(false, "");
  EXPECT_TRUE(fs::exists(Stored("bg")));
  EXPECT_FALSE(Preferences::HasKey("NeedToDownloadVoices"));
  // A successful run with a link marks a download and drops the current bundle.
  zorvik::UpdateDataParser::onUpdateFinished.Raise(true, "[]");
  EXPECT_TRUE(Preferences::HasKey("NeedToDownloadVoices"));
  EXPECT_FALSE(fs::exists(Stored("bg")));
  // Only the current language's file is dropped; other stored languages stay.
  EXPECT_TRUE(fs::exists(Stored("en")));

  // Same language: nothing. A stored one: loaded at once. Another: fetched after five seconds.
  Preferences::DeleteKey("NeedToDownloadVoices");
  engine::Log::ClearCaptured();
  // The current language is still "bg", so this does nothing, even though its file has just been
  // deleted.
  ctrl->UpdateVoicesOnLangChanged("bg");
  EXPECT_FALSE(engine::Log::Contains("LoadAssedBundleFromLocalStorage: "));
  zorvik::UpdateAPIManager::onLangChanged.Raise("en");
  // The language is saved during the event itself, while the holder needs some frames to appear.
  EXPECT_EQ(Preferences::GetString("CurVoicesBundleLang"), "en");
  ASSERT_TRUE(RunUntil([] { return HolderLanguage() == "en"; }, 1));
  ctrl->UpdateVoicesOnLangChanged("ro");
  EXPECT_TRUE(Preferences::HasKey("NeedToDownloadVoices"));
  EXPECT_TRUE(engine::Log::Contains("VOICE UpdateVoicesOnLangChanged Bundle file does not exist. Try to download it"));
}

struct PlayCase {
  AnswersStatOngoingStates state;
  int run;
  int draw;                 // for the draws a case makes (-1 none)
  std::string emptyList;    // list emptied before playing ("" none)
  std::string expectedList; // the list a clip came from ("" nothing plays)
  std::string logged;
};

TEST_F(Voices, ClipPerStreakState) {
  WriteFile(Stored("en"), Bundle("en"));
  Build("");
  engine::RunFor(6.5, 1.0 / 30);
  ASSERT_NE(VoicesHolder::Instance.get(), nullptr);
  using S = AnswersStatOngoingStates;
  // A perfect run of 3 makes no draw. From 4 on the draw decides: 50 takes the okay list and 49
  // the perfect one. A perfect state with a run of 2 is logged but plays nothing. The last three
  // rows empty a list to see which states have a substitute.
  const std::vector<PlayCase> cases = {
      {S::CORRECT, 1, -1, "", "correctAnswerVoices", "VOICE. Playvoice(): CORRECT"},
      {S::WRONG, 2, -1, "", "wrongAnswerVoices", "VOICE. Playvoice(): WRONG"},
      {S::SCORRED_OK, 2, -1, "", "scorredOkayVoices", "VOICE. Playvoice(): SCORRED_OK"},
      {S::SCORRED_PERFECT, 3, -1, "", "scorredPerfectVoices", "VOICE. Playvoice(): SCORRED_PERFECT ===== PERFECT"},
      {S::SCORRED_PERFECT, 4, 50, "", "scorredOkayVoices", "VOICE. Playvoice(): SCORRED_PERFECT ===== SCORRED_OK"},
      {S::SCORRED_PERFECT, 5, 49, "", "scorredPerfectVoices", "VOICE. Playvoice(): SCORRED_PERFECT"},
      {S::SCORRED_PERFECT, 2, -1, "", "", "VOICE. Playvoice(): SCORRED_PERFECT"},
      {S::SCORRED_BADLY, 3, -1, "", "scorredBadlyVoices", "VOICE. Playvoice(): SCORRED_BADLY"},
      {S::CORRECT_AFTER_SEVERAL_WRONG, 1, -1, "", "correctAnswerAfterSeveralWrongVoices",
       "VOICE. Playvoice(): CORRECT_AFTER_SEVERAL_WRONG"},
      {S::SCORRED_PERFECT, 3, -1, "scorredPerfectVoices", "correctAnswerVoices", "===== PERFECT"},
      {S::SCORRED_BADLY, 4, -1, "scorredBadlyVoices", "wrongAnswerVoices", "SCORRED_BADLY"},
      {S::CORRECT, 1, -1, "correctAnswerVoices", "", "CORRECT"},  // no fallback for correct
  };
  float started = -1;
  VoicesCtrl::onPlayVoiceStarted.Subscribe(ctrl, [&](float len) { started = len; });
  int finished = 0;
  VoicesCtrl::onPlayVoiceFinished.Subscribe(ctrl, [&] { ++finished; });
  for (const auto& c : cases) {
    auto* holder = VoicesHolder::Instance.get();
    // This points at the holder's own list, so clearing it affects the controller. With nothing to
    // empty, "startGameVoices" merely fills the place and is put back unchanged.
    const auto saved = holder->List(c.emptyList.empty() ? "startGameVoices" : c.emptyList);
    const AudioClipList keep = *saved;
    if (!c.emptyList.empty()) saved->clear();
    int draw = c.draw;
    // Draws: first the perfect-or-okay draw when the case makes one, then the clip index (0).
    QuizRandom::SetRangeSource([&](int lo, int hi) {
      // An upper bound of 100 marks the perfect-or-okay draw. The value is used once; a second
      // such draw would fall through to the check that the lower bound is 0.
      if (hi == 100 && draw >= 0) {
        int v = draw;
        draw = -1;
        return v;
      }
      EXPECT_EQ(lo, 0);
      // Index 0 makes the choice predictable, which is why list[0] is expected below.
      return 0;
    });
    engine::Log::ClearCaptured();
    started = -1;
    // Cleared so that a null clip afterwards means this case played nothing, not that an earlier
    // clip was left over.
    source->clip.reset();
    ctrl->OnAnswerStateChanged(c.state, c.run);
    EXPECT_TRUE(engine::Log::Contains(c.logged)) << c.logged;
    if (c.expectedList.empty()) {
      EXPECT_EQ(source->clip, nullptr) << ToString(c.state) << " " << c.run;
    } else {
      const auto& list = *holder->List(c.expectedList);
      ASSERT_FALSE(list.empty());
      EXPECT_EQ(source->clip, list[0]) << ToString(c.state) << " " << c.run << " expected " << c.expectedList;
      EXPECT_FLOAT_EQ(started, list[0]->length());
    }
    *saved = keep;
  }
  // These must be over before the count is taken, or a late one would be mistaken for the event
  // tested next.
  engine::RunFor(2, 1.0 / 30);  // the cases' own finish events
  const int before = finished;
  ctrl->OnAnswerStateChanged(S::CORRECT, 1);
  // The first correct clip has to be shorter than 1.2 seconds for its finish event to fall within
  // this run.
  engine::RunFor(1.2, 1.0 / 30);
  EXPECT_EQ(finished, before + 1) << "finished is raised clip-length seconds later";
  // Without a holder nothing plays and nothing is raised.
  engine::Destroy(VoicesHolder::Instance->gameObject());
  // No clip has a negative length, so -1 still standing afterwards shows that the start event was
  // not raised.
  started = -1;
  ctrl->OnAnswerStateChanged(S::CORRECT, 1);
  EXPECT_EQ(started, -1);
}

}  // namespace
