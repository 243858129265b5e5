// The stored pictures of the selected campaign and language on the screens, and the quiz categories built
// from the stored character pictures.
#include <algorithm>
#include <exception>
#include <string>

#include "content/ContentStore.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuizMngr.h"
#include "media/ImageCodec.h"

namespace zorvik {

using engine::Log;

// The selection is read from ContentStore at each call, so one sprite name leads to another file
// as soon as the campaign or language changes. The ending of the scene name is dropped: "logo.jpg"
// gives the stem "logo" and so ".../logo.png".
std::string UpdateAPIManager::ScreenPicturePath(const std::string& spriteName) const {
  return campaignsCommonMediaFolderPath + "/" + ContentStore::SelectedCampaign() + "/" +
         ContentStore::SelectedLanguage() + "/" + MediaStem(spriteName) + ".png";
}

// A missing file gives null without a log entry, while a file that exists but does not decode is
// logged, so the log separates absent content from damaged content.
std::shared_ptr<media::Texture2D> UpdateAPIManager::LoadPNG(const std::string& path) {
  if (!engine::Files::Exists(path)) return nullptr;
  std::string error;
  auto texture = media::LoadImageFile(path, &error);
  // A broken file must not replace the scene's picture with garbage.
  if (!texture || texture->empty()) {
    Log::Error("Stored picture does not decode: " + path + (error.empty() ? "" : " (" + error + ")"));
    return nullptr;
  }
  return texture;
}

std::shared_ptr<media::Sprite> UpdateAPIManager::GetStoredTextureToUI_IMG(const std::string& path, int widthDivider,
                                                                          bool isSplashBGImage) {
  if (!engine::Files::Exists(path)) return nullptr;
  try {
    auto texture = LoadPNG(path);
    if (!texture) return nullptr;
    // The rectangle starts at x 0, so a divider cuts off the part with the higher x: a 2048 wide
    // picture with divider 2 gives a sprite of 1024. A divider of 0 or less counts as 1, which
    // keeps the division defined.
    const int width = isSplashBGImage ? texture->width() : texture->width() / std::max(1, widthDivider);
    return media::Sprite::Create(texture, {0, 0, static_cast<float>(width), static_cast<float>(texture->height())});
  } catch (const std::exception& e) {
    Log::Error(std::string("GetStoredTextureToUI_IMG error: ") + e.what());
    return nullptr;
  }
}

void UpdateAPIManager::SetStoredTexToUI_IMG(const std::string& path, ui::Image* image, int widthDivider,
                                            bool isSplashBGImage) {
  if (!image || !engine::Files::Exists(path)) return;
  try {
    // A null sprite leaves the image with the picture it had, so a damaged file does not blank the
    // screen.
    if (auto sprite = GetStoredTextureToUI_IMG(path, widthDivider, isSplashBGImage)) image->sprite = sprite;
  } catch (const std::exception& e) {
    Log::Error(std::string("SetStoredTexToUI_IMG error: ") + e.what());
  }
}

void UpdateAPIManager::SetStoredTexToUI_IMG(std::shared_ptr<media::Texture2D> texture, ui::Image* image) {
  if (!image || !texture) return;
  try {
    image->sprite = media::Sprite::FromTexture(std::move(texture));
  } catch (const std::exception& e) {
    Log::Error(std::string("SetStoredTexToUI_IMG error: ") + e.what());
  }
}

void UpdateAPIManager::UpdateLogoImages() {
  const std::string path = ScreenPicturePath(logoSpriteName);
  if (!engine::Files::Exists(path)) return;
  if (auto sprite = GetStoredTextureToUI_IMG(path, 1, false))
    for (auto& ref : APILogoImgList)
      if (auto* image = ref.get()) {
        image->sprite = sprite;
        image->SetNativeSize();
      }
  Log::Info("*** Logo image updated ***");
}

void UpdateAPIManager::UpdateBackgroundImages() {
  const std::string path = ScreenPicturePath(bgSpriteName);
  if (!engine::Files::Exists(path)) return;
  if (auto sprite = GetStoredTextureToUI_IMG(path, 2, false))
    for (auto& ref : APIBackgroundImgList)
      if (auto* image = ref.get()) image->sprite = sprite;
  Log::Info("*** Background images upated ***");
}

void UpdateAPIManager::UpdateTutorialGameImage() {
  auto* image = tutorGameImageBackground.get();
  const std::string path = ScreenPicturePath(tutorialSpriteName);
  if (image && engine::Files::Exists(path)) {
    // SetStoredTexToUI_IMG reports no result, so a changed sprite is the sign that loading worked.
    // Without the comparison a failed load would still resize the scene's own picture.
    const auto before = image->sprite;
    SetStoredTexToUI_IMG(path, image, 1, false);
    if (image->sprite != before) image->SetNativeSize();
  }
  Log::Info("*** Tutorial image upated ***");
}

void UpdateAPIManager::UpdateSplashImages() {
  // The splash flag wins over the divider 2 passed here, so the full width is shown.
  SetStoredTexToUI_IMG(ScreenPicturePath(splashSpriteName), splashScreenBackground.get(), 2, true);
  Log::Info("*** Splash image upated ***");
}

// Works in two passes: first one entry per used character, then a sort by code. The early return
// of true comes before the list is cleared, so the categories already in the loader survive when
// the campaign is not held.
bool UpdateAPIManager::LoadCharacterImages() {
  auto* parser = UpdateDataParser::Instance.get();
  const CampaignData* campaign = parser ? parser->FindCampaign(ContentStore::SelectedCampaign()) : nullptr;
  auto* loader = QuizLoader::Instance.get();
  if (!campaign || !loader) return true;
  const std::string language = ContentStore::SelectedLanguage();
  auto& list = loader->categoryTexturesList;
  list.clear();
  for (const auto& ch : campaign->characters) {
    const bool used = std::any_of(campaign->questions.begin(), campaign->questions.end(), [&](const QuestionsUpdateData& q) {
      return q.category && q.category->name == ch.name;
    });
    if (!used) continue;
    // A character without its picture stays playable: it keeps its name and code, with no picture.
    CategoryTextureDetail entry;
    entry.categoryCode = ch.code;
    for (const auto& t : ch.translations)
      if (t.language && *t.language == language) {
        entry.categoryName = t.name;
        break;
      }
    const auto code = ParseCharacterCode(ch.code);
    // Codes count from 1 and the stored files from 0: code "3" leads to "2.png". A code that is
    // not a number gives an empty path, which skips the load and ends in the log entry below.
    const std::string path = code ? characterImagesPath + "/" + ContentStore::SelectedCampaign() + "/" +
                                        std::to_string(*code - 1) + ".png"
                                  : std::string();
    if (auto texture = path.empty() ? nullptr : LoadPNG(path)) {
      entry.categorySprite = media::Sprite::FromTexture(texture);
    } else {
      Log::Error("Character File Not Found!!! " + ch.name.value_or("") + "\t-> " + path);
    }
    list.push_back(std::move(entry));
  }
  // The comparator below dereferences the parsed codes, so one code that is not a number rules out
  // the sort and the list stays in campaign order.
  const bool allCodes = std::all_of(list.begin(), list.end(), [](const CategoryTextureDetail& e) {
    return ParseCharacterCode(e.categoryCode).has_value();
  });
  if (allCodes) {
    // Comparing numbers puts "9" before "10", which a text order would not; the stable sort keeps
    // campaign order among equal codes.
    std::stable_sort(list.begin(), list.end(), [](const CategoryTextureDetail& a, const CategoryTextureDetail& b) {
      return *ParseCharacterCode(a.categoryCode) < *ParseCharacterCode(b.categoryCode);
    });
  } else {
    Log::Error("Some issue with the Character Category Code while reordering -> a code is not a number");
  }
  Log::Info("All Character Images Loaded!!!");
  // Called after the sort, because from here on the order of the list is final.
  if (auto* quiz = QuizMngr::Instance.get()) quiz->SetProgressCatgryImages();
  loader->ReadLoadedCharactersData();
  return false;
}

}  // namespace zorvik
