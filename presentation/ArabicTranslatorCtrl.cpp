/*
 * Gives the texts under the UI roots their shaping components once, then switches between source
 * and shaped form as the language changes. SetupAllTexts decides: the first time Arabic is wanted
 * it starts a delayed attach and a later switch, and after that it only switches. AttachAll fills
 * the text, placeholder and dropdown lists that SetTranslatorsActive walks, so it has to run
 * first. Plain texts get a shaped clone as a child, placeholders are shaped in place, and rich
 * texts get a transparent layout text that finds their line breaks.
 */
#include "presentation/ArabicTranslatorCtrl.h"

#include <algorithm>

#include "content/UpdateAPIManager.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Templates.h"
#include "presentation/ArabicText.h"
#include "presentation/RectTransformExtensions.h"
#include "ui/CanvasRenderer.h"
#include "ui/Dropdown.h"
#include "ui/InputField.h"

namespace zorvik {

using engine::GameObject;

engine::Ref<ArabicTranslatorCtrl> ArabicTranslatorCtrl::Instance;

namespace {

// ArabicText.cpp searches object names for this same literal, so the two must change together.
constexpr const char* kSuffix = "_ArabicTranslator";

template <class T>
bool Contains(const std::vector<engine::Ref<T>>& list, const T* x) {
  return std::any_of(list.begin(), list.end(), [x](const engine::Ref<T>& r) { return r.get() == x; });
}

template <class T>
void AddOnce(std::vector<engine::Ref<T>>& list, T* x) {
  if (x && !Contains(list, static_cast<const T*>(x))) list.emplace_back(x);
}

// Input fields and dropdowns on the object and its ancestors, inactive ones included.
template <class T>
std::vector<T*> OnSelfAndAncestors(GameObject* go) {
  return go->GetComponentsInParent<T>(true);
}

void SetAlpha(ui::Graphic* g, float a) {
  if (g) g->color.a = a;
}

std::string Saved() { return engine::Preferences::GetString("SelectedLanguagePrefs"); }

}  // namespace

// The first instance stays and a later one destroys itself. Start repeats the test, so a surplus
// one that still gets there subscribes to nothing.
void ArabicTranslatorCtrl::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
}

void ArabicTranslatorCtrl::Start() {
  if (Instance.get() != this) return;
  StartRoutine(StartRoutineBody());
}

// Subscribing before the wait catches a language chosen in the first five seconds. If Arabic is
// chosen at second 1, texts are attached at 2 and switched at 3, and the call at 5 only switches
// again.
engine::Routine ArabicTranslatorCtrl::StartRoutineBody() {
  UpdateAPIManager::onLangChanged.Subscribe(this, [this](const std::string& lang) { SetupAllTexts(lang); });
  UpdateAPIManager::onCampaignChanged.Subscribe(this, [this](const std::string&) { SetupAllTexts(); });
  co_await engine::Seconds(5);
  SetupAllTexts();
}

void ArabicTranslatorCtrl::SetupAllTexts() { SetupAllTexts(Saved()); }

void ArabicTranslatorCtrl::SetupAllTexts(const std::string& curLanguage) {
  if (curLanguage != "ar") {
    SetTranslatorsActive(false);
  } else if (areArabicTranslatorsAdded) {
    SetTranslatorsActive(true);
  } else {
    // The attach routine waits 1 second and the switch 2, so the switch finds the lists filled.
    // With a delay below 1 it would walk empty lists and change nothing.
    StartRoutine(_AttachTranslatorsToUITexts("ar"));
    StartRoutine(SetTranslatorsActive(true, 2));
  }
}

engine::Routine ArabicTranslatorCtrl::SetTranslatorsActive(bool isActive, float delay) {
  co_await engine::Seconds(delay);
  // A language chosen meanwhile wins over the one this switch was asked for.
  SetTranslatorsActive(isActive && Saved() == "ar");
}

// The flag is set before the wait, so a second request within that second does not start another
// attach and append to the lists twice.
engine::Routine ArabicTranslatorCtrl::_AttachTranslatorsToUITexts(std::string curLanguage) {
  if (curLanguage == "ar") areArabicTranslatorsAdded = true;
  co_await engine::Seconds(1);
  // An interface switched back meanwhile gets its translators, but nothing shaped or shown.
  const std::string now = Saved();
  AttachAll(now == "ar" ? curLanguage : now);
  if (now != "ar") SetTranslatorsActive(false);
}

