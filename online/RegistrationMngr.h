#pragma once
// The second registration form (name, e-mail, age), kept across scene loads. The lobby's own form is the one
// whose data reach the room; this one only hands its record to the quiz.
#include "core/User.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Text.h"

namespace zorvik {

class RegistrationMngr : public engine::Component {
 public:
  static engine::Ref<RegistrationMngr> Instance;

  engine::Ref<engine::GameObject> splashCanvas, registrationView, threatsViewCanvas, waitingApprovalView,
      registrationCanvas, serverWaitingCanvas, threatsViewMngrRef;
  User user;
  engine::Ref<engine::Component> tutorialMngrRef;
  engine::Ref<ui::Text> invalidTxt;
  engine::Ref<ui::InputField> nameInput, emailInput, ageInput;
  engine::Ref<ui::Button> submitBtn;
  bool regBtnPressed = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void SubmitRegisterBtnClick();
  void SendUserInfo();
  void SetupGameMode();
  void ShowImageViewer();
  void HideImageViewer();
  void ShowRegistrationView();
  void HideRegistrationView();
  bool SubmitAllowed();

 private:
  void FinishRegistration();
};

}  // namespace zorvik
