/*
 * Fetches voice clips per language, keeps them on disk, loads them into a VoicesHolder object and
 * plays a random clip when the answer state changes. Two saved preferences steer the work:
 * NeedToDownloadVoices marks a download as due, and CurVoicesBundleLang names the language folder
 * to load from. Start subscribes to the answer, content and language events, then runs a due
 * download and loads whatever is on disk. Loading and playing meet at VoicesHolder::Instance, so a
 * failed download or load leaves the voices already in the scene playing. Awake has to run first,
 * because the storage paths are built from the folder it sets.
 */
#include "game/quiz/VoicesCtrl.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "content/SafePath.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "game/quiz/QuizRandom.h"
#include "http/Request.h"
#include "http/Url.h"

namespace zorvik {

namespace fs = std::filesystem;
using engine::Log;
using engine::Preferences;

engine::Ref<VoicesHolder> VoicesHolder::Instance;
engine::Ref<VoicesCtrl> VoicesCtrl::Instance;
// Carries the length in seconds of the clip just started, or 0 when there was no clip to play;
// onPlayVoiceFinished follows after that time.
engine::Event<float> VoicesCtrl::onPlayVoiceStarted;
engine::Event<> VoicesCtrl::onPlayVoiceFinished;

const std::vector<std::string>& VoicesHolder::ListNames() {
  static const std::vector<std::string> names = {
      "correctAnswerVoices", "wrongAnswerVoices", "scorredPerfectVoices", "scorredOkayVoices",
      "scorredBadlyVoices",  "correctAnswerAfterSeveralWrongVoices",      "startGameVoices"};
  return names;
}

// Unknown names give null. LoadBundle writes through the result without a check, so a name added
// to ListNames needs its branch here too.
AudioClipList* VoicesHolder::List(const std::string& name) {
  if (name == "correctAnswerVoices") return &correctAnswerVoices;
  if (name == "wrongAnswerVoices") return &wrongAnswerVoices;
  if (name == "scorredPerfectVoices") return &scorredPerfectVoices;
  if (name == "scorredOkayVoices") return &scorredOkayVoices;
  if (name == "scorredBadlyVoices") return &scorredBadlyVoices;
  if (name == "correctAnswerAfterSeveralWrongVoices") return &correctAnswerAfterSeveralWrongVoices;
  if (name == "startGameVoices") return &startGameVoices;
  return nullptr;
}

namespace {

// The voice-over link of the held campaign of that name; nullopt when there is none.
std::optional<std::string> VoicesBundleLinkOf(const std::string& campaignName) {
  const auto* parser = UpdateDataParser::Instance.get();
  const auto* campaign = parser ? parser->FindCampaign(campaignName) : nullptr;
  if (!campaign) return std::nullopt;
  return campaign->voicesBundleLink;
}

// The error_code form reports a missing or unreadable path as false instead of throwing; a folder
// of that name is false as well.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

// The reference replaces whatever follows the last slash of the link's path: with "en", a path
// /a/b becomes /a/en/voices, while /a/b/ becomes /a/b/en/voices.
std::string VoicesCtrl::ResolveBundleAddress(const std::string& link, const std::string& lang) {
  return http::ResolveReference(link, lang + "/voices");
}

void VoicesCtrl::Awake() {
  Instance = this;
  // The trailing slash matters, since the other methods append the language directly.
  voicesBundlesStorageFolderPath = engine::Paths::PersistentDataPath() + "/VoicesStorage/";
  media::RegisterBundleComponent("VoicesHolder", VoicesHolder::ListNames());
}

void VoicesCtrl::Start() { StartRoutine(StartRoutineBody()); }

void VoicesCtrl::OnDestroy() {
  voicesAssetBundle.reset();
  // A LoadBundle still waiting finds its number outdated when it resumes and stops before it
  // creates a new holder.
  ++loadGeneration_;
  if (auto* holder = VoicesHolder::Instance.get()) engine::Destroy(holder->gameObject());
}

engine::Routine VoicesCtrl::StartRoutineBody() {
  // Subscribing comes before the first wait, so that language changes and content runs ending
  // during the download are heard.
  PlayerAnswersOngoingStatistics::onAnswerStateChanged.Subscribe(
      this, [this](AnswersStatOngoingStates s, int n) { OnAnswerStateChanged(s, n); });
  UpdateDataParser::onUpdateFinished.Subscribe(
      this, [this](bool ok, const std::string& reply) { VoicesDownloadDemandAfterCampaignUpdate(ok, reply); });
  UpdateAPIManager::onLangChanged.Subscribe(this, [this](const std::string& lang) { UpdateVoicesOnLangChanged(lang); });
  Log::Error("VOICE voicesBundlesStorageFolderPath: " + voicesBundlesStorageFolderPath);
  Log::Error("VOICE default voices folder: " + voicesBundlesStorageFolderPath + "en");
  co_await DownloadVoicesBundle();
  // Covers the start with no download due. After a successful download the file is loaded a second
  // time, and the new holder replaces the first.
  LoadAssedBundleFromLocalStorage();
}

std::optional<std::string> VoicesCtrl::CurrentBundlePath() const {
  const std::string lang = Preferences::GetString("CurVoicesBundleLang");
  // The saved language becomes a folder name, so it is checked before it enters a path. An empty
  // value just means that none is saved and is not logged.
  if (!IsSafePathPart(lang)) {
    if (!lang.empty()) Log::Error("VOICE refusing the saved voice-over language as a folder name: \"" + lang + "\"");
    return std::nullopt;
  }
  return voicesBundlesStorageFolderPath + lang + "/" + voicesBundleFileName;
}

std::string VoicesCtrl::DefaultBundlePath() const {
  return voicesBundlesStorageFolderPath + "en/" + voicesBundleFileName;
}

void VoicesCtrl::StoreBundle(const std::string& lang, const std::string& body, const std::string& path) {
  fs::create_directories(voicesBundlesStorageFolderPath + lang);
  // The unfinished file carries another name, so FileExists on the real path cannot pick up half a
  // bundle.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + part);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Flushing before the test brings out write errors, such as a full disk, that the stream's
    // buffer would still hide. The block then closes the file before the rename.
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + part);
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) {
    // The removal reuses ec, but the failure is already decided, so the exception follows either
    // way.
    fs::remove(part, ec);
    throw std::runtime_error("cannot store " + path);
  }
}