// A text under nested canvases is gathered once per canvas, so attaching has to stand repetition:
// AttachAutoUpd stops at an existing clone, placeholders are tested for their updater, and the
// rich variant replaces its old layout child. Gathering ends before the first clone is made, which
// keeps clones out of textsArr.
void ArabicTranslatorCtrl::AttachAll(const std::string& curLanguage) {
  for (const auto& root : UIRoots)
    if (root)
      for (ui::Canvas* c : root->GetComponentsInChildren<ui::Canvas>(true)) canvasesArr.emplace_back(c);
  for (const auto& c : canvasesArr) {
    if (!c || Contains(exceptionCanvasesTArr, static_cast<const GameObject*>(c->gameObject()))) continue;
    for (ui::Text* t : c->gameObject()->GetComponentsInChildren<ui::Text>(true)) textsArr.emplace_back(t);
    for (ui::RichText* t : c->gameObject()->GetComponentsInChildren<ui::RichText>(true)) textsRichArr.emplace_back(t);
  }
  std::erase_if(textsArr, [this](const engine::Ref<ui::Text>& t) {
    return !t || Contains(exceptionTextsArr, static_cast<const GameObject*>(t->gameObject()));
  });
  for (std::size_t i = 0; i < textsArr.size(); ++i) {
    ui::Text* t = textsArr[i].get();
    if (!t) continue;
    const auto fields = OnSelfAndAncestors<ui::InputField>(t->gameObject());
    const auto drops = OnSelfAndAncestors<ui::Dropdown>(t->gameObject());
    if (fields.empty() && drops.empty()) {
      AttachAutoUpd(t, false);
      continue;
    }
    for (ui::InputField* f : fields) {
      if (f->textComponent.get() == t) {
        // The field goes on using the source, not the clone, for its text. A null clone means the
        // text was translated before.
        ui::Text* clone = AttachAutoUpd(t, true);
        f->textComponent = t;
        if (clone) t->text = clone->text;
      } else if (f->placeholder.get() == t) {
        // A placeholder is shaped in place, without a clone. Listing it keeps SetTranslatorsActive
        // from making it transparent.
        if (!t->GetComponent<ArabicTextManualUpdate>()) AttachManualUpd(t, true, curLanguage);
        AddOnce(inputFieldsPlaceholders, t->gameObject());
      }
    }
    for (ui::Dropdown* d : drops) {
      if (d->captionText) AddOnce(dropDownTexts, d->captionText->gameObject());
      if (d->itemText.get() == t) AttachAutoUpd(t, false);
    }
  }
  for (const auto& r : textsRichArr)
    if (r) AttachManualUpd(r.get(), false, curLanguage);
}

ui::Text* ArabicTranslatorCtrl::AttachAutoUpd(ui::Text* sourceText, bool isInputField) {
  if (!sourceText) return nullptr;
  GameObject* src = sourceText->gameObject();
  const std::string cloneName = src->name() + kSuffix;
  // Translated: an active translator in its hierarchy, or its own clone, shown or not.
  for (ui::Text* t : src->GetComponentsInChildren<ui::Text>(false))
    if (t->name().find(kSuffix) != std::string::npos) return nullptr;
  if (GameObject* own = src->FindChild(cloneName); own && own->parent() == src) return nullptr;

  // The clone starts as a sibling, where the copied anchoredPosition means the same as for the
  // source, and only then moves under it. There it inherits the source's scale, so its own becomes
  // 1.
  GameObject* clone = engine::Instantiate(*src, src->parent());
  clone->SetName(cloneName);
  auto* srcRect = ui::RectTransform::Of(src);
  auto* cloneRect = ui::RectTransform::Of(clone);
  cloneRect->anchoredPosition = srcRect->anchoredPosition;
  clone->SetParent(src, true);
  cloneRect->localScale = {1, 1, 1};

  auto* cloneText = clone->GetComponent<ui::Text>();
  cloneText->SetEnabled(true);
  cloneText->raycastTarget = false;  // taps go to the source and whatever handles them there
  // Added after the cloning, so the clone does not carry an updater that would clone's text shape
  // again.
  auto* upd = src->AddComponent<ArabicAutoUpdateText>();
  if (isInputField || src->CompareTag("flipAlingnmentToArabic")) rtl::AlignMiddle(cloneText, true);
  upd->visibleText = cloneText;
  upd->Text = sourceText->text;
  upd->isInputField = isInputField;
  sourceText->SetEnabled(false);
  // Only truly centred anchors are re-centred: for stretched or custom anchors the size delta is not the
  // size, and the kept world rect already overlays the source.
  if (RectTransformExtensions::IsCentred(*cloneRect)) {
    RectTransformExtensions::SetAnchor(*cloneRect, AnchorPresets::MiddleCenter, 0, 0);
    // FixedUpdate now writes (0, 0) at each step, which holds the clone on the centre of the
    // source.
    upd->setPosToZero = true;
  }
  return cloneText;
}

// No target is set, so FixTextForUI shapes the source itself. Text and _txt must be filled before
// that call.
void ArabicTranslatorCtrl::AttachManualUpd(ui::Text* sourceText, bool isInputField, const std::string& curLang) {
  if (!sourceText) return;
  auto* upd = sourceText->gameObject()->AddComponent<ArabicTextManualUpdate>();
  upd->Text = sourceText->text;
  upd->_txt = sourceText;
  upd->rectTransform = ui::RectTransform::Of(sourceText->gameObject());
  upd->isInputField = isInputField;
  if (curLang == "ar") upd->FixTextForUI();
}

