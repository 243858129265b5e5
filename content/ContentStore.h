#pragma once
// Where the content store keeps its files under the persistent data folder, and the selection the loaders
// read. The content manager owns the store; the loaders only read it, through these paths.
#include <optional>
#include <string>

namespace zorvik {

struct ContentStore {
  // <data>/GlimmerkinZorvikUpdData
  static std::string RootPath();
  static std::string ApiJsonPath();           // <root>/api_json
  static std::string QuestionsPath();         // <root>/Questions
  static std::string QuestionImagesPath();    // <root>/QuestionsImgs
  static std::string CharacterImagesPath();   // <root>/CharactersImgs
  static std::string UITextPath();            // <root>/UIText

  static std::string SelectedCampaign();      // preference "SelectedCampaignPrefs"
  static std::string SelectedLanguage();      // preference "SelectedLanguagePrefs"

  // <folder>/<campaign>/<language>/<file> for the current selection; nullopt (and a log line naming the
  // value) when the campaign or language cannot be a folder name. An empty selection is nullopt silently.
  static std::optional<std::string> SelectionFile(const std::string& folder, const std::string& file);
  // <folder>/<campaign> likewise.
  static std::optional<std::string> CampaignFolder(const std::string& folder);
};

}  // namespace zorvik
