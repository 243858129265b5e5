/*
 * Runs a registration form that survives scene loads and publishes the resulting user on the bus.
 * The first instance stays as the singleton; a later one hands over its scene references in Awake
 * and destroys itself. FixedUpdate keeps the submit button in step with SubmitAllowed, and a click
 * turns the fields into the user, which FinishRegistration publishes after hiding the views. Bus
 * messages can also move the form to its waiting view or finish it.
 */
#include "online/RegistrationMngr.h"

#include <charconv>

#include "core/Bus.h"
#include "device/Device.h"
#include "engine/Log.h"
#include "ui/EventSystem.h"
#include "engine/Preferences.h"
#include "game/quiz/SFXManager.h"
#include "online/SpecialClass.h"
#include "ui/InputField.h"

namespace zorvik {

using engine::Log;

engine::Ref<RegistrationMngr> RegistrationMngr::Instance;

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
// An unset field counts as not focused, so callers need no null test of their own.
bool Editing(const engine::Ref<ui::InputField>& f) { return f && f->isFocused(); }
}  // namespace

void RegistrationMngr::Awake() {
  gameObject()->DontDestroyOnLoad();
  if (!Instance) {
    Instance = this;
    return;
  }
  // Awake on the survivor itself must stop here, or it would go on to destroy its own object.
  if (Instance.get() == this) return;
  // The survivor's scene references died with the last scene: it takes this load's ones. Only the ones set
  // here, so a reference the new scene already gave the survivor itself (the tutorial manager) stays.
  RegistrationMngr& kept = *Instance;
  // Generic because the references have different types; an empty source leaves the survivor's
  // value alone.
  auto take = [](auto& into, const auto& from) {
    if (from) into = from;
  };
  take(kept.splashCanvas, splashCanvas);
  take(kept.registrationView, registrationView);
  take(kept.threatsViewCanvas, threatsViewCanvas);
  take(kept.waitingApprovalView, waitingApprovalView);
  take(kept.registrationCanvas, registrationCanvas);
  take(kept.serverWaitingCanvas, serverWaitingCanvas);
  take(kept.threatsViewMngrRef, threatsViewMngrRef);
  take(kept.tutorialMngrRef, tutorialMngrRef);
  take(kept.invalidTxt, invalidTxt);
  take(kept.nameInput, nameInput);
  take(kept.emailInput, emailInput);
  take(kept.ageInput, ageInput);
  take(kept.submitBtn, submitBtn);
  engine::Destroy(gameObject());
}

void RegistrationMngr::OnDestroy() {
  // The duplicate destroyed in Awake also comes through here, and must not clear the reference to
  // the survivor.
  if (Instance.get() == this) Instance.reset();
}

void RegistrationMngr::Start() {
  device::SetSleepTimeout(device::kNeverSleep);
  SubscribeBus(this, BusHandlers()
                         .OnMessage(MSG_ID::REGSTRATN_SUCCESS,
                                    [this](const RXMsg& msg) {
                                      // The payload is tested twice: first that it is a bool at
                                      // all, then its value. A false answer leaves the form on
                                      // screen.
                                      auto ok = msg.data().As<bool>();
                                      if (!ok) return;
                                      if (*ok) {
                                        Log::Error("User Registered");
                                        SetActive(registrationView, false);
                                        SetActive(waitingApprovalView, true);
                                        Log::Error("Waiting for Approval from SERVER");
                                      } else {
                                        Log::Error("User Can't Register");
                                      }
                                    })
                         .On<MSG_ID::APPROVAL_GRANTED_TO_START_PLAYING>([this] { FinishRegistration(); }));
}

// One press moves the focus one field on, from age back to name; the else-if chain stops a field
// activated here from passing it on in the same frame.
void RegistrationMngr::Update() {
  if (!ui::Input::GetKeyDown(ui::Key::Tab)) return;
  if (Editing(nameInput)) {
    if (emailInput) emailInput->ActivateInputField();
  } else if (Editing(emailInput)) {
    if (ageInput) ageInput->ActivateInputField();
  } else if (Editing(ageInput)) {
    if (nameInput) nameInput->ActivateInputField();
  }
}

