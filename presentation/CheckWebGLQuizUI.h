#pragma once
// The quiz screen's browser layouts: one record per page orientation (question box, picture, answers grid
// and category progress strip), applied when the page reports its orientation; the display-density fix for
// very large screens; and the receiver of the page's orientation message.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "game/loaders/QuestionBank.h"
#include "presentation/GridDetails.h"
#include "ui/Layout.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace zorvik {

enum class webGLScreenOrientationTypes { None = 0, Portrait = 1, Landscape = 2 };
const char* ToString(webGLScreenOrientationTypes o);

struct WebGLQuizScreenUIData {
  webGLScreenOrientationTypes orientationType = webGLScreenOrientationTypes::None;
  ui::Vector2 gdprTextWidthHeight{};
  ui::Vector2 questionTxtboxWidthHeight{};
  ui::Vector3 questionImageHolderScale{1, 1, 1};
  GridDetails answersGridDetails;
  CharacterProgressData characterProgressGridDetails;
};

class CheckWebGLQuizUI : public engine::Component {
 public:
  engine::Ref<ui::RectTransform> questionTextBoxHolder;
  engine::Ref<ui::RectTransform> questionImgBoxHolder;
  engine::Ref<ui::GridLayoutGroup> answersGridHolder;
  engine::Ref<ui::GridLayoutGroup> characterProgressGridHolder;
  webGLScreenOrientationTypes currentWebGLQuizOrientation = webGLScreenOrientationTypes::None;
  std::vector<WebGLQuizScreenUIData> quizScreenSetting;
  engine::Ref<ui::RectTransform> gdprTextObj;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void CheckForWebGLDesktop() {}
  // Page message: "Landscape" or "Portrait" (exactly); anything else is ignored.
  void AutoCheckDeviceOrientationForQuizView(const std::string& changeOrientationTo);
  void SetQuizWebGLUI(webGLScreenOrientationTypes orientation);
  void CheckAnswersAlignment();
  int uiSettingIndex() const { return uiSettingIndex_; }

 private:
  void Apply(webGLScreenOrientationTypes orientation);
  int uiSettingIndex_ = 0;
};

class WebGLScreenFix : public engine::Component {
 public:
  void Start() override;
  float screenScale() const { return screenScale_; }

 private:
  engine::Routine Fix();
  float screenScale_ = 1;
};

class DeviceOrientation : public engine::Component {
 public:
  engine::Ref<CheckWebGLQuizUI> quizWebGLUIRef;
  void Awake() override;
  void OnDestroy() override;
  void IsWebGLOrientationLandscape(const std::string& recvdOrientation);
};

}  // namespace zorvik
