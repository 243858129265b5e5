/*
 * Writes player records to numbered files and later publishes them as ADD_NEW_USER. A bus message
 * or DummyDataSaving leads to SaveUserOffline; CheckForPendingUserFiles gathers the files and
 * starts the routine that reads, publishes and deletes them. Start must run first, because it sets
 * the folder path they share.
 */
#include "online/SaveStatsOffline.h"

#include <cctype>
#include <fstream>

#include "core/Bus.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"

namespace zorvik {

using engine::Log;

void SaveStatsOffline::Start() {
  SubscribeBus(this, BusHandlers().On<MSG_ID::SAVE_STATS_OFFLINE>(
                         [this](const std::shared_ptr<User>& user) { SaveUserOffline(*user); }));
  pendingDirectoryPath = engine::Paths::PersistentDataPath() + "/PendingUserData/";
  if (!engine::Files::DirectoryExists(pendingDirectoryPath)) {
    engine::Files::CreateDirectory(pendingDirectoryPath);
    Log::Info("Directory Created : " + pendingDirectoryPath);
  }
}

bool SaveStatsOffline::IsFileLocked(const std::string& path) {
  // Opening for both reading and writing does not create a file, so a missing one counts as locked
  // too. That is why SaveUserOffline creates an empty file before it asks.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  return !f.is_open();
}

void SaveStatsOffline::SaveUserOffline(const User& data) {
  offlineUserFileNum = engine::Preferences::GetInt("LastUserNum") + 1;
  // The number is stored before the file is written, so a failed write does not lead to its reuse.
  // With 4 stored, the record goes to PendingUserDataFile_5.txt.
  engine::Preferences::SetInt("LastUserNum", offlineUserFileNum);
  engine::Preferences::Save();
  userOfflineFileName = "PendingUserDataFile_" + std::to_string(offlineUserFileNum) + ".txt";
  userOfflineFilePath = pendingDirectoryPath + userOfflineFileName;
  if (!engine::Files::Exists(userOfflineFilePath)) {
    engine::Files::WriteAllText(userOfflineFilePath, "");
    Log::Info("Offline User File Created" + userOfflineFilePath);
  }
  // The record that was handed over is the one kept (not whatever the own player record holds now).
  const std::string text = json::Dump(json::ToValue(data), json::Layout::Indented);
  if (!IsFileLocked(userOfflineFilePath)) {
    Log::Info("Data Saved Locally");
    engine::Files::WriteAllText(userOfflineFilePath, text);
  }
}

void SaveStatsOffline::DummyDataSaving() {
  if (QuizMngr* quiz = QuizMngr::Instance.get()) {
    if (quiz->userInGameDetails) SaveUserOffline(*quiz->userInGameDetails);
  }
}

void SaveStatsOffline::CheckForPendingUserFiles() {
  const auto files = engine::Files::ListFiles(pendingDirectoryPath);
  if (files.empty()) return;
  for (const auto& f : files) {
    if (f.find("PendingUserDataFile_") == std::string::npos || f.size() < 5) continue;
    // Looks at the character just before ".txt": the "2" in PendingUserDataFile_12.txt. The length
    // check above keeps the index from going below zero.
    if (std::isdigit(static_cast<unsigned char>(f[f.size() - 5]))) pendingFilesName.push_back(f);
  }
  if (!pendingFilesName.empty()) StartRoutine("SendandDeletePendingFiles", SendandDeletePendingFiles());
}

engine::Routine SaveStatsOffline::SendandDeletePendingFiles() {
  // Works on a copy, since the member list may grow during the waits below.
  const auto paths = pendingFilesName;
  for (const auto& path : paths) {
    const auto text = engine::Files::ReadAllText(path);
    // An empty file holds nothing to publish and counts as done, so it is deleted.
    bool done = !text || text->empty();
    if (!done) {
      std::string error;
      if (auto user = json::TryRead<User>(*text, &error)) {
        PublishBus<MSG_ID::ADD_NEW_USER>(this, std::move(*user));
        done = true;
      } else {
        // Kept: a record that does not read back is not thrown away unseen.
        Log::Error("Pending player file " + path + " is not a player record: " + error);
      }
    }
    if (done) engine::Files::Delete(path);
    // Spaces the files one second apart, also after one that was kept.
    co_await engine::Seconds(1.0);
  }
  pendingFilesName.clear();
}

}  // namespace zorvik
