/*
 * Turns logical right-to-left text into shaped lines in display order and writes them into a UI
 * text. ShapeAndWrap lets the element itself break the words at its width, then turns each line
 * round. The auto updater watches its source in Update and shapes a changed text at the next fixed
 * step. The manual updater answers language and campaign events at the end of the frame, and keeps
 * the logical text beside its own output to tell the two apart. The rich variant tracks only its
 * text and alignment.
 */
#include "presentation/ArabicText.h"

#include <algorithm>
#include <vector>

#include "content/UpdateAPIManager.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "text/ArabicShaper.h"
#include "text/Font.h"
#include "text/Utf8.h"
#include "ui/LayoutSystem.h"

namespace zorvik {

namespace rtl {

namespace {

// Keeps empty parts: "a  b" split at blanks gives "a", "", "b", and an empty input gives one empty
// part. ReverseWords relies on this to put back the same number of blanks.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    parts.emplace_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// The words of s in the opposite order, blanks between them kept one for one.
std::string ReverseWords(std::string_view s) {
  std::vector<std::string> words = Split(s, ' ');
  std::reverse(words.begin(), words.end());
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ' ';
    out += words[i];
  }
  return out;
}

std::string Trim(std::string s) {
  const char* ws = " \t\n\r\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

bool ArabicSelected() { return engine::Preferences::GetString("SelectedLanguagePrefs") == "ar"; }

// If fix returns "C B A" for the words A, B, C, the element is given "A B C"; when it breaks that
// into "A B" and "C", each line is reversed again into "B A" and "C". Breaking "C B A" directly
// would put the last words on the first line. The breaks become fixed newlines, so font, size and
// width must be final before the call.
void ShapeAndWrap(ui::TextBase& layoutText, std::string_view logical, bool showTashkeel, bool useHinduNumbers) {
  std::string s = text::ArabicShaper::fix(logical, showTashkeel, useHinduNumbers);
  std::erase(s, '\r');
  layoutText.text.clear();
  std::string result;
  for (const std::string& paragraph : Split(s, '\n')) {
    // Words in reading order, letters in display order: the element breaks this where the lines must end.
    layoutText.text = ReverseWords(paragraph);
    // The rect may depend on groups or fitters that react to the new text, so layout has to run
    // before the lines are read.
    ui::ForceLayout();
    for (std::size_t k = 0; k < layoutText.lines().size(); ++k) {
      const auto& lines = layoutText.lines();
      const std::size_t start = static_cast<std::size_t>(lines[k].startCharIdx);
      // Indices count code points, not bytes. With 7 code points and line starts 0 and 4, the
      // parts are [0, 4) and [4, 7).
      const std::size_t end = k + 1 < lines.size() ? static_cast<std::size_t>(lines[k + 1].startCharIdx)
                                                   : text::CodePointCount(layoutText.text);
      const std::string part = text::SubstringCodePoints(layoutText.text, start, end > start ? end - start : 0);
      result += Trim(ReverseWords(part));
      result += '\n';
    }
  }
  while (!result.empty() && result.back() == '\n') result.pop_back();
  layoutText.text = result;
}

void ResetText(ui::TextBase* t, bool deleteFontCharacterInfo) {
  if (t) t->ResetText(deleteFontCharacterInfo);
}

void AlignMiddle(ui::Text* t, bool right) {
  if (t) t->alignment = right ? ui::TextAnchor::MiddleRight : ui::TextAnchor::MiddleLeft;
}

}  // namespace rtl

// ---------------------------------------------------------------------------------------------------------
// Auto updaters

void ArabicAutoUpdateText::OnEnable() {
  if (!txt) txt = GetComponent<ui::Text>();
  if (sceneKind()) PlaceVisibleText();
  if (!rtl::ArabicSelected()) return;
  if (skipActiveTest())
    StartRoutine(Reshape());
  else
    PutTextToTranslator();
  if (!sceneKind()) ResetText(true);
}

void ArabicAutoUpdateText::Start() {
  if (!txt) txt = GetComponent<ui::Text>();
  rectTransform = GetComponent<ui::RectTransform>();
  if (txt) initAlignment = txt->alignment;
  if (!sceneKind()) PlaceVisibleText();
  Update();  // the first value at once
}

// watched_ is the text last seen here, oldText the one last shaped. Setting watched_ before the
// routine starts keeps later frames from starting another for the same text.
void ArabicAutoUpdateText::Update() {
  if (!txt) return;
  if (sceneKind()) HideSourceOnce();
  if (watched_ && *watched_ == txt->text) return;
  watched_ = txt->text;
  if (skipActiveTest())
    StartRoutine(Reshape());
  else
    PutTextToTranslator();
}

void ArabicAutoUpdateText::FixedUpdate() {
  if (setPosToZero)
    if (auto* r = visibleRect()) r->anchoredPosition = {0, 0};
}

ui::RectTransform* ArabicAutoUpdateText::visibleRect() {
  if (!visibleRect_ && visibleText) visibleRect_ = visibleText->GetComponent<ui::RectTransform>();
  return visibleRect_.get();
}

// Alpha 0 hides the source while its component stays enabled. The flag allows this once, so a
// colour set later is left alone.
void ArabicAutoUpdateText::HideSourceOnce() {
  if (sourceHidden_) return;
  sourceHidden_ = true;
  if (txt->enabled()) txt->color = {1, 1, 1, 0};
}

// anchoredPosition is measured against the parent's rect, so the visible text becomes a sibling of
// the source before the value is copied, then goes under the source with its world place kept. The
// scale comes last because that reparenting rewrites it.
void ArabicAutoUpdateText::PlaceVisibleText() {
  ui::RectTransform* v = visibleRect();
  auto* own = GetComponent<ui::RectTransform>();
  if (!v || !own) return;
  engine::GameObject* vis = v->gameObject();
  vis->SetParent(gameObject()->parent(), true);
  v->anchoredPosition = setPosToZero ? ui::Vector2{0, 0} : own->anchoredPosition;
  vis->SetParent(gameObject(), true);
  v->localScale = {1, 1, 1};
}

void ArabicAutoUpdateText::PutTextToTranslator() {
  if (gameObject()->activeInHierarchy()) StartRoutine(Reshape());
}

// The source is read after the wait, so several writes before the fixed step are shaped once, in
// their last form; the other waiting routines find oldText equal and stop.
engine::Routine ArabicAutoUpdateText::Reshape() {
  co_await engine::FixedStep();
  if (!txt || (oldText && *oldText == txt->text)) co_return;
  Text = txt->text;
  FixTextForUI();
  oldText = Text;
}

// An empty source clears the visible text instead of leaving the old one standing. Alignment is
// touched for input fields only.
void ArabicAutoUpdateText::FixTextForUI() {
  ui::Text* vis = visibleText.get();
  if (Text.empty() || !vis) {
    if (vis) vis->text.clear();
  } else {
    rtl::ShapeAndWrap(*vis, Text, ShowTashkeel, UseHinduNumbers);
  }
  if (!isInputField) return;
  if (rtl::ArabicSelected()) {
    rtl::AlignMiddle(vis, true);
    rtl::AlignMiddle(txt.get(), true);
  } else if (vis && vis->name().find("_ArabicTranslator") != std::string::npos) {
    // a translator clone: the controller decides what is seen
  } else if (sceneKind()) {
    if (vis) vis->alignment = initAlignment;
    if (txt) txt->alignment = initAlignment;
  } else {
    rtl::AlignMiddle(vis, false);
    rtl::AlignMiddle(txt.get(), false);
  }
}

void ArabicAutoUpdateText::ResetText(bool deleteFontCharacterInfo) { rtl::ResetText(visibleText.get(), deleteFontCharacterInfo); }

void ArabicAutoUpdateText::SetToInitAlignment(ui::Text* t) {
  if (t) t->alignment = initAlignment;
}

// ---------------------------------------------------------------------------------------------------------
// Manual updaters

ui::Text* ArabicTextManualUpdate::txt() {
  if (!_txt) _txt = GetComponent<ui::Text>();
  return _txt.get();
}

void ArabicTextManualUpdate::Awake() {
  if (ui::Text* t = txt()) initAlignment = t->alignment;
  UpdateAPIManager::onLangChanged.Subscribe(this, [this](const std::string& l) { ChangeTextAndFix(l); });
  UpdateAPIManager::onCampaignChanged.Subscribe(this, [this](const std::string& c) { OnCampaignChanged(c); });
}

void ArabicTextManualUpdate::OnEnable() {
  if (!rtl::ArabicSelected()) return;
  FixTextForUI();
  ResetText(true);
}

void ArabicTextManualUpdate::Start() {
  ui::Text* t = txt();
  if (!rectTransform) rectTransform = GetComponent<ui::RectTransform>();
  if (!t) return;
  if (isInputField) {
    if (rtl::ArabicSelected())
      rtl::AlignMiddle(t, true);
    else
      t->alignment = initAlignment;
    return;
  }
  // Only a layout text for a rich target is hidden; an in-place text must stay visible.
  if (targetText && t->enabled()) {
    engine::Log::Info("xs.enabled = false");
    t->SetEnabled(false);
  }
}

// With a target, t only measures and breaks the lines, and the result is copied to the rich text;
// without one, t is shaped in place.
void ArabicTextManualUpdate::FixTextForUI() {
  ui::Text* t = txt();
  if (!t) return;
  ui::TextBase* shown = targetText ? static_cast<ui::TextBase*>(targetText.get()) : t;
  // Takes the shown text as logical only when it is not our own output. With "ABC" shaped to
  // "CBA", a second call sees "CBA" equal to shaped_ and keeps "ABC"; otherwise the way back would
  // be lost.
  if (!logical_ || shown->text != shaped_) logical_ = shown->text;
  if (!Text.empty()) rtl::ShapeAndWrap(*t, Text, ShowTashkeel, UseHinduNumbers);
  if (targetText) targetText->text = t->text;
  shaped_ = shown->text;
}

void ArabicTextManualUpdate::ResetText(bool deleteFontCharacterInfo) { rtl::ResetText(txt(), deleteFontCharacterInfo); }

void ArabicTextManualUpdate::ChangeTextAndFix(const std::string&) {
  if (gameObject()->activeInHierarchy()) StartRoutine(FixAtEndOfFrame());
}

void ArabicTextManualUpdate::OnCampaignChanged(const std::string&) {
  if (gameObject()->activeInHierarchy()) StartRoutine(FixAtEndOfFrame());
}

// The wait lets texts written during this frame arrive first. A newly written "New" differs from
// shaped_ and is shaped as it stands. The target's text wins over the layout text's, which holds
// lines already broken.
engine::Routine ArabicTextManualUpdate::FixAtEndOfFrame() {
  co_await engine::EndOfFrame();
  ui::Text* t = txt();
  if (rtl::ArabicSelected()) {
    if (t) Text = t->text;
    if (targetText) Text = targetText->text;
    // Still our own output: shape the logical text again, never the shaped one.
    ui::TextBase* shown = targetText ? static_cast<ui::TextBase*>(targetText.get()) : t;
    if (shown && logical_ && shown->text == shaped_) Text = *logical_;
    FixTextForUI();
    if (isInputField) rtl::AlignMiddle(t, true);
  } else {
    RestoreLogical();
  }
}

// The comparison must come before logical_ is cleared. A second call finds it empty and only
// repeats the alignment.
void ArabicTextManualUpdate::RestoreLogical() {
  ui::Text* t = txt();
  ui::TextBase* shown = targetText ? static_cast<ui::TextBase*>(targetText.get()) : t;
  if (shown && logical_ && shown->text == shaped_) shown->text = *logical_;
  logical_.reset();
  if (t && t->name().find("_ArabicTranslator") == std::string::npos) rtl::AlignMiddle(t, false);
}

void ArabicTextManualUpdateRich::Awake() {
  if (!txt) txt = GetComponent<ui::RichText>();
  if (txt) initAlignment = txt->alignment;
  UpdateAPIManager::onLangChanged.Subscribe(this, [this](const std::string& l) { ChangeTextAndFix(l); });
  UpdateAPIManager::onCampaignChanged.Subscribe(this, [this](const std::string& c) { OnCampaignChanged(c); });
}

void ArabicTextManualUpdateRich::Start() {
  if (!txt) txt = GetComponent<ui::RichText>();
  if (!rectTransform) rectTransform = GetComponent<ui::RectTransform>();
  if (!txt) return;
  if (!isInputField) {
    engine::Log::Info("xs.enabled = false");
    if (txt->enabled()) txt->SetEnabled(false);
  } else if (!rtl::ArabicSelected()) {
    txt->alignment = initAlignment;
  }
}

// Runs within the event, not at the end of the frame, so Text gets what the rich text holds at
// that moment.
void ArabicTextManualUpdateRich::ChangeTextAndFix(const std::string&) {
  if (!txt) return;
  if (rtl::ArabicSelected())
    Text = txt->text;
  else if (txt->name().find("_ArabicTranslator") == std::string::npos)
    txt->alignment = initAlignment;
}

void ArabicTextManualUpdateRich::OnCampaignChanged(const std::string&) { ChangeTextAndFix({}); }

}  // namespace zorvik
