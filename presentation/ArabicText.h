#pragma once
// Components that keep a right-to-left form of a UI text: auto updaters watch a source text and write its
// shaped, wrapped form into a visible text; manual updaters reshape on a language or campaign change.
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

namespace zorvik {

namespace rtl {
// The saved language is Arabic.
bool ArabicSelected();
// Shapes `logical` and wraps it at `layoutText`'s own width, writing the display-order lines into it.
void ShapeAndWrap(ui::TextBase& layoutText, std::string_view logical, bool showTashkeel, bool useHinduNumbers);
// Font refresh so the shaped letter forms are drawn at once.
void ResetText(ui::TextBase* t, bool deleteFontCharacterInfo);
void AlignMiddle(ui::Text* t, bool right);
}  // namespace rtl

class ArabicAutoUpdateText : public engine::Component {
 public:
  std::string Text;
  bool ShowTashkeel = false;
  bool UseHinduNumbers = false;
  engine::Ref<ui::Text> txt;
  engine::Ref<ui::RectTransform> rectTransform;
  engine::Ref<ui::Text> visibleText;
  ui::TextAnchor initAlignment = ui::TextAnchor::UpperLeft;
  bool isInputField = false;
  bool setPosToZero = false;
  std::optional<std::string> oldText;

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void PutTextToTranslator();
  void FixTextForUI();
  void ResetText(bool deleteFontCharacterInfo);
  void SetToInitAlignment(ui::Text* t);

 protected:
  // The scene-placed variants place their visible text on every enable and hide their source.
  virtual bool sceneKind() const { return false; }
  // Multiline reshapes without the active test.
  virtual bool skipActiveTest() const { return false; }
  void PlaceVisibleText();
  void HideSourceOnce();
  engine::Routine Reshape();
  ui::RectTransform* visibleRect();

 private:
  std::optional<std::string> watched_;
  engine::Ref<ui::RectTransform> visibleRect_;
  bool sourceHidden_ = false;
};

class ArabicAutoUpdateSceneText : public ArabicAutoUpdateText {
 protected:
  bool sceneKind() const override { return true; }
};

class ArabicMultilineText : public ArabicAutoUpdateText {
 protected:
  bool sceneKind() const override { return true; }
  bool skipActiveTest() const override { return true; }
};

class ArabicTextManualUpdate : public engine::Component {
 public:
  std::string Text;
  bool ShowTashkeel = false;
  bool UseHinduNumbers = false;
  engine::Ref<ui::Text> _txt;
  engine::Ref<ui::RectTransform> rectTransform;
  ui::TextAnchor initAlignment = ui::TextAnchor::UpperLeft;
  engine::Ref<ui::RichText> targetText;
  bool isInputField = false;

  ui::Text* txt();
  ui::RichText* TargetText() const { return targetText.get(); }
  void SetTargetText(ui::RichText* t) { targetText = t; }

  void Awake() override;
  void OnEnable() override;
  void Start() override;

  void FixTextForUI();
  void ResetText(bool deleteFontCharacterInfo);
  void ChangeTextAndFix(const std::string& newSelectedLang);
  void OnCampaignChanged(const std::string& newSelectedCampaign);
  // Back to the logical text, unless the game has written a new one since the shaping.
  void RestoreLogical();

 private:
  engine::Routine FixAtEndOfFrame();
  // What the shown text held before the last shaping, and what the shaping wrote, for switching back.
  std::optional<std::string> logical_;
  std::string shaped_;
};

class ArabicTextManualUpdateRich : public engine::Component {
 public:
  std::string Text;
  bool ShowTashkeel = false;
  bool UseHinduNumbers = false;
  engine::Ref<ui::RichText> txt;
  engine::Ref<ui::RectTransform> rectTransform;
  ui::RichText::Alignment initAlignment = ui::RichText::Alignment::TopLeft;
  bool isInputField = false;

  void Awake() override;
  void Start() override;
  void FixTextForUI() {}
  void ChangeTextAndFix(const std::string& newSelectedLang);
  void OnCampaignChanged(const std::string& newSelectedCampaign);
};

}  // namespace zorvik
