// LobbyManager2: the registration form, the saved form and the player record taken from it.
#include <memory>

#include "core/Bus.h"
#include "core/User.h"
#include "core/UserRegistrationData.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "content/GDRPScreenCtrl.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "online/HostJoinRoomManager.h"
#include "online/LobbyManager2.h"
#include "online/SpecialClass.h"
#include "ui/Button.h"
#include "ui/Toggle.h"
#include "ui/InputField.h"

namespace zorvik {

using engine::Log;
using engine::Preferences;

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
std::string FieldText(const engine::Ref<ui::InputField>& f) { return f ? f->text() : std::string(); }
bool Editing(const engine::Ref<ui::InputField>& f) { return f && f->isFocused(); }

// The holder itself is searched before its children, so a toggle placed on it wins.
ui::Toggle* ConsentToggle(engine::GameObject* holder) {
  if (!holder) return nullptr;
  if (auto* t = holder->GetComponent<ui::Toggle>()) return t;
  return holder->GetComponentInChildren<ui::Toggle>(true);
}
}  // namespace

// When the terms screen exists its flag decides alone and the toggle is not looked at. Without
// either of them consent counts as not given.
bool LobbyManager2::ConsentTicked() const {
  if (GDRPScreenCtrl* terms = GDRPScreenCtrl::Instance.get()) return terms->isGDRPSelected;
  ui::Toggle* t = ConsentToggle(gdprHolder.get());
  return t && t->isOn();
}

void LobbyManager2::CheckIfCanLoadUserRegData() {
  UpdateDataParser* parser = UpdateDataParser::Instance.get();
  const CampaignsUpdateData* list = parser ? parser->campaignsUpdateDataObj() : nullptr;
  const bool listStored = list && !list->campaigns.empty();
  // Three conditions must hold: a form was submitted before (SetAndSubmitNewPlayerData sets the
  // flag), a campaign list with entries is stored, and the saved form is there.
  const bool offer = Preferences::GetInt("isInitialData", 0) != 0 && listStored && Preferences::HasKey("SavedRegFillData");
  ShowHideRegFillDataPopup(offer);
}

void LobbyManager2::ShowHideRegFillDataPopup(bool _activeStatus) {
  UpdateAPIManager* content = UpdateAPIManager::Instance.get();
  const bool busy = content && content->isDownloadingNow;
  // A running download suppresses the popup but never blocks hiding it.
  SetActive(registrationDataFillPopup, _activeStatus && !busy);
}

void LobbyManager2::UserRegistrationDataSelectionBtnClick(bool isExistingUser) {
  // Closed for both answers; declining leaves the input fields as they are.
  ShowHideRegFillDataPopup(false);
  if (!isExistingUser) return;
  const std::string saved = Preferences::GetString("SavedRegFillData");
  std::string error;
  auto data = json::TryRead<UserRegistrationData>(saved, &error);
  // An unreadable form is logged and dropped before any input field has been changed.
  if (!data) {
    Log::Error("Saved registration form unreadable: " + error);
    return;
  }
  // A value absent from the saved form clears its field rather than keeping what was typed.
  if (playerNameInput) playerNameInput->SetText(data->userName.value_or(""));
  if (emailInput) emailInput->SetText(data->userEmail.value_or(""));
  if (divisionInput) divisionInput->SetText(data->userDivision.value_or(""));
  if (ui::Toggle* t = ConsentToggle(gdprHolder.get())) t->SetIsOn(true);
}

// More than a query: it also shows or hides the invalid-email note. An empty email makes the form
// incomplete without touching the note.
bool LobbyManager2::HasAllInputFields() {
  const std::string email = FieldText(emailInput);
  if (email.empty()) return false;
  engine::GameObject* note = invalidTxt ? invalidTxt->gameObject() : nullptr;
  if (!MatchEmailPattern(email)) {
    // The activeSelf test avoids switching the note again on each poll, as this runs from
    // FixedUpdate.
    if (note && !note->activeSelf()) note->SetActive(true);
    return false;
  }
  if (note && note->activeSelf()) note->SetActive(false);
  return !FieldText(playerNameInput).empty() && !FieldText(divisionInput).empty();
}

