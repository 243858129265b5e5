// LobbyManager2: the registration form, the saved form and the player record taken from it.
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "online/HostJoinRoomManager.h"
#include "online/LobbyManager2.h"
#include "online/SpecialClass.h"
#include "ui/Button.h"
#include "ui/InputField.h"

namespace zorvik {

using engine::Log;
using engine::Preferences;

namespace {
// Moves registration data between the form's input fields, the player record and the preferences.
// On submission the fields are copied into members, the local player gets a nickname, the record
// is published and the form is saved; a later visit can offer that saved form in a popup and fill
// the fields from it. The submit button is recomputed from the fields, the consent tick and
// regBtnPressed, which ShowRegistrationView clears. Missing scene objects are tolerated throughout
// by the null-checking helpers.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
std::string FieldText(const engine::Ref<ui::InputField>& f) { return f ? f->text() : std::string(); }
}  // namespace

bool LobbyManager2::ConsentTicked() const { return ConsentIsTicked(gdprHolder.get()); }

void LobbyManager2::CheckIfCanLoadUserRegData() {
  UpdateDataParser* parser = UpdateDataParser::Instance.get();
  const CampaignsUpdateData* list = parser ? parser->campaignsUpdateDataObj() : nullptr;
  const bool listStored = list && !list->campaigns.empty();
  // The offer needs the flag, a stored list with at least one campaign and the saved form's key.
  // If one is missing, the call below still runs with false and so hides a popup left open.
  const bool offer = Preferences::GetInt("isInitialData", 0) != 0 && listStored && Preferences::HasKey("SavedRegFillData");
  ShowHideRegFillDataPopup(offer);
}

void LobbyManager2::ShowHideRegFillDataPopup(bool _activeStatus) {
  UpdateAPIManager* content = UpdateAPIManager::Instance.get();
  const bool busy = content && content->isDownloadingNow;
  // A running download turns a request to show into a hide: true with isDownloadingNow set gives
  // false. Without an UpdateAPIManager nothing counts as busy.
  SetActive(registrationDataFillPopup, _activeStatus && !busy);
}

void LobbyManager2::UserRegistrationDataSelectionBtnClick(bool isExistingUser) {
  ShowHideRegFillDataPopup(false);
  if (isExistingUser) FillFormFromSaved(playerNameInput.get(), emailInput.get(), divisionInput.get(), gdprHolder.get());
}

bool LobbyManager2::HasAllInputFields() {
  return FormIsComplete(FieldText(playerNameInput), FieldText(emailInput), FieldText(divisionInput), invalidTxt.get());
}

void LobbyManager2::EnableSubmitButton() {
  if (!createRoomBtn) return;
  auto* button = createRoomBtn->GetComponent<ui::Button>();
  if (!button) return;
  // HasAllInputFields stands first because && stops at the first false; this way it runs with
  // invalidTxt on each pass, even after the button was pressed.
  button->interactable = HasAllInputFields() && !regBtnPressed && ConsentTicked();
}

void LobbyManager2::TabNavBtn() { TabToNextField(playerNameInput.get(), emailInput.get(), divisionInput.get()); }

void LobbyManager2::ShowHostOrJoinScreenBtnClick() {
  if (HostJoinRoomManager* hj = HostJoinRoomManager::instance.get()) hj->ShowMainHostJoinScreen();
  SetActive(apiUpdateBtn, false);
  SetActive(regInputFieldHolder, false);
  SetActive(gdprHolder, false);
  SetActive(createRoomBtn, false);
}

void LobbyManager2::SetAndSubmitNewPlayerData() {
  m_PlayerName = FieldText(playerNameInput);
  m_PlayerEmail = FieldText(emailInput);
  // This form has no age field, so the age becomes the one-character string "0".
  m_PlayerAge.assign(1, '0');
  m_PlayerDivision = FieldText(divisionInput);
  auto& c = client();
  // The user id keeps equal names apart: "Anna" with id "42" becomes "Anna_42". This must precede
  // the publishing call, which reads the nickname back from the player.
  c.localPlayer().setNickName(m_PlayerName + "_" + c.localPlayer().userId());

  PublishNewPlayerRecord(this, m_PlayerName, c.localPlayer().nickName(), m_PlayerEmail, m_PlayerDivision);
  WriteSavedRegForm(FieldText(playerNameInput), FieldText(emailInput), FieldText(divisionInput));
}

void LobbyManager2::ShowRegistrationView() {
  SetActive(createRoomBtn, true);
  // Without this reset, EnableSubmitButton would keep the button off after a return to the form.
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
  client().localPlayer().setNickName(value);
}

void LobbyManager2::RequiredStepToCheckNameScreen() {
  Log::Error("Player name not saved -> So show registration screen");
  ShowRegistrationView();
}

}  // namespace zorvik