void ArabicTranslatorCtrl::AttachManualUpd(ui::RichText* sourceText, bool isInputField, const std::string& curLang) {
  if (!sourceText) return;
  GameObject* rich = sourceText->gameObject();
  for (GameObject* c : rich->children())
    if (c->name() == "TranslatorRich") engine::Destroy(c);
  GameObject* go = GameObject::Create("TranslatorRich");
  auto* rt = go->AddComponent<ui::RectTransform>();
  go->AddComponent<ui::CanvasRenderer>();
  go->SetParent(rich, false);
  // Laid out over the rich text's own rect with its size and wrapping, so the breaks are the ones it draws.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->anchoredPosition = {0, 0};
  rt->sizeDelta = {0, 0};
  auto* layout = go->AddComponent<ui::Text>();
  layout->font = font;
  layout->color.a = 0;
  // With best fit on, the size in use can differ from fontSize, and other letter widths would move
  // the breaks.
  layout->fontSize = sourceText->effectiveSize();
  layout->fontStyle = sourceText->fontStyle;
  layout->lineSpacing = sourceText->lineSpacing;
  layout->horizontalOverflow = sourceText->horizontalOverflow;
  // Height must not limit the lines here, since ShapeAndWrap builds its result from the lines this
  // text reports.
  layout->verticalOverflow = ui::VerticalWrapMode::Overflow;
  layout->raycastTarget = false;
  // This layout text is not in textsArr, so SetTranslatorsActive does not reach it; its updater
  // switches the rich text through its own language event.
  auto* upd = go->AddComponent<ArabicTextManualUpdate>();
  upd->targetText = sourceText;
  upd->Text = sourceText->text;
  upd->_txt = layout;
  upd->rectTransform = ui::RectTransform::Of(rich);
  upd->isInputField = isInputField;
  if (curLang == "ar") upd->FixTextForUI();
}

void ArabicTranslatorCtrl::SetTranslatorsActive(bool isActive) {
  engine::Log::Error(std::string("SetTranslatorsActive: ") + (isActive ? "True" : "False"));
  const float alpha = isActive ? 0.0f : 1.0f;
  for (std::size_t i = 0; i < textsArr.size(); ++i) {
    ui::Text* s = textsArr[i].get();
    if (!s) continue;
    GameObject* so = s->gameObject();
    if (auto* m = so->GetComponent<ArabicTextManualUpdate>()) {
      // A hidden text gets no end-of-frame switch back: it must not open shaped in another language.
      if (!isActive) m->RestoreLogical();
      m->SetEnabled(isActive);
    }
    if (auto* a = so->GetComponent<ArabicAutoUpdateText>(); a && a->isInputField) rtl::AlignMiddle(s, isActive);
    const std::string cloneName = so->name() + kSuffix;
    for (GameObject* c : so->children()) {
      if (!c->IsAlive() || c->name() != cloneName) continue;
      c->SetActive(isActive);
      SetAlpha(s, alpha);
      ui::Text* ct = c->GetComponent<ui::Text>();
      // The source keeps its logical text: the clone's display-order copy never flows back.
      for (ui::InputField* f : OnSelfAndAncestors<ui::InputField>(so)) f->textComponent = s;
      for (ui::Dropdown* d : OnSelfAndAncestors<ui::Dropdown>(so)) {
        // After an earlier switch itemText points to the clone, so both are accepted; testing the
        // source alone would miss the way back.
        if (d->itemText.get() != s && (!ct || d->itemText.get() != ct)) continue;
        d->itemText = isActive && ct ? ct : s;
        s->SetEnabled(!isActive);
      }
    }
    // Turns the source on again after AttachAutoUpd disabled it; while Arabic shows, alpha 0 hides
    // it behind the clone. Placeholders are left out because the shaped text is the source itself,
    // and alpha 0 would hide it too.
    if (!Contains(inputFieldsPlaceholders, static_cast<const GameObject*>(so)) &&
        !Contains(dropDownTexts, static_cast<const GameObject*>(so))) {
      SetAlpha(s, alpha);
      s->SetEnabled(true);
    }
    if (so->CompareTag("flipAlingnmentToArabic")) rtl::AlignMiddle(s, isActive);
  }
}

// The new clone is visible at once and the source disabled, so no switch has to follow. Repeated
// calls for one text are harmless, as AttachAutoUpd finds the clone.
void ArabicTranslatorCtrl::AttachIfArabic(ui::Text* t) {
  if (t && Instance && Saved() == "ar") Instance->AttachAutoUpd(t, false);
}

void ArabicTranslatorCtrl::SetupIfPresent() {
  if (Instance) Instance->SetupAllTexts();
}

}  // namespace zorvik
