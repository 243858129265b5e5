#pragma once
// The campaign list of the content service, and the same tree as the game's model of its stored content
// (`api_json`). Fields are in declaration order, which is the order they are written in. Reading keeps the
// constructor values for missing keys (null texts, false, 0, empty lists), ignores unknown keys, reads an
// explicit null list as an empty one, and fails the whole document on a value of the wrong type.

#include <optional>
#include <string>
#include <vector>

#include "json/Fields.h"

namespace zorvik {

using OptText = std::optional<std::string>;

// --- per-language entries -------------------------------------------------------------------------------------

class CampaignTranslations {
 public:
  OptText language;
  OptText name;
  OptText description;
  OptText logo;
  OptText backgroundImage;
  OptText splashScreenImage;
  OptText tutorBonusGameImage;
  OptText backgroundVideo;
  OptText serverTutorialVideo;
  OptText clientTutorialVideo;

  ZORVIK_JSON_FIELDS(CampaignTranslations, language, name, description, logo, backgroundImage, splashScreenImage,
                     tutorBonusGameImage, backgroundVideo, serverTutorialVideo, clientTutorialVideo)
  friend bool operator==(const CampaignTranslations&, const CampaignTranslations&) = default;
};

class CharacterTranslations {
 public:
  OptText language;
  OptText name;
  OptText description;

  ZORVIK_JSON_FIELDS(CharacterTranslations, language, name, description)
  friend bool operator==(const CharacterTranslations&, const CharacterTranslations&) = default;
};

class TextTipsTranslations {
 public:
  OptText language;
  OptText text;

  ZORVIK_JSON_FIELDS(TextTipsTranslations, language, text)
  friend bool operator==(const TextTipsTranslations&, const TextTipsTranslations&) = default;
};

class VideoTipsTranslations {
 public:
  OptText language;
  OptText video;

  ZORVIK_JSON_FIELDS(VideoTipsTranslations, language, video)
  friend bool operator==(const VideoTipsTranslations&, const VideoTipsTranslations&) = default;
};

class ImageTipsTranslations {
 public:
  OptText language;
  OptText image;

  ZORVIK_JSON_FIELDS(ImageTipsTranslations, language, image)
  friend bool operator==(const ImageTipsTranslations&, const ImageTipsTranslations&) = default;
};

class UITranslations {
 public:
  OptText language;
  OptText text;

  ZORVIK_JSON_FIELDS(UITranslations, language, text)
  friend bool operator==(const UITranslations&, const UITranslations&) = default;
};

// `text` may end in "(!*<explanation>*!)"; `image` and `video` are links, null or "" for none.
class QuestionTranslations {
 public:
  OptText language;
  OptText text;
  OptText image;
  OptText video;

  ZORVIK_JSON_FIELDS(QuestionTranslations, language, text, image, video)
  friend bool operator==(const QuestionTranslations&, const QuestionTranslations&) = default;
};

class NameTranslation {
 public:
  OptText language;
  OptText name;

  ZORVIK_JSON_FIELDS(NameTranslation, language, name)
  friend bool operator==(const NameTranslation&, const NameTranslation&) = default;
};

class AnswerTranslations {
 public:
  OptText language;
  OptText answer;

  ZORVIK_JSON_FIELDS(AnswerTranslations, language, answer)
  friend bool operator==(const AnswerTranslations&, const AnswerTranslations&) = default;
};

// --- content records ------------------------------------------------------------------------------------------

// One quiz category, shown as a character. `code` is a text holding a decimal integer: the picture is stored
// as "<code - 1>.png" and characters sort by it.
class CharacterUpdateData {
 public:
  OptText name;
  OptText code;
  OptText image;
  std::vector<CharacterTranslations> translations;

  ZORVIK_JSON_FIELDS(CharacterUpdateData, name, code, image, translations)
  friend bool operator==(const CharacterUpdateData&, const CharacterUpdateData&) = default;
};

class TextTipsUpdateData {
 public:
  OptText text;
  std::vector<TextTipsTranslations> translations;

  ZORVIK_JSON_FIELDS(TextTipsUpdateData, text, translations)
  friend bool operator==(const TextTipsUpdateData&, const TextTipsUpdateData&) = default;
};

class VideoTipsUpdateData {
 public:
  OptText name;
  std::vector<VideoTipsTranslations> translations;