engine::Routine VoicesCtrl::DownloadVoicesBundle() {
  co_await engine::Seconds(5);
  // Read after the wait, so a flag set during those five seconds still counts.
  if (Preferences::HasKey("NeedToDownloadVoices")) {
    const std::string lang = Preferences::GetString("SelectedLanguagePrefs");
    // No such campaign and a campaign without a link both end as an empty link. The request is
    // then skipped and the flag stays set for a later call.
    const std::string link = VoicesBundleLinkOf(Preferences::GetString("SelectedCampaignPrefs")).value_or("");
    std::string address;
    if (!link.empty()) {
      if (IsSafePathPart(lang))
        address = ResolveBundleAddress(link, lang);
      else
        Log::Error("VOICE refusing the language code as a path part: \"" + lang + "\"");
    }
    Log::Error("VOICE voicesBundleURL: " + address);
    if (!address.empty()) {
      bool fallbackDue = false;
      auto request = http::Request::Get(address)->Send();
      co_await request;
      if (request->result() == http::Result::Success) {
        Log::Error("VOICE DownloadVoicesBundle curLang: " + lang);
        try {
          // Has to be set before the load below, which builds its path from this preference. If
          // storing throws, NeedToDownloadVoices stays set and the download remains due.
          Preferences::SetString("CurVoicesBundleLang", lang);
          const std::string path = voicesBundlesStorageFolderPath + lang + "/" + voicesBundleFileName;
          StoreBundle(lang, request->text(), path);
          Preferences::DeleteKey("NeedToDownloadVoices");
          Preferences::Save();
          LoadAssedBundleFromLocalStorage();
        } catch (const std::exception& e) {
          Log::Error(std::string("Can't download the Voices asset bundle. Exception: ") + e.what());
        }
      } else {
        Log::Error("VOICE Voices asset bundle download error: " + request->error());
        // The English fallback is for a failed request with no English bundle on disk. An error
        // while storing a received body does not lead to it.
        fallbackDue = !FileExists(DefaultBundlePath());
      }
      request->Dispose();

      if (fallbackDue && !FileExists(DefaultBundlePath())) {
        auto fallback = http::Request::Get(ResolveBundleAddress(link, "en"))->Send();
        co_await fallback;
        if (fallback->result() == http::Result::Success) {
          try {
            // Saving "en" rather than the wanted language means that a later change to that
            // language is not taken for the current one and is acted on.
            Preferences::SetString("CurVoicesBundleLang", "en");
            StoreBundle("en", fallback->text(), DefaultBundlePath());
            Preferences::DeleteKey("NeedToDownloadVoices");
            Preferences::Save();
            LoadAssedBundleFromLocalStorage();
          } catch (const std::exception& e) {
            Log::Error(std::string("Can't download the Default Voices asset bundle. Exception: ") + e.what());
          }
        } else {
          Log::Error("VOICE Default voices asset bundle download error: " + fallback->error());
        }
        fallback->Dispose();
      }
    }
  }
  co_await engine::Seconds(1);
}

