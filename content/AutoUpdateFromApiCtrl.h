#pragma once
// The start-up check: once per scene load, two seconds after start, it fetches the campaign list, hashes the
// reply and either starts a download run or lets the lobby connect at once.
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace zorvik {

class AutoUpdateFromApiCtrl : public engine::Component {
 public:
  engine::Ref<engine::GameObject> autoUpdateCanvasGO;
  engine::Ref<engine::GameObject> connectingToServerMsgGO;
  engine::Ref<engine::GameObject> autoUpdatePopupGO;

  void Awake() override;
  void Start() override;

  engine::Routine CheckForUpdate();
  // 32 lower-case hex digits of the MD5 of the text's bytes.
  static std::string CalculateMD5FromString(const std::string& text);
  void SaveNewApiJsonHashsum(bool updateSuccesful, const std::string& downloadedApiJson);
  void OpenAutoUpdCanvas();
  void OpenUpdPopup();
  engine::Routine _StartUpdate();
  void StartUpdate();
  void CloseAutoUpdCanvas();
  void RecallAutoUpdate();

 private:
  engine::Routine StartRoutineBody();
};

}  // namespace zorvik
