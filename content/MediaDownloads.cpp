// Pictures (always stored re-encoded as PNG) and videos (stored as received) of the campaign list, one
// transfer at a time.
#include <filesystem>

#include "content/UpdateAPIManager.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "content/SafePath.h"
#include "http/Request.h"
#include "media/ImageCodec.h"

namespace zorvik {

namespace fs = std::filesystem;
using engine::Log;

namespace {

bool NotEmpty(const OptText& t) { return t && !t->empty(); }

// An old copy marked read-only is replaced all the same.
void ClearReadOnly(const std::string& path) {
  std::error_code ec;
  // The error-code forms are used so that a failure here does not throw; a write that then fails
  // is logged by the caller.
  if (fs::exists(path, ec)) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

// The frame ends the game leaves between two transfers.
engine::Routine Release(std::shared_ptr<http::Request> request) {
  // The request is held by value as a shared pointer, so it lives through these frames whatever
  // the caller does with its own copy.
  co_await engine::EndOfFrame();
  request->Abort();
  co_await engine::EndOfFrame();
  request->Dispose();
  co_await engine::EndOfFrame();
}

}  // namespace

// Looks for the ending anywhere in the link, so "a.png?v=2" passes, and it minds upper and lower
// case. An empty ending is left out because it would be found in every link.
bool UpdateAPIManager::HasPictureEnding(const std::string& link) const {
  for (const std::string* ending : {&dotPNG, &dotJPG, &dotJPEG, &dotTGA})
    if (!ending->empty() && link.find(*ending) != std::string::npos) return true;
  return false;
}

// An empty link ends the routine at once and without a log line. A link without a known picture
// ending is still transferred, but nothing is stored. A failed transfer leaves an earlier file as
// it was.
engine::Routine UpdateAPIManager::DownloadImage(std::string downloadlink, std::string fileName,
                                                std::string saveLocalFolderPath) {
  if (downloadlink.empty()) co_return;
  auto request = http::Request::GetTexture(downloadlink);
  co_await request->Send();
  if (request->result() != http::Result::Success) {
    Log::Error("DownloadImage error: " + request->error() + "\tfilename : " + fileName + "\tPath : " +
               saveLocalFolderPath + "\tLink : " + downloadlink);
  } else if (HasPictureEnding(downloadlink)) {
    if (auto texture = request->texture()) {
      if (!engine::Files::DirectoryExists(saveLocalFolderPath)) {
        Log::Error("Folder Not Found : " + saveLocalFolderPath);
        engine::Files::CreateDirectory(saveLocalFolderPath);
      }
      // The ending is .png even for a JPG or TGA link, to match what SavePng writes.
      const std::string path = saveLocalFolderPath + "/" + fileName + ".png";
      ClearReadOnly(path);
      std::string error;
      if (!media::SavePng(*texture, path, &error)) Log::Error("Cannot store " + path + ": " + error);
    }
  }
  co_await Release(request);
}

// saveLocalFolderPath must end with a slash, unlike in DownloadImage: "tips/" and "intro" give
// "tips/intro.mp4". Only a successful transfer creates the folder and replaces the file.
engine::Routine UpdateAPIManager::DownloadVideo(std::string downloadlink, std::string fileName,
                                                std::string saveLocalFolderPath) {
  if (downloadlink.empty()) {
    Log::Error("Downloading Video path is empty or invalid!" + downloadlink);
    co_return;
  }
  auto request = http::Request::Get(downloadlink);
  co_await request->Send();
  if (request->result() != http::Result::Success) {
    Log::Error("DownloadVideo error: " + request->error());
  } else {
    engine::Files::CreateDirectory(saveLocalFolderPath);
    const std::string path = saveLocalFolderPath + fileName + ".mp4";
    ClearReadOnly(path);
    if (!engine::Files::WriteAllBytes(path, request->bytes())) Log::Error("Can't write a new file");
  }
  // The bytes have been written by now; Release disposes of the request, so it must come last.
  co_await Release(request);
}

// Counts the pictures of all campaigns first so that progress has a fixed total, then fetches them
// one at a time into a folder per campaign. Characters without a picture link are neither counted
// nor fetched.
engine::Routine UpdateAPIManager::DownloadCharacterImages(ContentList campaignData) {
  totalCharacter = 0;
  characterDownloadedCounter = 0;
  if (campaignData) {
    for (const auto& c : campaignData->campaigns)
      for (const auto& ch : c.characters)
        if (NotEmpty(ch.image)) ++totalCharacter;
    for (const auto& c : campaignData->campaigns) {
      const std::string folder = characterImagesPath + "/" + c.name.value_or("");
      for (const auto& ch : c.characters) {
        if (!NotEmpty(ch.image)) continue;
        engine::Files::CreateDirectory(folder);
        if (!NotEmpty(ch.code)) break;  // an empty code ends this campaign's pictures
        const auto code = ParseCharacterCode(ch.code);
        if (!code) {
          Log::Error("Character picture skipped: code \"" + *ch.code + "\" is not a number");
          continue;
        }
        // Files are numbered from zero while codes start one higher: code "1" is stored as
        // "0.png".
        const std::string name = std::to_string(*code - 1);
        Log::Error("Downloading Character Images : " + name);
        co_await DownloadImage(*ch.image, name, folder);
        ++characterDownloadedCounter;
        // With 10 pictures in total, the fifth gives 0.1 + 0.2 * 0.5 = 0.2. The total cannot be
        // zero here, because this picture was counted in the first pass.
        ProgressStep(0.1f + 0.2f * (static_cast<float>(characterDownloadedCounter) / static_cast<float>(totalCharacter)));
      }
    }
  }
  co_await engine::NextFrame();
}

// Counts the links of every campaign and language, then fetches them into one folder per campaign
// and language. Without campaign data it ends at once, with both counters at zero.
engine::Routine UpdateAPIManager::DownloadUIImagesVideos(ContentList campaignData) {
  totalNumOfUIImgVideos = 0;
  imgVideoDownloadCounter = 0;
  if (!campaignData) co_return;
  for (const auto& c : campaignData->campaigns)
    for (const auto& t : c.translations)
      for (const OptText* link : {&t.logo, &t.backgroundImage, &t.backgroundVideo, &t.splashScreenImage,
                                  &t.tutorBonusGameImage, &t.serverTutorialVideo, &t.clientTutorialVideo})
        if (NotEmpty(*link)) ++totalNumOfUIImgVideos;

  for (const auto& c : campaignData->campaigns) {
    const std::string campaign = c.name.value_or("");
    Log::Error("Downloading Common Images for : " + campaign);
    engine::Files::CreateDirectory(campaignsCommonMediaFolderPath + "/" + campaign);
    for (const auto& t : c.translations) {
      const std::string folder = campaignsCommonMediaFolderPath + "/" + campaign + "/" + t.language.value_or("");
      engine::Files::CreateDirectory(folder);
      // Each link is paired with its fixed file name. The names are the same for all languages, so
      // only the language folder keeps the pictures apart.
      const std::pair<const OptText*, const std::string*> pictures[] = {{&t.logo, &logoSpriteName},
                                                                        {&t.backgroundImage, &bgSpriteName},
                                                                        {&t.splashScreenImage, &splashSpriteName},
                                                                        {&t.tutorBonusGameImage, &tutorialSpriteName}};
      for (const auto& [link, name] : pictures) {
        if (!NotEmpty(*link)) continue;
        // DownloadImage adds ".png" itself, so the configured name goes through MediaStem first.
        co_await DownloadImage(**link, MediaStem(*name), folder);
        ++imgVideoDownloadCounter;
        // With a total of 4, the second finished file gives 0.8 + 0.18 * 0.5 = 0.89.
        ProgressStep(0.8f + 0.18f * (static_cast<float>(imgVideoDownloadCounter) / static_cast<float>(totalNumOfUIImgVideos)));
      }
      if (NotEmpty(t.backgroundVideo)) {
        co_await DownloadVideo(*t.backgroundVideo, MediaStem(bgVideoBonusGame), folder + "/");
        ++imgVideoDownloadCounter;
        ProgressStep(0.8f + 0.18f * (static_cast<float>(imgVideoDownloadCounter) / static_cast<float>(totalNumOfUIImgVideos)));
      }
    }
  }
}

// Stores a tip's video under the same file name in each language folder. A name that cannot be a
// file name drops the whole tip, while a language that cannot be a folder name drops only that
// translation.
engine::Routine UpdateAPIManager::DownloadVideoTips(ContentList campaignData) {
  if (campaignData) {
    for (const auto& c : campaignData->campaigns)
      for (const auto& tip : c.videoTips) {
        if (!NotEmpty(tip.name)) continue;
        if (!IsSafePathPart(*tip.name)) {
          Log::Error("Video tip skipped: \"" + *tip.name + "\" cannot be a file name");
          continue;
        }
        for (const auto& t : tip.translations) {
          const std::string lang = t.language.value_or("");
          if (!IsSafePathPart(lang)) continue;
          Log::Error("Downloading Video Tip : " + *tip.name);
          // A translation without a link is passed on as "", which DownloadVideo logs and skips.
          co_await DownloadVideo(t.video.value_or(""), *tip.name,
                                 videoTipsPath + "/" + c.name.value_or("") + "/" + lang + "/");
        }
      }
  }
  co_await engine::NextFrame();
}

}  // namespace zorvik
