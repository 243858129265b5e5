/*
 * Drives what the player sees of a content update (progress bar, status line, restart screen,
 * error popup, extra downloading screen) and computes the store paths other code builds on. Start
 * sets the paths and notes the status colour; a download then calls the setters and closes with
 * DownloadingCompleted, or with ResetUIOnServerFailure when a failure is to be shown. Both clear
 * isDownloadingNow, which the parser reads to hold back the quiz load. Scene references are tested
 * before use, so a scene without one of these objects skips that step.
 */
#include "content/UpdateAPIManager.h"

#include <algorithm>
#include <exception>

#include "content/GDRPScreenCtrl.h"
#include "content/LobbySide.h"
#include "content/UpdateDataParser.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "game/loaders/UITextHolder.h"

namespace zorvik {

using engine::Log;
using engine::Preferences;

engine::Ref<UpdateAPIManager> UpdateAPIManager::Instance;
engine::Event<std::string> UpdateAPIManager::onLangChanged;
engine::Event<std::string> UpdateAPIManager::onCampaignChanged;

// A name without a dot gives npos, and substr then takes the whole name. A name that starts with a
// dot gives an empty stem.
std::string MediaStem(const std::string& name) { return name.substr(0, name.find('.')); }

// The first manager to wake keeps the role; a later one removes its own component and leaves
// Instance alone.
void UpdateAPIManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
}

void UpdateAPIManager::Start() {
  SetAllFilesPath();
  // Taken before a message recolours the line, since SetStatusTextInitColor returns to this value.
  statusTextInitColor = downloadStatusTxt ? downloadStatusTxt->color : ui::Color{0, 0, 0, 1};
}

// ---------------------------------------------------------------------------------------------------------
// store

void UpdateAPIManager::SetAllFilesPath() {
  campaingsFileFolderPath = engine::Paths::PersistentDataPath() + "/" + rootFolderName;
  if (!engine::Files::CreateDirectory(campaingsFileFolderPath))
    Log::Error("Cannot create the content folder " + campaingsFileFolderPath);
  const std::string& root = campaingsFileFolderPath;
  textTipsPath = root + "/" + textTipsFolderName;
  videoTipsPath = root + "/" + videoTipsFolderName;
  allApiFilePath = root + "/" + allApiJsonFileName;
  quizJsonFilePath = root + "/" + questionFolderName;
  campaignNamesFilePath = root + "/" + campaignsFileName;
  questionImagesPath = root + "/" + questionImgsFolderName;
  questionVideosPath = root + "/" + questionVideosFolderName;
  characterImagesPath = root + "/" + characterImgsFolderName;
  uiTextJsonFilePath = root + "/" + uiInterfaceTextFolderName;
  campaignsCommonMediaFolderPath = root + "/" + commonCampaignMediaFolderName;
  // Must follow the path assignments: GetCampaignIDByName finds the names file through
  // campaignNamesFilePath of the live manager. With no selection or no parser, campaignID keeps
  // its value.
  const std::string selected = Preferences::GetString("SelectedCampaignPrefs");
  if (!selected.empty())
    if (auto* parser = UpdateDataParser::Instance.get()) campaignID = parser->GetCampaignIDByName(selected);
  if (auto* terms = GDRPScreenCtrl::Instance.get()) terms->init();
}

void UpdateAPIManager::SetActiveApiAlertText(bool activeStatus) {
  if (auto* sign = apiAlertSignGO.get()) sign->SetActive(activeStatus);
}

void UpdateAPIManager::ShowCampaignDownloadErrorMsg(const std::string& errorData) {
  if (auto* t = campaignErrorMsgTxt.get()) t->text = errorData;
}

void UpdateAPIManager::LoadUIInterfaceText() {
  if (auto* holder = UITextHolder::Instance.get()) StartRoutine("LoadUITextFromJson", holder->LoadUITextFromJson());
}

// ---------------------------------------------------------------------------------------------------------
// screens

void UpdateAPIManager::UpdateDownloadProgress(float val) {
  if (auto* bar = downProgressImgObj.get()) bar->fillAmount = std::clamp(val, 0.0f, 1.0f);
}

// The bar itself holds the progress, so this gives the clamped value: after
// UpdateDownloadProgress(1.3f) it returns 1.
float UpdateAPIManager::DownloadProgress() const {
  const auto* bar = downProgressImgObj.get();
  return bar ? bar->fillAmount : 0.0f;
}

void UpdateAPIManager::ProgressStep(float value) {
  progressBarValue = value;
  UpdateDownloadProgress(value);
}

void UpdateAPIManager::SetStatusTextInitColor() {
  if (auto* t = downloadStatusTxt.get()) t->color = statusTextInitColor;
}

void UpdateAPIManager::SetStatusTextColor(ui::Color color) {
  auto* t = downloadStatusTxt.get();
  if (!t) return;
  // The alpha of the argument is ignored, so the line keeps its current opacity.
  t->color = ui::Color{color.r, color.g, color.b, t->color.a};
}

void UpdateAPIManager::SetStatusText(const std::string& text) {
  if (auto* t = downloadStatusTxt.get()) t->text = text;
}

// Arguments are taken by value because the routine outlives the call that starts it.
engine::Routine UpdateAPIManager::ShowProgressMsg(std::string msgText, ui::Color msgColor, float delayToDisable) {
  if (auto* t = downloadStatusTxt.get()) {
    t->color = msgColor;
    t->text = msgText;
    t->gameObject()->SetActive(true);
  }
  co_await engine::Seconds(delayToDisable);
  // Looked up again, as the text may have gone with its scene during the wait.
  if (auto* t = downloadStatusTxt.get()) t->gameObject()->SetActive(false);
}

