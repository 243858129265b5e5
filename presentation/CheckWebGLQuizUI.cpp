/*
 * Lays out the quiz screen for portrait or landscape from the records in quizScreenSetting. A
 * message from the page names the orientation; SetQuizWebGLUI stores it and has Apply copy the
 * matching record into the grids and boxes. Apply also leaves the record's index in
 * uiSettingIndex_, which CheckAnswersAlignment needs to place two or three landscape answers by
 * hand, so a layout must have been applied first. Two small components follow: one picks a scale
 * for very large screens, the other answers an orientation message with a log line.
 */
#include "presentation/CheckWebGLQuizUI.h"

#include <stdexcept>

#include "device/Device.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Routine.h"
#include "game/quiz/QuizMngr.h"
#include "ui/Screen.h"
#include "ui/Text.h"

namespace zorvik {

namespace {

constexpr const char* kReceiver = "CheckWebGLQuizUI";
constexpr const char* kOrientationMessage = "AutoCheckDeviceOrientationForQuizView";

// The padding is tested before the first write, so a record without it leaves this grid unchanged.
// The caller fixes whether rows or columns are limited and the record gives the number. Corner and
// axis are plain casts, so the record must hold values of those enums.
void ApplyGrid(ui::GridLayoutGroup* grid, const GridDetails& d, text::TextAnchor alignment,
               ui::GridLayoutGroup::Constraint constraint) {
  if (!d.padding) throw std::runtime_error("the grid record has no padding");
  grid->padding.top = d.padding->top;
  grid->padding.left = d.padding->left;
  grid->padding.right = d.padding->right;
  grid->padding.bottom = d.padding->bottom;
  grid->cellSize = d.cellSize;
  grid->spacing = d.cellSpacing;
  grid->startCorner = static_cast<ui::GridLayoutGroup::Corner>(d.startCorner);
  grid->startAxis = static_cast<ui::GridLayoutGroup::StartAxis>(d.startAxis);
  grid->childAlignment = alignment;
  grid->constraint = constraint;
  grid->constraintCount = d.gridConstraintCount;
}

// Looks at direct children only and takes the first exact match. A missing child throws, which
// ends the whole Apply: the steps after the character strip are then not reached.
engine::GameObject& RequireChild(engine::GameObject* cell, const char* name) {
  for (engine::GameObject* c : cell->children())
    if (c->name() == name) return *c;
  throw std::runtime_error(std::string("the cell ") + cell->name() + " has no child " + name);
}

// Shared by a counter and its Arabic clone so that both get the same box and font size. An object
// without a text is still resized.
void SizeCounter(engine::GameObject& counter, const CharacterProgressData& p) {
  ui::RectTransform::Of(&counter)->sizeDelta = p.charVisitTxtboxWidthHeight;
  if (auto* t = counter.GetComponent<ui::Text>()) t->fontSize = p.charVisitCountTxtFontSize;
}

}  // namespace

const char* ToString(webGLScreenOrientationTypes o) {
  switch (o) {
    case webGLScreenOrientationTypes::Portrait:
      return "Portrait";
    case webGLScreenOrientationTypes::Landscape:
      return "Landscape";
    case webGLScreenOrientationTypes::None:
      break;
  }
  // None and a value outside the enum both end here.
  return "None";
}

// The method is registered by name because Start invokes it by that name. The page callback holds
// a Ref and tests it, so a message arriving after the component is gone is dropped.
void CheckWebGLQuizUI::Awake() {
  RegisterMethod("CheckForWebGLDesktop", [this] { CheckForWebGLDesktop(); });
  device::RegisterPageReceiver(kReceiver, kOrientationMessage,
                               [self = engine::Ref<CheckWebGLQuizUI>(this)](const std::string& text) {
                                 if (self) self->AutoCheckDeviceOrientationForQuizView(text);
                               });
}

void CheckWebGLQuizUI::Start() { Invoke("CheckForWebGLDesktop", 2.0f); }

void CheckWebGLQuizUI::OnDestroy() { device::UnregisterPageReceiver(kReceiver, kOrientationMessage); }

// Only the two exact words have an effect; other text is ignored. An orientation that is already
// current is not applied again.
void CheckWebGLQuizUI::AutoCheckDeviceOrientationForQuizView(const std::string& changeOrientationTo) {
  if (changeOrientationTo == "Landscape") {
    engine::Log::Error(std::string("Changing to Landscape View for non-mobile devices from : ") +
                       ui::Screen::orientationName());
    if (currentWebGLQuizOrientation != webGLScreenOrientationTypes::Landscape)
      SetQuizWebGLUI(webGLScreenOrientationTypes::Landscape);
  } else if (changeOrientationTo == "Portrait") {
    if (currentWebGLQuizOrientation != webGLScreenOrientationTypes::Portrait) {
      engine::Log::Error(std::string("Changing to Portrait View for mobile devices from : ") +
                         ui::Screen::orientationName());
      SetQuizWebGLUI(webGLScreenOrientationTypes::Portrait);
    }
  }
}

// Errors from Apply stop here and are logged, so a bad record can't break the caller. The
// orientation is stored beforehand and stays current even when Apply throws.
void CheckWebGLQuizUI::SetQuizWebGLUI(webGLScreenOrientationTypes orientation) {
  currentWebGLQuizOrientation = orientation;
  try {
    Apply(orientation);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Exception at the orientation setting for WebGL!!! -> ") + e.what());
  }
}

void CheckWebGLQuizUI::Apply(webGLScreenOrientationTypes orientation) {
  int index = -1;
  for (std::size_t i = 0; i < quizScreenSetting.size(); ++i)
    if (quizScreenSetting[i].orientationType == orientation) {
      index = static_cast<int>(i);
      break;
    }
  // Stored before the test, so a missing layout leaves -1 behind and CheckAnswersAlignment refuses
  // to use it.
  uiSettingIndex_ = index;
  if (index < 0) throw std::runtime_error(std::string("no layout for ") + ToString(orientation));
  const WebGLQuizScreenUIData& R = quizScreenSetting[static_cast<std::size_t>(index)];

  if (auto* strip = characterProgressGridHolder.get()) {
    const CharacterProgressData& p = R.characterProgressGridDetails;
    ApplyGrid(strip, p.gridDetails, text::TextAnchor::MiddleCenter, ui::GridLayoutGroup::Constraint::FixedRowCount);
    const bool arabic = engine::Preferences::GetString("SelectedLanguagePrefs") == "ar";
    for (engine::GameObject* cell : strip->gameObject()->children()) {
      ui::RectTransform::Of(&RequireChild(cell, "characterImg"))->localScale = p.characterImgLocalScale;
      engine::GameObject& counter = RequireChild(cell, "questCounterTxt");
      SizeCounter(counter, p);
      // In Arabic the visible counter is the clone under it, for example
      // "questCounterTxt_ArabicTranslator" under "questCounterTxt", so it has to be resized along
      // with its source.
      if (!arabic) continue;
      const std::string copyName = counter.name() + "_ArabicTranslator";
      for (engine::GameObject* c : counter.children())
        if (c->name().find(copyName) != std::string::npos) SizeCounter(*c, p);
    }
  }
  if (questionImgBoxHolder) questionImgBoxHolder->localScale = R.questionImageHolderScale;
  if (questionTextBoxHolder) questionTextBoxHolder->sizeDelta = R.questionTxtboxWidthHeight;
  if (auto* grid = answersGridHolder.get()) {
    // CheckAnswersAlignment may have turned the grid off to place answers itself; it must be on
    // again for the new settings to arrange them.
    grid->SetEnabled(true);
    ApplyGrid(grid, R.answersGridDetails, text::TextAnchor::UpperCenter,
              ui::GridLayoutGroup::Constraint::FixedColumnCount);
  }
  engine::Log::Error(std::string("New Orientation Set for : ") + ToString(orientation));
}

// Portrait leaves the arranging to the grid and only makes sure it is on. In landscape, two or
// three answers get fixed places; without a current question or a valid layout index nothing is
// moved.
void CheckWebGLQuizUI::CheckAnswersAlignment() {
  auto* grid = answersGridHolder.get();
  if (currentWebGLQuizOrientation == webGLScreenOrientationTypes::Portrait) {
    if (grid && !grid->enabled()) grid->SetEnabled(true);
    return;
  }
  if (currentWebGLQuizOrientation != webGLScreenOrientationTypes::Landscape || !grid) return;
  auto quiz = QuizMngr::Instance;
  if (!quiz || !quiz->currentAskedQuestion) return;
  // The two columns are 1700 apart with their middle at 594.8, so the third answer at 595 sits
  // centred, 350 below the first row. Two answers use the same columns at a height between those
  // rows.
  static const ui::Vector2 kThree[] = {{-255.2f, -225}, {1444.8f, -225}, {595, -575}};
  static const ui::Vector2 kTwo[] = {{-255.2f, -350}, {1444.8f, -350}};
  const std::size_t n = quiz->currentAskedQuestion->answers.size();
  const ui::Vector2* places = n == 3 ? kThree : n == 2 ? kTwo : nullptr;
  if (!places || uiSettingIndex_ < 0 || static_cast<std::size_t>(uiSettingIndex_) >= quizScreenSetting.size()) return;
  // The grid goes off before the children are moved, since an enabled layout group would put them
  // back in its own cells. The cell size is taken from the record because the grid no longer sets
  // it.
  grid->SetEnabled(false);
  const ui::Vector2 cell = quizScreenSetting[static_cast<std::size_t>(uiSettingIndex_)].answersGridDetails.cellSize;
  engine::GameObject* holder = grid->gameObject();
  // Bounded by the child count as well, in case the holder has fewer children than the question
  // has answers.
  for (std::size_t i = 0; i < n && static_cast<int>(i) < holder->childCount(); ++i) {
    auto* rt = ui::RectTransform::Of(holder->GetChild(static_cast<int>(i)));
    rt->anchoredPosition = places[i];
    rt->sizeDelta = cell;
  }
}

void WebGLScreenFix::Start() { StartRoutine(Fix()); }

engine::Routine WebGLScreenFix::Fix() {
  co_await engine::Seconds(0.25);
  // One long side is enough: 3840 by 2160 gives 0.5, while 2560 by 1440 leaves the scale as it
  // was.
  if (ui::Screen::width() >= 3000 || ui::Screen::height() >= 3000) screenScale_ = 0.5f;
  // Only a browser page has a display density to scale; the desktop window keeps its pixels.
}

// The receiver is registered under fixed names, and OnDestroy must use the same pair to remove it.
// The Ref is tested for the same reason as in CheckWebGLQuizUI.
void DeviceOrientation::Awake() {
  device::RegisterPageReceiver("DeviceOrientation", "IsWebGLOrientationLandscape",
                               [self = engine::Ref<DeviceOrientation>(this)](const std::string& text) {
                                 if (self) self->IsWebGLOrientationLandscape(text);
                               });
}

void DeviceOrientation::OnDestroy() {
  device::UnregisterPageReceiver("DeviceOrientation", "IsWebGLOrientationLandscape");
}

// The orientation received is ignored: the call only logs and changes no layout.
void DeviceOrientation::IsWebGLOrientationLandscape(const std::string& /*recvdOrientation*/) {
  engine::Log::Error("This setting does not support non-WebGL Platform");
}

}  // namespace zorvik