// Prefers the saved language and falls back to English. With neither file present, the holder in
// the scene stays as it is.
void VoicesCtrl::LoadAssedBundleFromLocalStorage() {
  std::string path;
  if (auto current = CurrentBundlePath(); current && FileExists(*current))
    path = *current;
  else if (FileExists(DefaultBundlePath()))
    path = DefaultBundlePath();
  if (path.empty()) {
    Log::Error("VOICE START. VOICES Bundle file does not exist");
    return;
  }
  StartRoutine(LoadBundle(path));
}

engine::Routine VoicesCtrl::LoadBundle(std::string path) {
  // Checked before the generation goes up, so a missing file does not cancel a load already under
  // way.
  if (!FileExists(path)) co_return;
  // A newer load supersedes this one at every wait, so two loads never leave two holders or none.
  const int generation = ++loadGeneration_;
  Log::Error("VOICE START TO LOAD VOICES BUNDLE");
  std::string error;
  auto bundle = media::ResourceBundle::LoadFromFile(path, &error);
  if (!bundle) co_return;  // refused with its reason by the reader
  voicesAssetBundle = bundle;
  auto request = bundle->LoadTemplateAsync("VoicesHolder");
  co_await request;
  // voicesAssetBundle is left alone here, because it may already hold the newer load's bundle.
  if (generation != loadGeneration_) co_return;
  if (!request->asset) {
    Log::Error("VOICE bundle " + path + " has no \"VoicesHolder\" template; voice-over stays silent");
    voicesAssetBundle.reset();
    co_return;
  }
  // The old voices go once the new template is in hand, so a bundle without one does not silence
  // the game. While there is no holder, PlayFrom returns without raising either event.
  if (auto* old = VoicesHolder::Instance.get()) engine::Destroy(old->gameObject());
  co_await engine::Seconds(0.1);
  if (generation != loadGeneration_) co_return;
  auto* go = engine::GameObject::Create("VoicesHolder");
  auto* holder = go->AddComponent<VoicesHolder>();
  for (const std::string& name : VoicesHolder::ListNames()) *holder->List(name) = request->asset->List(name);
  request.reset();
  voicesAssetBundle.reset();  // the holder keeps its clips
  Log::Error("VOICE VoicesHolder has been created on the scene");
}

void VoicesCtrl::VoicesDownloadDemandAfterCampaignUpdate(bool updateSuccesful, const std::string&) {
  const auto* parser = UpdateDataParser::Instance.get();
  const auto* list = parser ? parser->campaignsUpdateDataObj() : nullptr;
  if (updateSuccesful && list && !list->campaigns.empty()) {
    const auto link = VoicesBundleLinkOf(Preferences::GetString("SelectedCampaignPrefs"));
    // Sets the flag without starting a download; the next DownloadVoicesBundle acts on it, which
    // at startup may be the one still in its opening wait.
    if (link && !link->empty()) Preferences::SetInt("NeedToDownloadVoices", 1);
  }
  // A failed run keeps the stored bundle: deleting it would lose good data with no replacement due.
  if (!updateSuccesful) {
    Log::Error("VOICE content run failed; the stored voice-over bundle stays");
    return;
  }
  // After a successful run the current language's file is removed whether or not a new one is due.
  // Clips already in the scene are not touched.
  if (auto current = CurrentBundlePath(); current && FileExists(*current)) {
    std::error_code ec;
    fs::remove(*current, ec);
  }
  Preferences::Save();
}

void VoicesCtrl::UpdateVoicesOnLangChanged(const std::string& newLang) {
  Log::Error("VOICE UpdateVoicesOnLangChanged newLang: " + newLang +
             " curVoicesBundleLang: " + Preferences::GetString("CurVoicesBundleLang"));
  if (!IsSafePathPart(newLang)) {
    Log::Error("VOICE refusing the language code as a path part: \"" + newLang + "\"");
    return;
  }
  if (Preferences::HasKey("CurVoicesBundleLang") && Preferences::GetString("CurVoicesBundleLang") == newLang) return;
  Preferences::SetString("CurVoicesBundleLang", newLang);
  const std::string path = voicesBundlesStorageFolderPath + newLang + "/" + voicesBundleFileName;
  if (FileExists(path)) {
    Log::Error("VOICE UpdateVoicesOnLangChanged.  LoadAssedBundleFromLocalStorage: " + path);
    StartRoutine(LoadBundle(path));
  } else {
    Log::Error("VOICE UpdateVoicesOnLangChanged Bundle file does not exist. Try to download it");
    // Must come before the routine starts, since DownloadVoicesBundle does nothing without the
    // flag. That routine takes its language from SelectedLanguagePrefs, not from newLang, so the
    // preference has to hold the new language by then.
    Preferences::SetInt("NeedToDownloadVoices", 1);
    StartRoutine(DownloadVoicesBundle());
  }
  Preferences::Save();
}

