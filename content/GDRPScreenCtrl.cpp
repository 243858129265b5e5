/*
 * Shows the terms of use and the privacy policy in the selected language, from text files kept in
 * the local store. init builds the folders and links, so it has to run before a language change or
 * a download. A language change then reads the two files of that language and falls back to the
 * texts the scene came with. The download run refreshes the files one after another but does not
 * touch the texts on screen.
 */
#include "content/GDRPScreenCtrl.h"

#include <exception>
#include <typeinfo>

#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "engine/Files.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "content/ContentStore.h"
#include "http/Request.h"

namespace zorvik {

using engine::Log;

engine::Ref<GDRPScreenCtrl> GDRPScreenCtrl::Instance;

const std::vector<std::string>& GDRPScreenCtrl::Languages() {
  static const std::vector<std::string> langs = {"ar", "bg", "en", "ro", "ru"};
  return langs;
}

void GDRPScreenCtrl::Awake() {
  // A second component removes itself and leaves the first one registered.
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
}

void GDRPScreenCtrl::init() {
  const auto* manager = UpdateAPIManager::Instance.get();
  const std::string root =
      manager && !manager->campaingsFileFolderPath.empty() ? manager->campaingsFileFolderPath : ContentStore::RootPath();
  termsAndConditionsLocalFolder = root + "/TermsAndConditions/";
  privacyPolicyLocalFolder = root + "/PrivacyPolicy/";
  downloadTermsAndConditionsLink = UpdateDataParser::ContentHost() + "/termsandConditions/";
  downloadPrivacyPolicyLink = UpdateDataParser::ContentHost() + "/privacypolicy/";
  // The scene's own texts are the fallback; later set-ups must not take a shown file text for them.
  if (!defaultsTaken_) {
    if (auto* t = termsAndConditionsText.get()) defaultTermsAndConditions = t->text;
    if (auto* t = privacyPolicyText.get()) defaultPrivacyPolicy = t->text;
    defaultsTaken_ = true;
  }
  // init may run again; a second subscription would load the texts twice for each language change.
  if (!subscribed_) {
    UpdateAPIManager::onLangChanged.Subscribe(this, [this](const std::string& lang) { ChangeGDPRLang(lang); });
    subscribed_ = true;
  }
  // This comes after the scene's texts are saved, because it overwrites them on screen.
  if (engine::Preferences::HasKey("SelectedLanguagePrefs")) {
    const std::string lang = engine::Preferences::GetString("SelectedLanguagePrefs");
    ChangeGDPRLang(lang);
    Log::Error("GDPR : " + lang);
  }
}

// Both views share one canvas, so closing either view hides the canvas too.
void GDRPScreenCtrl::ShowView(engine::Ref<engine::GameObject>& view, bool on) {
  if (auto* v = view.get()) v->SetActive(on);
  if (auto* c = GDPRCanvas.get()) c->SetActive(on);
}

void GDRPScreenCtrl::ChangeGDPRLang(const std::string& lang) {
  // The language becomes part of a file name only if it is in the list: "ro" reads ro.txt, while
  // "fr" gets the scene's text without a file access. A missing or empty file ends in the same
  // fallback.
  bool listed = false;
  for (const auto& l : Languages()) listed = listed || l == lang;
  auto apply = [&](ui::Text* text, const std::string& folder, const std::string& fallback) {
    if (!text) return;
    text->text = listed ? ReadTextFromFile(folder + lang + ".txt") : fallback;
    if (text->text.empty()) text->text = fallback;
  };
  apply(termsAndConditionsText.get(), termsAndConditionsLocalFolder, defaultTermsAndConditions);
  apply(privacyPolicyText.get(), privacyPolicyLocalFolder, defaultPrivacyPolicy);
}

// A missing file, a failed read and an empty file all give "", which the caller takes as the sign
// to fall back.
std::string GDRPScreenCtrl::ReadTextFromFile(const std::string& path) {
  Log::Error("ReadTextFromFile path: " + path);
  if (path.empty() || !engine::Files::Exists(path)) {
    Log::Error("ReadTextFromFile readed file is not exist");
    return "";
  }
  try {
    return engine::Files::ReadAllText(path).value_or("");
  } catch (const std::exception& e) {
    Log::Error("ReadTextFromFile exception in " + name() + typeid(*this).name() + "\n" + e.what());
    return "";
  }
}

// Fetches two files for each of the five languages. A failed transfer is only logged, so the rest
// still follow.
engine::Routine GDRPScreenCtrl::DownloadGdrpDataFromServer() {
  engine::Files::CreateDirectory(termsAndConditionsLocalFolder);
  engine::Files::CreateDirectory(privacyPolicyLocalFolder);
  for (const std::string& lang : Languages()) {
    co_await DownloadTextFile(downloadTermsAndConditionsLink + lang + ".txt", termsAndConditionsLocalFolder + lang + ".txt");
    co_await DownloadTextFile(downloadPrivacyPolicyLink + lang + ".txt", privacyPolicyLocalFolder + lang + ".txt");
  }
}

engine::Routine GDRPScreenCtrl::DownloadTextFile(std::string url, std::string path) {
  auto request = http::Request::Get(url);
  co_await request->Send();
  if (request->result() != http::Result::Success) {
    Log::Error("Downloading GDPR Text error: " + request->error() + "\tPath : " + path + "\tLink : " + url);
  } else if (!engine::Files::WriteAllBytes(path, request->bytes())) {
    Log::Error("Cannot write " + path);
  }
  co_await engine::EndOfFrame();
  request->Abort();
  co_await engine::EndOfFrame();
  request->Dispose();
  co_await engine::EndOfFrame();
}

}  // namespace zorvik
