#pragma once
// The content manager: one per main scene. It holds the store's paths, the content screens (progress bar,
// status line, restart screen, server-error popup, extra downloading screen), the file writers and the
// media downloads.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/UpdateRecords.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/Dropdown.h"
#include "media/Texture.h"
#include "ui/Graphic.h"
#include "ui/Math.h"
#include "ui/Text.h"

namespace zorvik {

// A campaign list shared with the routine walking it, so a run that replaces the parser's list meanwhile
// cannot pull it away.
using ContentList = std::shared_ptr<const CampaignsUpdateData>;

enum class ServerErrorOnScreen { AutoUpdate = 0, ManualUpdate = 1 };

class UpdateAPIManager : public engine::Component {
 public:
  static engine::Ref<UpdateAPIManager> Instance;

  enum class APIMenuState { None = 0, SubMenu = 1, ChangeContent = 2, Update = 3 };

  // The selection changed in the settings menu (a language code, a campaign name).
  static engine::Event<std::string> onLangChanged;
  static engine::Event<std::string> onCampaignChanged;

  // --- store names (defaults; the scene may set others) ---
  std::string rootFolderName = "GlimmerkinZorvikUpdData";
  std::string textTipsFolderName = "TextTips";
  std::string questionFolderName = "Questions";
  std::string videoTipsFolderName = "VideoTips";
  std::string uiInterfaceTextFolderName = "UIText";
  std::string questionImgsFolderName = "QuestionsImgs";
  std::string characterImgsFolderName = "CharactersImgs";
  std::string questionVideosFolderName = "QuestionsVideos";
  std::string commonCampaignMediaFolderName = "CampaignsCommonMedia";
  std::string textTipsFileName = "TextTips.json";
  std::string questionFileName = "Question.json";
  std::string allApiJsonFileName = "api_json";
  std::string uiInteraceTextFileName = "UIText.json";
  std::string campaignsFileName = "CampaingsNamesAndIds.json";

  // --- paths, computed by SetAllFilesPath ---
  std::string campaingsFileFolderPath;
  std::string textTipsPath, videoTipsPath, allApiFilePath, quizJsonFilePath, campaignNamesFilePath,
      questionImagesPath, questionVideosPath, characterImagesPath, uiTextJsonFilePath, campaignsCommonMediaFolderPath;

  // --- screen media names (stem up to the first "." names the stored file) ---
  std::string logoSpriteName = "logo.png";
  std::string bgSpriteName = "background.png";
  std::string splashSpriteName = "splash.png";
  std::string tutorialSpriteName = "tutorial.png";
  std::string bgVideoBonusGame = "backgroundVideo.mp4";
  std::string dotPNG = ".png", dotJPG = ".jpg", dotJPEG = ".jpeg", dotTGA = ".tga";

  // --- scene references ---
  engine::Ref<ui::Image> downProgressImgObj;
  engine::Ref<ui::Text> downloadStatusTxt;
  engine::Ref<engine::GameObject> restartScreen;
  engine::Ref<engine::GameObject> downldCompleteRestartTxtGO;
  engine::Ref<engine::GameObject> serverErrorMsgPopup;
  engine::Ref<ui::Text> serverErrorMsgTxt;
  engine::Ref<engine::GameObject> closeServerErrorPopupBtn, retryFromServerErrorPopupBtn,
      restartFromServerErrorPopupBtn;
  engine::Ref<engine::GameObject> apiAlertSignGO;
  engine::Ref<ui::Text> campaignErrorMsgTxt;
  engine::Ref<engine::GameObject> downloadConfirmationScreenGO;
  engine::Ref<engine::GameObject> extraDownloadScreenGO;

  // --- settings menu ---
  engine::Ref<ui::Dropdown> campaignDropDown, languageDropDown;
  engine::Ref<ui::Button> APIUpdateBtn, closeApiMenuBtn;
  engine::Ref<engine::GameObject> selectContentTextGO, updateMenuGO, memoryScreenGO;
  engine::Ref<ui::Text> campaignSelectionMsgTxt;
  std::vector<engine::Ref<engine::GameObject>> apiSettingSubMenuBtnsToMove;
  APIMenuState currentApiMenuState = APIMenuState::None;
  bool needToShowContentUpdMsg = false;

  // --- stored pictures on screens ---
  std::vector<engine::Ref<ui::Image>> APILogoImgList, APIBackgroundImgList;
  engine::Ref<ui::Image> splashScreenBackground, tutorGameImageBackground;

  // --- state ---
  int campaignID = 0;
  int CampaignID() const { return campaignID; }
  bool isDownloadingNow = false;
  ui::Color statusTextInitColor{0, 0, 0, 1};

