/*
 * Builds the paths of the content store and checks the selected campaign and language before they
 * become folder names. The selection is read from the preferences on each call, so a change shows
 * in the next path. Nothing here tests whether a file or folder exists.
 */
#include "content/ContentStore.h"

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "content/SafePath.h"

namespace zorvik {
namespace {

bool CheckPart(const std::string& what, const std::string& value) {
  // Nothing selected is an ordinary state and is refused without a log line; a value that is set
  // but unusable is logged.
  if (value.empty()) return false;
  if (IsSafePathPart(value)) return true;
  engine::Log::Error("Refusing " + what + " as a folder name: \"" + value + "\"");
  return false;
}

}  // namespace

std::string ContentStore::RootPath() { return engine::Paths::PersistentDataPath() + "/GlimmerkinZorvikUpdData"; }
std::string ContentStore::ApiJsonPath() { return RootPath() + "/api_json"; }
std::string ContentStore::QuestionsPath() { return RootPath() + "/Questions"; }
std::string ContentStore::QuestionImagesPath() { return RootPath() + "/QuestionsImgs"; }
std::string ContentStore::CharacterImagesPath() { return RootPath() + "/CharactersImgs"; }
std::string ContentStore::UITextPath() { return RootPath() + "/UIText"; }

std::string ContentStore::SelectedCampaign() { return engine::Preferences::GetString("SelectedCampaignPrefs"); }
std::string ContentStore::SelectedLanguage() { return engine::Preferences::GetString("SelectedLanguagePrefs"); }

std::optional<std::string> ContentStore::SelectionFile(const std::string& folder, const std::string& file) {
  const std::string campaign = SelectedCampaign();
  const std::string lang = SelectedLanguage();
  const bool okCampaign = CheckPart("campaign name", campaign);
  // Both parts are checked before the test below, so two bad values give two log lines instead of
  // the first hiding the second.
  const bool okLang = CheckPart("language code", lang);
  if (!okCampaign || !okLang) return std::nullopt;
  return folder + "/" + campaign + "/" + lang + "/" + file;
}

std::optional<std::string> ContentStore::CampaignFolder(const std::string& folder) {
  const std::string campaign = SelectedCampaign();
  if (!CheckPart("campaign name", campaign)) return std::nullopt;
  return folder + "/" + campaign;
}

}  // namespace zorvik