void VoicesCtrl::OnAnswerStateChanged(AnswersStatOngoingStates newState, int numAnswersInRow) {
  const std::string line = std::string("VOICE. Playvoice(): ") + ToString(newState);
  Log::Error(line);
  VoicesHolder* h = VoicesHolder::Instance.get();
  // Picks the list for a state, or its fallback when that list is empty: SCORRED_OK with no
  // scorredOkayVoices draws from correctAnswerVoices. Null means that there is no holder.
  auto pick = [h](AudioClipList VoicesHolder::*list, AudioClipList VoicesHolder::*fallback) -> const AudioClipList* {
    if (!h) return nullptr;
    const AudioClipList& l = h->*list;
    if (l.empty() && fallback) return &(h->*fallback);
    return &l;
  };
  using H = VoicesHolder;
  switch (newState) {
    case AnswersStatOngoingStates::CORRECT: PlayFrom(pick(&H::correctAnswerVoices, nullptr)); break;
    case AnswersStatOngoingStates::WRONG: PlayFrom(pick(&H::wrongAnswerVoices, nullptr)); break;
    case AnswersStatOngoingStates::SCORRED_OK: PlayFrom(pick(&H::scorredOkayVoices, &H::correctAnswerVoices)); break;
    case AnswersStatOngoingStates::SCORRED_PERFECT:
      // A streak of exactly 3 gets a perfect voice. Longer ones are drawn: with both ends
      // included, as the index draw in PlayFrom needs, 50 to 100 is 51 values of 100 for the okay
      // list and 49 for the perfect one. Below 3 nothing plays and no event is raised.
      if (numAnswersInRow == 3) {
        Log::Error(line + " ===== PERFECT");
        PlayFrom(pick(&H::scorredPerfectVoices, &H::correctAnswerVoices));
      } else if (numAnswersInRow > 3) {
        if (QuizRandom::Range(1, 100) >= 50) {
          Log::Error(line + " ===== SCORRED_OK");
          PlayFrom(pick(&H::scorredOkayVoices, &H::correctAnswerVoices));
        } else {
          PlayFrom(pick(&H::scorredPerfectVoices, &H::correctAnswerVoices));
        }
      }
      break;
    case AnswersStatOngoingStates::SCORRED_BADLY: PlayFrom(pick(&H::scorredBadlyVoices, &H::wrongAnswerVoices)); break;
    case AnswersStatOngoingStates::CORRECT_AFTER_SEVERAL_WRONG:
      PlayFrom(pick(&H::correctAnswerAfterSeveralWrongVoices, &H::correctAnswerVoices));
      break;
  }
}

void VoicesCtrl::PlayStartGameVoice() {
  if (auto* h = VoicesHolder::Instance.get()) PlayFrom(&h->startGameVoices);
}

void VoicesCtrl::PlayFrom(const AudioClipList* list) {
  if (!VoicesHolder::Instance) return;
  float length = 0;
  if (list && !list->empty()) {
    // Both ends can be drawn, hence the -1: a list of 4 gives an index from 0 to 3.
    const int index = QuizRandom::Range(0, static_cast<int>(list->size()) - 1);
    const auto& clip = (*list)[static_cast<std::size_t>(index)];
    if (clip) {
      if (auto* source = audioSource.get()) {
        source->clip = clip;
        source->PlayOneShot(clip);
      }
      // The length counts even without an audio source, so listeners keep the same timing.
      length = clip->length();
    }
  }
  // Raised with 0 when there was no clip, so listeners still get a start and a finish for the
  // request.
  if (onPlayVoiceStarted.HasSubscribers()) onPlayVoiceStarted.Raise(length);
  StartRoutine(RaiseFinishedAfter(length));
}

// Each voice has its own wait. A 2 second clip and a 3 second clip started one second later give
// finished events at 2 and 4 seconds.
engine::Routine VoicesCtrl::RaiseFinishedAfter(float seconds) {
  co_await engine::Seconds(seconds);
  if (onPlayVoiceFinished.HasSubscribers()) onPlayVoiceFinished.Raise();
}

}  // namespace zorvik