// Also switches the invalid note, so asking has a visible effect. An empty e-mail returns before
// the note is touched, and regBtnPressed keeps the button off after a submit.
bool RegistrationMngr::SubmitAllowed() {
  if (!emailInput || emailInput->text().empty()) return false;
  engine::GameObject* note = invalidTxt ? invalidTxt->gameObject() : nullptr;
  if (!MatchEmailPattern(emailInput->text())) {
    if (note && !note->activeSelf()) note->SetActive(true);
    return false;
  }
  if (note && note->activeSelf()) note->SetActive(false);
  // Without the terms screen in the scene there is no consent to give.
  return nameInput && !nameInput->text().empty() && ageInput && !ageInput->text().empty() && !regBtnPressed;
}

void RegistrationMngr::FixedUpdate() {
  if (submitBtn) submitBtn->interactable = SubmitAllowed();
}

// Name and e-mail are not checked again here: the button being interactable stands for that. Only
// the age can still refuse the click, and the sound has played by then.
void RegistrationMngr::SubmitRegisterBtnClick() {
  if (SFXManager* sfx = SFXManager::Instance.get()) sfx->PlayOneShotSound(SFXManager::SoundTrack::RegistrationBtn, false);
  const std::string ageText = ageInput ? ageInput->text() : "";
  int age = 0;
  const char* end = ageText.data() + ageText.size();
  auto [p, ec] = std::from_chars(ageText.data(), end, age);
  // The whole text must be one int. "42" passes, "42a" stops before the end, and "99999999999" is
  // out of range; each refusal leaves user and regBtnPressed unchanged.
  if (ageText.empty() || ec != std::errc() || p != end) return;
  user = User(nameInput ? nameInput->text() : "", emailInput ? emailInput->text() : "", age);
  regBtnPressed = true;
  FinishRegistration();
}

// Sends the user as it stands, without reading the input fields.
void RegistrationMngr::SendUserInfo() {
  regBtnPressed = true;
  FinishRegistration();
}

void RegistrationMngr::FinishRegistration() {
  SetActive(registrationView, false);
  SetActive(waitingApprovalView, false);
  SetActive(registrationCanvas, false);
  // A copy is published, so a later change to user does not reach those who received this one.
  // Each call publishes again, whether it comes from a submit or from the approval message.
  PublishBus<MSG_ID::SET_USER_STATS_ATSTART>(this, std::make_shared<User>(user));
}

void RegistrationMngr::SetupGameMode() {
  const std::string mode = engine::Preferences::GetString("SelectedMode");
  // No stored mode counts as the game mode. Any other unknown text opens neither view, but the
  // waiting canvas is still hidden below.
  if (mode.empty() || mode == "GameMode") {
    // When the canvas is already up its views stay as they are, so a player waiting for approval
    // is not sent back to the form.
    if (!(registrationCanvas && registrationCanvas->activeSelf())) {
      SetActive(registrationCanvas, true);
      SetActive(registrationView, true);
      SetActive(waitingApprovalView, false);
    }
  } else if (mode == "ShowThreats") {
    ShowImageViewer();
  }
  SetActive(serverWaitingCanvas, false);
}

void RegistrationMngr::ShowImageViewer() {
  // The canvas being active marks the viewer as open, so a repeated call changes nothing.
  if (threatsViewCanvas && threatsViewCanvas->activeSelf()) return;
  SetActive(threatsViewMngrRef, true);
  SetActive(threatsViewCanvas, true);
}

void RegistrationMngr::HideImageViewer() {
  if (!(threatsViewCanvas && threatsViewCanvas->activeSelf())) return;
  SetActive(threatsViewMngrRef, false);
  SetActive(threatsViewCanvas, false);
}

// Unlike SetupGameMode, this returns to the form even when the approval view is showing.
void RegistrationMngr::ShowRegistrationView() {
  SetActive(registrationCanvas, true);
  SetActive(registrationView, true);
  SetActive(waitingApprovalView, false);
}

// Hides the same three views as FinishRegistration but publishes nothing.
void RegistrationMngr::HideRegistrationView() {
  SetActive(registrationCanvas, false);
  SetActive(registrationView, false);
  SetActive(waitingApprovalView, false);
}

}  // namespace zorvik