  ZORVIK_JSON_FIELDS(VideoTipsUpdateData, name, translations)
  friend bool operator==(const VideoTipsUpdateData&, const VideoTipsUpdateData&) = default;
};

class ImageTipsUpdateData {
 public:
  OptText name;
  std::vector<ImageTipsTranslations> translations;

  ZORVIK_JSON_FIELDS(ImageTipsUpdateData, name, translations)
  friend bool operator==(const ImageTipsUpdateData&, const ImageTipsUpdateData&) = default;
};

// One interface text by the identifier of its slot.
class UIUpdateData {
 public:
  OptText identifier;
  std::vector<UITranslations> translations;

  ZORVIK_JSON_FIELDS(UIUpdateData, identifier, translations)
  friend bool operator==(const UIUpdateData&, const UIUpdateData&) = default;
};

// `name` is the base name, matched against the characters' names.
class CategoryAPI {
 public:
  int id = 0;
  OptText name;
  std::vector<NameTranslation> translations;

  ZORVIK_JSON_FIELDS(CategoryAPI, id, name, translations)
  friend bool operator==(const CategoryAPI&, const CategoryAPI&) = default;
};

class AnswerUpdateData {
 public:
  OptText answer;
  bool isCorrect = false;
  std::vector<AnswerTranslations> translations;

  ZORVIK_JSON_FIELDS(AnswerUpdateData, answer, isCorrect, translations)
  friend bool operator==(const AnswerUpdateData&, const AnswerUpdateData&) = default;
};

// One question in every language; answers in the order they are shown.
class QuestionsUpdateData {
 public:
  int id = 0;
  OptText question;
  std::vector<QuestionTranslations> translations;
  std::optional<CategoryAPI> category;
  std::vector<AnswerUpdateData> answers;

  ZORVIK_JSON_FIELDS(QuestionsUpdateData, id, question, translations, category, answers)
  friend bool operator==(const QuestionsUpdateData&, const QuestionsUpdateData&) = default;
};

// One campaign. `name` is the key of everything (selection, folder names), so it is unique in a list; the
// position of a language in `translations` indexes every other translation list.
class CampaignData {
 public:
  int id = 0;
  OptText name;
  bool adsActive = false;
  OptText voicesBundleLink;
  bool isVoiceChatAvailable = false;
  OptText distributionModel;
  std::vector<OptText> compatibleGames;
  std::vector<CampaignTranslations> translations;
  std::vector<CharacterUpdateData> characters;
  std::vector<TextTipsUpdateData> textTips;
  std::vector<VideoTipsUpdateData> videoTips;
  std::vector<ImageTipsUpdateData> imageTips;
  std::vector<UIUpdateData> userInterfaceTexts;
  std::vector<QuestionsUpdateData> questions;

  ZORVIK_JSON_FIELDS(CampaignData, id, name, adsActive, voicesBundleLink, isVoiceChatAvailable, distributionModel,
                     compatibleGames, translations, characters, textTips, videoTips, imageTips, userInterfaceTexts,
                     questions)
  friend bool operator==(const CampaignData&, const CampaignData&) = default;
};

// The root of the campaign list.
class CampaignsUpdateData {
 public:
  std::vector<CampaignData> campaigns;

  ZORVIK_JSON_FIELDS(CampaignsUpdateData, campaigns)
  friend bool operator==(const CampaignsUpdateData&, const CampaignsUpdateData&) = default;
};

// --- declared beside the list, part of no document -------------------------------------------------------------

class TextTranslation {
 public:
  OptText language;
  OptText text;

  ZORVIK_JSON_FIELDS(TextTranslation, language, text)
};

class CampaignMediaData {
 public:
  OptText logoImgPath;
  OptText backgroundImagePath;
  OptText splashScreenImagePath;
  OptText backgroundVideoPath;
  OptText serverTutorialVideoPath;
  OptText clientTutorialVideoPath;

  ZORVIK_JSON_FIELDS(CampaignMediaData, logoImgPath, backgroundImagePath, splashScreenImagePath, backgroundVideoPath,
                     serverTutorialVideoPath, clientTutorialVideoPath)
};

enum class TutorialVideoType { GameTutorial = 0, RoundTutorial = 1 };

class TutorialVideoData {
 public:
  OptText tutorialVideoName;
  TutorialVideoType videoScene = TutorialVideoType::GameTutorial;

  ZORVIK_JSON_FIELDS(TutorialVideoData, tutorialVideoName, videoScene)
};

}  // namespace zorvik