void LobbyManager2::EnableSubmitButton() {
  if (!createRoomBtn) return;
  auto* button = createRoomBtn->GetComponent<ui::Button>();
  if (!button) return;
  // HasAllInputFields stands first so that && cannot skip it; otherwise the email note would stop
  // updating while consent is missing or the button was already pressed.
  button->interactable = HasAllInputFields() && !regBtnPressed && ConsentTicked();
}

// Cycles name, email, division and back to name. The else chain limits one key press to one step,
// even if focus moves at once.
void LobbyManager2::TabNavBtn() {
  if (Editing(playerNameInput)) {
    if (emailInput) emailInput->ActivateInputField();
  } else if (Editing(emailInput)) {
    if (divisionInput) divisionInput->ActivateInputField();
  } else if (Editing(divisionInput)) {
    if (playerNameInput) playerNameInput->ActivateInputField();
  }
}

void LobbyManager2::ShowHostOrJoinScreenBtnClick() {
  if (HostJoinRoomManager* hj = HostJoinRoomManager::instance.get()) hj->ShowMainHostJoinScreen();
  SetActive(apiUpdateBtn, false);
  SetActive(regInputFieldHolder, false);
  SetActive(gdprHolder, false);
  SetActive(createRoomBtn, false);
}

// Order matters: the nickname is set first because the record reads it back as userInternalName,
// and the quiz gets the record before the new user is announced on the bus.
void LobbyManager2::SetAndSubmitNewPlayerData() {
  m_PlayerName = FieldText(playerNameInput);
  m_PlayerEmail = FieldText(emailInput);
  // Age is not taken from the form: it is the text "0" here, the number 0 in the record, and no
  // value in the saved form.
  m_PlayerAge.assign(1, '0');
  m_PlayerDivision = FieldText(divisionInput);
  auto& c = client();
  // Appending the user id tells apart players who typed the same name: "Ann" with id "7" becomes
  // "Ann_7".
  c.localPlayer().setNickName(m_PlayerName + "_" + c.localPlayer().userId());

  auto user = std::make_shared<User>();
  user->username = m_PlayerName;
  user->userInternalName = c.localPlayer().nickName();
  user->userEmail = m_PlayerEmail;
  user->userAge = 0;
  user->division = m_PlayerDivision;
  if (QuizMngr* quiz = QuizMngr::Instance.get()) {
    quiz->userInGameDetails = user;
    quiz->SetCatgrySavingDataList();
  }
  PublishBus<MSG_ID::CC_ADD_NEW_USER>(this, user);

  UserRegistrationData saved;
  saved.userName = FieldText(playerNameInput);
  saved.userEmail = FieldText(emailInput);
  saved.userAge = std::nullopt;
  saved.userDivision = FieldText(divisionInput);
  // Read back by UserRegistrationDataSelectionBtnClick, so the key has to stay the same in both
  // places and in CheckIfCanLoadUserRegData.
  Preferences::SetString("SavedRegFillData", json::Write(saved));
  if (Preferences::GetInt("isInitialData", 0) == 0) Preferences::SetInt("isInitialData", 1);
  Preferences::Save();
}

void LobbyManager2::ShowRegistrationView() {
  SetActive(createRoomBtn, true);
  // Without this reset EnableSubmitButton would keep the submit button disabled after a return to
  // the form.
  regBtnPressed = false;
  SetActive(playersListScreen, false);
  SetActive(regInputFieldHolder, true);
  SetActive(gdprHolder, true);
  SetActive(apiUpdateBtn, true);
  SetActive(createRoomBtn, true);
}

void LobbyManager2::HideRegistrationView() {
  SetActive(createRoomBtn, false);
  SetActive(playersListScreen, false);
  SetActive(regInputFieldHolder, false);
  SetActive(gdprHolder, false);
  SetActive(apiUpdateBtn, false);
}

void LobbyManager2::SetPlayerName(const std::string& value) {
  m_PlayerName = value;
  Log::Error("Current name value: " + value);
  // Uses the bare value, without the user id suffix that SetAndSubmitNewPlayerData adds.
  client().localPlayer().setNickName(value);
}

void LobbyManager2::RequiredStepToCheckNameScreen() {
  Log::Error("Player name not saved -> So show registration screen");
  ShowRegistrationView();
}

}  // namespace zorvik
