#pragma once
// The loaders' view of the content manager (UpdateAPIManager) and the content parser (UpdateDataParser).
// Those components fill these in when they wake and clear them when they go; an empty entry means there is
// no such instance, and every caller treats that as "nothing to do".
#include <functional>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Routine.h"

namespace engine {
class GameObject;
}

namespace zorvik {

struct ContentManagerLink {
  // --- the parser ---
  // The parser holds a campaign list.
  std::function<bool()> hasCampaignList;
  // Question translations with a non-empty picture link over every campaign of the held list.
  std::function<int()> countQuestionImageLinks;
  // The voicesBundleLink of the first held campaign named so; nullopt when there is none.
  std::function<std::optional<std::string>(const std::string& campaignName)> voicesBundleLinkOf;
  // The number of campaigns in the held list.
  std::function<int()> campaignCount;

  // --- the manager ---
  std::function<void()> showExtraDownloadingScreen;
  std::function<void()> closeExtraDownloadingScreen;
  // SaveQuestionsToJsonFile(list, false), SaveUITextToJsonFile(list), DownloadCharacterImages(list): routines
  // the loaders run to their end.
  std::function<engine::Routine()> saveQuestionsToJsonFile;
  std::function<engine::Routine()> saveUITextToJsonFile;
  std::function<engine::Routine()> downloadCharacterImages;
  // LoadCharacterImages(): true when the selected campaign is not in the stored list.
  std::function<bool()> loadCharacterImages;
  std::function<bool()> needToShowContentUpdMsg;
  // ShowHideCampaignContentLoadedMessage(campaign name), run on the caller.
  std::function<engine::Routine(std::string)> showHideCampaignContentLoadedMessage;
  // CheckUpdateVideo::PlayQuizVideo(path) on the video player's object.
  std::function<void(engine::GameObject* playerObject, const std::string& path)> playQuizVideo;

  // UpdateDataParser::onUpdateFinished (success, the reply) and UpdateAPIManager::onLangChanged (new language).
  engine::Event<bool, std::string> onUpdateFinished;
  engine::Event<std::string> onLangChanged;

  static ContentManagerLink& Get() {
    static ContentManagerLink link;
    return link;
  }
  // Forgets every entry (tests, scene teardown of the content side).
  void Clear() {
    hasCampaignList = {};
    countQuestionImageLinks = {};
    voicesBundleLinkOf = {};
    campaignCount = {};
    showExtraDownloadingScreen = {};
    closeExtraDownloadingScreen = {};
    saveQuestionsToJsonFile = {};
    saveUITextToJsonFile = {};
    downloadCharacterImages = {};
    loadCharacterImages = {};
    needToShowContentUpdMsg = {};
    showHideCampaignContentLoadedMessage = {};
    playQuizVideo = {};
    onUpdateFinished.Clear();
    onLangChanged.Clear();
  }
};

}  // namespace zorvik
