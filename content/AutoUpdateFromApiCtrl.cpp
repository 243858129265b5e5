/*
 * Decides at start-up whether the campaign content has to be downloaded, then lets the lobby
 * connect. CheckForUpdate compares the hash of the server's reply with the one in the preferences;
 * a new hash, or a last download not marked successful, leads through OpenUpdPopup to
 * _StartUpdate. UpdateDataParser carries out the run and reports back through onUpdateFinished to
 * SaveNewApiJsonHashsum. CloseAutoUpdCanvas is the common exit and the place where the lobby is
 * connected.
 */
#include "content/AutoUpdateFromApiCtrl.h"

#include <openssl/evp.h>

#include <cstdio>

#include "content/LobbySide.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "http/Request.h"

namespace zorvik {

using engine::Log;
using engine::Preferences;

void AutoUpdateFromApiCtrl::Awake() {
  // Subscribed in Awake, ahead of the delayed check, so the end of a run started by it is not
  // missed.
  UpdateDataParser::onUpdateFinished.Subscribe(
      this, [this](bool ok, const std::string& reply) { SaveNewApiJsonHashsum(ok, reply); });
}

void AutoUpdateFromApiCtrl::Start() { StartRoutine("StartRoutine", StartRoutineBody()); }

engine::Routine AutoUpdateFromApiCtrl::StartRoutineBody() {
  co_await engine::Seconds(2);
  co_await CheckForUpdate();
}

std::string AutoUpdateFromApiCtrl::CalculateMD5FromString(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    char byte[3];
    // Two digits and the terminator fill the buffer. The padding matters: byte 0x0a must give
    // "0a", or the hash would lose its fixed length.
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

engine::Routine AutoUpdateFromApiCtrl::CheckForUpdate() {
  OpenAutoUpdCanvas();
  auto* parser = UpdateDataParser::Instance.get();
  // Without both objects no check is possible, so the player goes straight on to the lobby.
  if (!UpdateAPIManager::Instance || !parser) {
    Log::Error("$$$# No need to update");
    CloseAutoUpdCanvas();
    co_return;
  }
  auto request = http::Request::Get(parser->ApiDownloadLink());
  co_await request->Send();

  if (request->result() != http::Result::Success) {
    const std::string error = request->error();
    Log::Error(error);
    // Any failed check (a 5xx, a 404, no network, a stall) lets the player go on with the stored or
    // built-in content; the popup offers a retry.
    if (error.find("Error") != std::string::npos) Log::Error("!!! Server Error in AutoUpdateFromApiCtrl !!!");
    CloseAutoUpdCanvas();
    if (auto* manager = UpdateAPIManager::Instance.get())
      StartRoutine(manager->ResetUIOnServerFailure(error, ServerErrorOnScreen::AutoUpdate));
    request->Dispose();
    co_return;
  }

  // Hashed before Dispose, while the request still holds its reply.
  const std::string hash = CalculateMD5FromString(request->text());
  request->Dispose();
  const std::string stored = Preferences::GetString("CurApiJsonHashSum");
  // No stored hash means no run has yet been recorded as successful, so the content is downloaded
  // whatever the reply says.
  if (stored.empty()) {
    Log::Error("$$$# Need to update. AutoUpdate controller");
    OpenUpdPopup();
  } else if (hash == stored) {
    Log::Error("$$$# No need to update, Let check for last Download Status! AutoUpdate controller");
    // A matching hash is not enough: a later run may have broken off after that hash was saved, so
    // the recorded status must also be "Successful".
    const std::string status = Preferences::GetString("DownloadStatus");
    if (status == "Successful") {
      Log::Error("$$$# Last Download was successful. No need to download again!");
      CloseAutoUpdCanvas();
    } else {
      // "Downloading" is an interrupted run; a missing or unknown state cannot vouch for the store either.
      Log::Error("$$$# Last Download was failed. Download again!");
      OpenUpdPopup();
    }
  } else {
    Log::Error("$$$# Need to update. AutoUpdate controller");
    OpenUpdPopup();
  }
}

void AutoUpdateFromApiCtrl::SaveNewApiJsonHashsum(bool updateSuccesful, const std::string& downloadedApiJson) {
  // The hash is replaced only after a successful run with a reply. After a failed run the old
  // value stays, so a changed list still differs at the next check.
  if (updateSuccesful && !downloadedApiJson.empty()) {
    Preferences::SetString("CurApiJsonHashSum", CalculateMD5FromString(downloadedApiJson));
    Preferences::Save();
  }
  CloseAutoUpdCanvas();
}

void AutoUpdateFromApiCtrl::OpenAutoUpdCanvas() {
  if (auto* go = autoUpdateCanvasGO.get()) go->SetActive(true);
  if (auto* go = connectingToServerMsgGO.get()) go->SetActive(true);
  if (auto* go = autoUpdatePopupGO.get()) go->SetActive(false);
}

void AutoUpdateFromApiCtrl::OpenUpdPopup() {
  if (auto* go = autoUpdatePopupGO.get()) go->SetActive(true);
  if (auto* go = connectingToServerMsgGO.get()) go->SetActive(false);
  // Showing the popup also starts the download; no tap is awaited.
  StartRoutine("_StartUpdate", _StartUpdate());
}

engine::Routine AutoUpdateFromApiCtrl::_StartUpdate() {
  co_await engine::Seconds(0.1);
  auto* parser = UpdateDataParser::Instance.get();
  // A run that cannot start sends no end-of-run event, so the screen closes here and the lobby connects.
  if (!parser || !parser->DownloadCampainsUpdData()) CloseAutoUpdCanvas();
}

void AutoUpdateFromApiCtrl::StartUpdate() { StartRoutine("_StartUpdate", _StartUpdate()); }

void AutoUpdateFromApiCtrl::CloseAutoUpdCanvas() {
  if (auto* go = autoUpdateCanvasGO.get()) go->SetActive(false);
  if (auto* go = autoUpdatePopupGO.get()) go->SetActive(false);
  if (auto* go = connectingToServerMsgGO.get()) go->SetActive(false);
  // Hiding the screen and connecting belong together: any new path that ends the update must come
  // through here, or the lobby stays unconnected.
  lobby_side::Connect(*this);
}

// The retry after a failed check: clears the old error, hides its popup and repeats the whole
// check without the two-second start delay.
void AutoUpdateFromApiCtrl::RecallAutoUpdate() {
  if (auto* manager = UpdateAPIManager::Instance.get()) {
    if (auto* t = manager->serverErrorMsgTxt.get()) t->text = "";
    manager->HideServerErrorPopup();
  }
  StartRoutine("CheckForUpdate", CheckForUpdate());
}

}  // namespace zorvik
