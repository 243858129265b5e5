#pragma once
// Terms of use and privacy texts: the store folders, the texts of the selected language, and the fetch of
// all ten files during a download run.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

namespace zorvik {

class GDRPScreenCtrl : public engine::Component {
 public:
  static engine::Ref<GDRPScreenCtrl> Instance;
  static const std::vector<std::string>& Languages();  // ar, bg, en, ro, ru

  engine::Ref<ui::Text> termsAndConditionsText;
  engine::Ref<ui::Text> privacyPolicyText;
  std::string defaultTermsAndConditions, defaultPrivacyPolicy;
  std::string termsAndConditionsLocalFolder, privacyPolicyLocalFolder;
  std::string downloadTermsAndConditionsLink, downloadPrivacyPolicyLink;
  bool isGDRPSelected = false;

  void Awake() override;
  void init();
  void ChangeGDPRLang(const std::string& lang);
  std::string ReadTextFromFile(const std::string& path);
  engine::Routine DownloadGdrpDataFromServer();
  engine::Routine DownloadTextFile(std::string url, std::string path);
  void SelectGDRPCheckMark() { isGDRPSelected = !isGDRPSelected; }

 private:
  bool defaultsTaken_ = false;
  bool subscribed_ = false;
};

}  // namespace zorvik
