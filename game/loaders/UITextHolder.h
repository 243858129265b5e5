#pragma once
// The interface texts: the scene's text slots, the loaded positional table (entry i belongs to slot i), and
// the lookup of a text by its slot's identifier.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "json/Fields.h"
#include "text/Color.h"
#include "ui/Text.h"

namespace zorvik {

class UITextField {
 public:
  std::string uiTextIdentifiers;
  std::vector<engine::Ref<ui::Text>> textComponent;
  std::vector<engine::Ref<ui::RichText>> richTextComponent;
};

class UIInterfaceText {
 public:
  std::vector<std::optional<std::string>> textContent;
  ZORVIK_JSON_FIELDS(UIInterfaceText, textContent)
};

class UITextHolder : public engine::Component {
 public:
  static engine::Ref<UITextHolder> Instance;

  std::string jsonFilePathInResources = "Quiz/UIText";
  engine::Ref<ui::RichText> privacyTextRich;
  std::vector<UITextField> allText;
  UIInterfaceText uIInterfaceText;

  void Awake() override;

  // Starts the load routine on this holder.
  void StartLoad();
  engine::Routine LoadUITextFromJson();
  void UpdateTextComponents();
  // "" when no slot has the identifier or its entry is null or empty.
  std::string GetUITextByIndentifier(std::string_view identifier) const;
  // The live holder's text of that identifier; "" when there is no holder.
  static std::string TextOf(std::string_view identifier);
  // Position of the first slot with that identifier, -1 when none.
  int IndexOf(std::string_view identifier) const;
  bool tableLoaded() const { return tableLoaded_; }

 private:
  engine::Routine Load(bool rebuildTried);
  bool tableLoaded_ = false;
};

class TextColorListDetail {
 public:
  std::string textType;
  text::Color textColor{1, 1, 1, 1};
  std::vector<engine::Ref<ui::Text>> textFields;
};

class RichTextColorListDetail {
 public:
  std::string RichTextType;
  text::Color RichTextColor{1, 1, 1, 1};
  std::vector<engine::Ref<ui::RichText>> RichTxtFields;
};

// Colours groups of texts once, when it starts.
class TextColorsHolder : public engine::Component {
 public:
  std::vector<TextColorListDetail> textFieldsList;
  std::vector<RichTextColorListDetail> RichTextFieldsList;

  void Start() override { UpdateUITextColors(); }
  void UpdateUITextColors();
};

}  // namespace zorvik
