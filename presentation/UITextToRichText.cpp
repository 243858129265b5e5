/*
 * Copies text from one component to another by comparing it with the last seen value on each
 * update, so the target is rewritten just when the source changes; one class mirrors the parent's
 * text, the other turns a watched text into underscores.
 */
#include "presentation/UITextToRichText.h"

#include "engine/Log.h"
#include "text/Utf8.h"

namespace zorvik {

void UITextToRichText::Start() {
  engine::GameObject* parent = gameObject()->parent();
  source = parent ? parent->GetComponent<ui::Text>() : nullptr;
  curText = GetComponent<ui::RichText>();
  if (!source || !curText) return;
  curText->text = source->text;
  Update();
  // Only the component is switched off; its text is still read by Update.
  source->SetEnabled(false);
}

void UITextToRichText::Update() {
  if (!source || !curText) return;
  if (seen_ && *seen_ == source->text) return;
  seen_ = source->text;
  curText->text = *seen_;
}

void UnderlineTest::Start() {
  curTxt = GetComponent<ui::Text>();
  if (!sourceTxt) return;
  watching_ = true;
  Update();
}

void UnderlineTest::Update() {
  if (!watching_ || !sourceTxt) return;
  if (seen_ && *seen_ == sourceTxt->text) return;
  seen_ = sourceTxt->text;
  UpdateUnderline(*seen_);
}

void UnderlineTest::UpdateUnderline(const std::string& source) {
  engine::Log::Error("UpdateUnderline");
  std::string line;
  // Counts characters, not bytes: "ab c" gives 2 + 2 + 1 + 2 = 7 underscores.
  for (char32_t c : text::DecodeUtf8(source)) line += c == U' ' ? "_" : "__";
  if (curTxt) curTxt->text = line;
}

}  // namespace zorvik