  // Progress of the writers and downloads. Each call starts its own counters from zero, so a rebuild before
  // a run cannot push the bar past its band.
  std::map<std::string, std::vector<CategoryAPI>> categoriesByCampaigns;
  int totalNumOfQuestion = 0, questionDownloadCounter = 0;
  int totalCharacter = 0, characterDownloadedCounter = 0;
  int totalNumOfUIImgVideos = 0, imgVideoDownloadCounter = 0;
  float progressBarValue = 0;
  bool canDownloadQuestImages = false, canDownloadQuestVideos = false;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  // --- settings menu ---
  void APISubMenuAnimateBtnClick();
  void ClickOpenUpdateMenu();
  void ClickOpenContentChangeMenu();
  void CloseBtnClick(engine::GameObject* panelToHide);
  void FillDropDownValues();
  void CampaignSelectionChange();
  void LanguageSelectionChange();
  engine::Routine ShowHideCampaignContentLoadedMessage(std::string campaignName);
  void QuitApplication();
  // A language of `campaign` is offered when every question has a translation into it.
  static bool DoesCampaignTranslationHaveAnyQuestion(const CampaignData& campaign, const std::string& language);
  bool SubMenuShown() const { return flipflop_; }

  // --- store ---
  void SetAllFilesPath();
  void SetActiveApiAlertText(bool activeStatus);
  void ShowCampaignDownloadErrorMsg(const std::string& errorData);
  // Starts the interface-text load of the holder as a routine of this manager.
  void LoadUIInterfaceText();

  // --- writers ---
  // Each takes the list it walks; a null list writes nothing.
  engine::Routine SaveUITextToJsonFile(ContentList campaignData);
  engine::Routine SaveTextTips(ContentList campaignData);
  engine::Routine SaveQuestionsToJsonFile(ContentList campaignData, bool hardUpdate);
  static std::string DecryptExplanationForQuestionAnswers(const std::string& textToDecrypt, bool extractExplanation);
  // True when the text holds both markers, "(!*" first.
  static bool HasExplanation(const std::string& text);
  int GetQuestTypeIndex(const std::string& campaignName, const OptText& catgryName, const CampaignData& currCampaign);

  // --- media ---
  engine::Routine DownloadImage(std::string downloadlink, std::string fileName, std::string saveLocalFolderPath);
  engine::Routine DownloadVideo(std::string downloadlink, std::string fileName, std::string saveLocalFolderPath);
  engine::Routine DownloadCharacterImages(ContentList campaignData);
  engine::Routine DownloadUIImagesVideos(ContentList campaignData);
  engine::Routine DownloadVideoTips(ContentList campaignData);
  bool HasPictureEnding(const std::string& link) const;

  // --- stored pictures ---
  void UpdateLogoImages();
  void UpdateSplashImages();
  void UpdateBackgroundImages();
  void UpdateTutorialGameImage();
  // A sprite of the stored picture: its full height and its width divided by `widthDivider` (the whole
  // picture for a splash); null when the file is missing or does not decode.
  std::shared_ptr<media::Sprite> GetStoredTextureToUI_IMG(const std::string& path, int widthDivider,
                                                          bool isSplashBGImage);
  void SetStoredTexToUI_IMG(const std::string& path, ui::Image* image, int widthDivider, bool isSplashBGImage);
  void SetStoredTexToUI_IMG(std::shared_ptr<media::Texture2D> texture, ui::Image* image);
  // The decoded picture, or null when the file is missing or is no picture.
  static std::shared_ptr<media::Texture2D> LoadPNG(const std::string& path);
  // Fills the loader's categories from the stored character pictures; true when the selected campaign is not
  // held (the caller then uses the built-in categories).
  bool LoadCharacterImages();
  // <media folder>/<campaign>/<language>/<stem>.png of a scene picture name.
  std::string ScreenPicturePath(const std::string& spriteName) const;

  // --- screens ---
  void UpdateDownloadProgress(float val);
  void ResetDownloadProgress() { UpdateDownloadProgress(0); }
  float DownloadProgress() const;
  void SetStatusTextInitColor();
  void SetStatusTextColor(ui::Color color);
  void SetStatusText(const std::string& text);
  engine::Routine ShowProgressMsg(std::string msgText, ui::Color msgColor, float delayToDisable);
  void DownloadingCompleted(bool downloadStatus);
  void ShowRestartScreenToApplyUpdate(bool isDownloadFinishedPopUp);
  void RestartApplication();
  void ShowServerErrorPopup();
  void HideServerErrorPopup();
  engine::Routine ResetUIOnServerFailure(std::string errorTxt, ServerErrorOnScreen errorOnScreen);
  void ShowExtraDownloadingScreen();
  void CloseExtraDownloadingScreen();

 private:
  void ProgressStep(float value);
  // One picture or video of a question: downloaded when asked to, and its stored path set either way.
  engine::Routine QuestionMedia(std::string link, std::string campaign, std::string lang, std::string n,
                                bool hardUpdate, bool video, OptText* path);
  engine::Routine AnimateSubMenu(bool show);
  engine::Routine HideExtraDownloadUpdateView();
  engine::Routine ShowDropDowns();
  void SetMenuInteractable(bool on);
  bool instanceOwner_ = false;
  bool flipflop_ = false;
};

// The stem of a scene media name: the text up to its first ".", or all of it.
std::string MediaStem(const std::string& name);
// A character code read as a decimal integer; nullopt when it is not one.
std::optional<int> ParseCharacterCode(const OptText& code);

}  // namespace zorvik
