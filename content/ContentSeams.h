#pragma once
// Calls into the content manager (UpdateAPIManager), the content parser (UpdateDataParser) and the video
// player (CheckUpdateVideo) while those are not built. Each component binds its seams when it wakes, to
// itself; an empty seam means there is no such instance, and every caller treats that as "nothing to do".
// A seam goes once its component exists and the callers reach it through its Instance.
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/Seam.h"

namespace engine {
class GameObject;
}

namespace zorvik::seams {

namespace UpdateDataParser {
// The parser holds a campaign list.
inline engine::Seam<bool()> hasCampaignList;
// Question translations with a non-empty picture link over every campaign of the held list.
inline engine::Seam<int()> countQuestionImageLinks;
// The voicesBundleLink of the first held campaign named so; nullopt when there is none.
inline engine::Seam<std::optional<std::string>(const std::string& campaignName)> voicesBundleLinkOf;
// The number of campaigns in the held list.
inline engine::Seam<int()> campaignCount;
// Raised when a download run ends: success, the reply.
inline engine::Event<bool, std::string> onUpdateFinished;
}  // namespace UpdateDataParser

// A parser is there and holds a campaign list.
inline bool HasCampaignList() { return UpdateDataParser::hasCampaignList.Call().value_or(false); }

namespace UpdateAPIManager {
inline engine::Seam<void()> showExtraDownloadingScreen;
inline engine::Seam<void()> closeExtraDownloadingScreen;
// SaveQuestionsToJsonFile(list, false), SaveUITextToJsonFile(list), DownloadCharacterImages(list): routines
// the loaders run to their end.
inline engine::Seam<engine::Routine()> saveQuestionsToJsonFile;
inline engine::Seam<engine::Routine()> saveUITextToJsonFile;
inline engine::Seam<engine::Routine()> downloadCharacterImages;
// LoadCharacterImages(): true when the selected campaign is not in the stored list.
inline engine::Seam<bool()> loadCharacterImages;
inline engine::Seam<bool()> needToShowContentUpdMsg;
// ShowHideCampaignContentLoadedMessage(campaign name), run on the caller.
inline engine::Seam<engine::Routine(std::string)> showHideCampaignContentLoadedMessage;
// Raised when the player picks another language: the new code.
inline engine::Event<std::string> onLangChanged;
}  // namespace UpdateAPIManager

namespace CheckUpdateVideo {
// PlayQuizVideo(path) on the video player's object.
inline engine::Seam<void(engine::GameObject* playerObject, const std::string& path)> PlayQuizVideo;
}  // namespace CheckUpdateVideo

// Empties every content seam and event (tests, a teardown of the content side).
inline void ClearContentSeams() {
  UpdateDataParser::hasCampaignList.Clear();
  UpdateDataParser::countQuestionImageLinks.Clear();
  UpdateDataParser::voicesBundleLinkOf.Clear();
  UpdateDataParser::campaignCount.Clear();
  UpdateDataParser::onUpdateFinished.Clear();
  UpdateAPIManager::showExtraDownloadingScreen.Clear();
  UpdateAPIManager::closeExtraDownloadingScreen.Clear();
  UpdateAPIManager::saveQuestionsToJsonFile.Clear();
  UpdateAPIManager::saveUITextToJsonFile.Clear();
  UpdateAPIManager::downloadCharacterImages.Clear();
  UpdateAPIManager::loadCharacterImages.Clear();
  UpdateAPIManager::needToShowContentUpdMsg.Clear();
  UpdateAPIManager::showHideCampaignContentLoadedMessage.Clear();
  UpdateAPIManager::onLangChanged.Clear();
  CheckUpdateVideo::PlayQuizVideo.Clear();
}

}  // namespace zorvik::seams
