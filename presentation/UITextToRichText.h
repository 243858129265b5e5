#pragma once
// Shows a plain text (on the parent object) through this object's rich text, so code keeps writing the
// plain one; and an underline of underscores that follows a watched text.
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

namespace zorvik {

class UITextToRichText : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<ui::Text> source;
  engine::Ref<ui::RichText> curText;
  std::optional<std::string> seen_;
};

class UnderlineTest : public engine::Component {
 public:
  engine::Ref<ui::Text> sourceTxt;

  void Start() override;
  void Update() override;
  void UpdateUnderline(const std::string& source);

 private:
  engine::Ref<ui::Text> curTxt;
  bool watching_ = false;
  std::optional<std::string> seen_;
};

}  // namespace zorvik
