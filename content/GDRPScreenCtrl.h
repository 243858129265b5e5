/*
 * Keeps the references to the two legal text views, the scene's fallback texts and the places the
 * files come from and go to. init fills the folders and links that ChangeGDPRLang and the download
 * routines build their paths from. The open and close methods all go through ShowView, which
 * switches the shared canvas along with the view.
 */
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

  engine::Ref<engine::GameObject> GDPRCanvas;
  engine::Ref<engine::GameObject> termsOfUseTextViewGO, privacyPolicyTextViewGO;
  engine::Ref<ui::Text> termsAndConditionsText;
  engine::Ref<ui::Text> privacyPolicyText;
  // Copied from the scene by the first init, and shown for an unlisted language or a missing or
  // empty file.
  std::string defaultTermsAndConditions, defaultPrivacyPolicy;
  // Both end with a slash, so a file name is appended directly.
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
  const std::string& TermsAndConditionsLocalFolder() const { return termsAndConditionsLocalFolder; }
  const std::string& PrivacyPolicyLocalFolder() const { return privacyPolicyLocalFolder; }

  void OpenTermsOfUseScreen() { ShowView(termsOfUseTextViewGO, true); }
  void CloseTermsOfUseScreen() { ShowView(termsOfUseTextViewGO, false); }
  void OpenPrivacyPolicyScreen() { ShowView(privacyPolicyTextViewGO, true); }
  void ClosePrivacyPolicyScreen() { ShowView(privacyPolicyTextViewGO, false); }

 private:
  void ShowView(engine::Ref<engine::GameObject>& view, bool on);
  // Stays true once set; a later init would otherwise save a loaded file text as the default.
  bool defaultsTaken_ = false;
  bool subscribed_ = false;
};

}  // namespace zorvik