void UpdateAPIManager::DownloadingCompleted(bool /*downloadStatus*/) {
  isDownloadingNow = false;
  UpdateDownloadProgress(1);
  UpdateDownloadProgress(0);
  SetStatusText("");
  const auto* holder = UITextHolder::Instance.get();
  // The slot is checked first and an empty text is not used, so a missing translation leaves the
  // status line blank.
  if (holder && holder->IndexOf("downldFinishedTxt") >= 0) {
    const std::string finished = holder->GetUITextByIndentifier("downldFinishedTxt");
    if (!finished.empty()) SetStatusText(finished);
  }
  if (auto* t = downloadStatusTxt.get()) t->gameObject()->SetActive(true);
  ShowRestartScreenToApplyUpdate(true);
  UpdateDownloadProgress(0);
  // Replaces the "Downloading" mark the run saved before its wipe; as long as that mark stands,
  // IsCampaingInfoMissing takes a held list as incomplete.
  Preferences::SetString("DownloadStatus", "Successful");
  Preferences::Save();
}

void UpdateAPIManager::ShowRestartScreenToApplyUpdate(bool isDownloadFinishedPopUp) {
  lobby_side::HideRegFillDataPopup();
  const char* slot = isDownloadFinishedPopUp ? "downloadCompletePopupTxt" : "setDefaultDataPopupTxt";
  const auto* holder = UITextHolder::Instance.get();
  if (holder && holder->IndexOf(slot) >= 0) {
    const std::string message = holder->GetUITextByIndentifier(slot);
    // Without a stored message the popup keeps the text it already has.
    if (auto* go = downldCompleteRestartTxtGO.get(); go && !message.empty())
      if (auto* t = go->GetComponent<ui::Text>()) t->text = message;
  }
  if (auto* screen = restartScreen.get()) screen->SetActive(true);
}

void UpdateAPIManager::RestartApplication() {
  lobby_side::HideRegFillDataPopup();
  lobby_side::RestartScene();
}

void UpdateAPIManager::ShowServerErrorPopup() {
  if (auto* popup = serverErrorMsgPopup.get()) popup->SetActive(true);
}

void UpdateAPIManager::HideServerErrorPopup() {
  if (auto* popup = serverErrorMsgPopup.get()) popup->SetActive(false);
}

engine::Routine UpdateAPIManager::ResetUIOnServerFailure(std::string errorTxt, ServerErrorOnScreen errorOnScreen) {
  if (auto* t = downloadStatusTxt.get()) {
    t->color = ui::Color{1, 0, 0, 1};
    t->text = "Server Error.";
    t->gameObject()->SetActive(true);
  }
  std::string failed, again;
  const auto* holder = UITextHolder::Instance.get();
  if (!holder) {
    Log::Error("Something wrong with the UIText of -updateFailedTxt OR -downloadAgainTxt -> no interface texts");
  } else {
    failed = holder->GetUITextByIndentifier("updateFailedTxt");
    again = holder->GetUITextByIndentifier("downloadAgainTxt");
  }
  const bool manual = errorOnScreen == ServerErrorOnScreen::ManualUpdate;
  // With "Failed", "timeout" and "Again" a manual update shows three lines, "Failed", "(timeout)"
  // and "Again"; a start-up check shows the first two and offers the retry and restart buttons
  // instead.
  if (auto* t = serverErrorMsgTxt.get())
    t->text = manual ? failed + "\n(" + errorTxt + ")\n" + again : failed + "\n(" + errorTxt + ")";
  // Close stays offered after a failed start-up check too: without the service the game still plays on
  // its stored or built-in content, and a popup that cannot be closed would bar the way to it.
  if (auto* b = closeServerErrorPopupBtn.get()) b->SetActive(true);
  if (auto* b = retryFromServerErrorPopupBtn.get()) b->SetActive(!manual);
  if (auto* b = restartFromServerErrorPopupBtn.get()) b->SetActive(!manual);
  ShowServerErrorPopup();
  // Cleared before the wait, so the three seconds of the status message do not count as
  // downloading. The popup stays open after them.
  isDownloadingNow = false;
  UpdateDownloadProgress(0);
  co_await engine::Seconds(3);
  SetStatusText("");
}

void UpdateAPIManager::ShowExtraDownloadingScreen() {
  Log::Info("Showing Extra Download Screen");
  // Cancels a hide still waiting from CloseExtraDownloadingScreen; otherwise a screen shown again
  // within 1.5 seconds would be closed by it. The routine name must match the one given to
  // StartRoutine there.
  StopRoutine("HideExtraDownloadUpdateView");
  if (auto* screen = extraDownloadScreenGO.get()) screen->SetActive(true);
}

void UpdateAPIManager::CloseExtraDownloadingScreen() {
  StartRoutine("HideExtraDownloadUpdateView", HideExtraDownloadUpdateView());
  Log::Info("Closing Extra Download Screen");
}

engine::Routine UpdateAPIManager::HideExtraDownloadUpdateView() {
  co_await engine::Seconds(1.5);
  if (auto* screen = extraDownloadScreenGO.get()) screen->SetActive(false);
}

}  // namespace zorvik
