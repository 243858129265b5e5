#pragma once
// A choice of one option from a list that opens below the caption.
#include <memory>
#include <string>
#include <vector>

#include "ui/Selectable.h"
#include "ui/Text.h"

namespace ui {

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<media::Sprite> image;
  };
  std::vector<OptionData> options;
  engine::Ref<Text> captionText;
  engine::Ref<Text> itemText;      // the text inside the template row that each option's row copies
  engine::Ref<engine::GameObject> templateObject;  // hidden row list shown when the dropdown opens
  UIEvent<int> onValueChanged;

  int value() const { return value_; }
  // A programmatic set never fires onValueChanged; it clamps and refreshes the caption.
  void SetValue(int v);
  void SetValueWithoutNotify(int v) { SetValue(v); }
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();

  void Show();
  void Hide();
  bool isExpanded() const { return list_ != nullptr; }
  // What a tap on the row for option i does (also used by the rows' own buttons).
  void SelectOption(int i);

  void OnPointerClick(PointerEventData& e) override;
  void Start() override;
  Component* CloneOnto(engine::GameObject& t) const override;
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  int value_ = 0;
  engine::Ref<engine::GameObject> list_;
};

}  // namespace ui
