#pragma once
// The one switch between left-to-right and right-to-left presentation: every plain text under the roots
// gets a translator clone showing its shaped form; placeholders and rich texts are shaped by manual
// updaters. Arabic switches the translators on, any other language off.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/Canvas.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

namespace zorvik {

class ArabicTranslatorCtrl : public engine::Component {
 public:
  static engine::Ref<ArabicTranslatorCtrl> Instance;

  std::vector<engine::Ref<engine::GameObject>> UIRoots;
  std::vector<engine::Ref<ui::Canvas>> canvasesArr;
  std::vector<engine::Ref<engine::GameObject>> exceptionCanvasesTArr;
  std::vector<engine::Ref<engine::GameObject>> exceptionTextsArr;
  std::string font = "DejaVu Sans";
  std::vector<engine::Ref<ui::RichText>> textsRichArr;
  std::vector<engine::Ref<ui::Text>> textsArr;
  std::vector<engine::Ref<engine::GameObject>> inputFieldsPlaceholders;
  std::vector<engine::Ref<engine::GameObject>> dropDownTexts;
  bool areArabicTranslatorsAdded = false;

  void Awake() override;
  void Start() override;

  void SetupAllTexts();
  void SetupAllTexts(const std::string& curLanguage);
  // The clone's text, or null when the source already has a translator.
  ui::Text* AttachAutoUpd(ui::Text* sourceText, bool isInputField);
  void AttachManualUpd(ui::Text* sourceText, bool isInputField, const std::string& curLang);
  void AttachManualUpd(ui::RichText* sourceText, bool isInputField, const std::string& curLang);
  void SetTranslatorsActive(bool isActive);
  engine::Routine SetTranslatorsActive(bool isActive, float delay);
  engine::Routine _AttachTranslatorsToUITexts(std::string curLanguage);

  // Gives a text made at run time its translator when the interface is right to left.
  static void AttachIfArabic(ui::Text* t);
  // Reapplies the saved language (after new interface texts were loaded).
  static void SetupIfPresent();

 private:
  engine::Routine StartRoutineBody();
  void AttachAll(const std::string& curLanguage);
};

}  // namespace zorvik
