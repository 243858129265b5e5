// The settings menu of the content manager: the sliding sub-menu, the update and content views, the campaign
// and language choices with their stored keys and events, the content-loaded message and the menu lock.
#include <algorithm>
#include <string>
#include <vector>

#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "game/loaders/UITextHolder.h"
#include "presentation/SubMenuButtonMover.h"

namespace zorvik {

using engine::Log;
using engine::Preferences;

namespace {

// A reference that leads to no object is passed over, so a scene may leave out parts of the menu.
void SetActive(engine::Ref<engine::GameObject>& go, bool on) {
  if (auto* g = go.get()) g->SetActive(on);
}
// Does the same for a component, by switching the object it sits on.
template <class T>
void SetActiveOf(engine::Ref<T>& c, bool on) {
  if (auto* p = c.get()) p->gameObject()->SetActive(on);
}

// The text of the option the dropdown shows; nullptr when it has none to show.
const std::string* ChosenOption(const ui::Dropdown* dd) {
  // The value is checked against the options because it may point outside them. The pointer
  // returned leads into the dropdown's own list and is lost when the options are replaced.
  if (!dd || dd->options.empty()) return nullptr;
  const int v = dd->value();
  if (v < 0 || v >= static_cast<int>(dd->options.size())) return nullptr;
  return &dd->options[static_cast<std::size_t>(v)].text;
}

int IndexOfOption(const ui::Dropdown& dd, const std::string& text) {
  for (std::size_t i = 0; i < dd.options.size(); ++i)
    if (dd.options[i].text == text) return static_cast<int>(i);
  // An unknown text selects the first option.
  return 0;
}

// Raises the announcement when `key` was last announced with another value (or never).
bool Announce(const char* lastKey, const char* key) {
  const bool hasLast = Preferences::HasKey(lastKey);
  const std::string current = Preferences::GetString(key);
  // The new value is stored as announced at once, so a repeated call gives false: with last "A"
  // and current "B" the first call returns true and the second false. If neither key was ever
  // stored, there is nothing to announce.
  if ((hasLast && Preferences::GetString(lastKey) != current) || (!hasLast && Preferences::HasKey(key))) {
    Preferences::SetString(lastKey, current);
    Preferences::Save();
    return true;
  }
  return false;
}

}  // namespace

// True only when every question has an entry in this language, whatever that entry's text is. One
// question without it is enough for false, and a campaign with no questions gives true.
bool UpdateAPIManager::DoesCampaignTranslationHaveAnyQuestion(const CampaignData& campaign,
                                                              const std::string& language) {
  return std::all_of(campaign.questions.begin(), campaign.questions.end(), [&](const QuestionsUpdateData& q) {
    return std::any_of(q.translations.begin(), q.translations.end(),
                       [&](const QuestionTranslations& t) { return t.language && *t.language == language; });
  });
}

// Each call flips between shown and hidden. It also sets the menu state, so callers that open a
// view set their own state afterwards.
void UpdateAPIManager::APISubMenuAnimateBtnClick() {
  flipflop_ = !flipflop_;
  currentApiMenuState = flipflop_ ? APIMenuState::SubMenu : APIMenuState::None;
  StartRoutine(AnimateSubMenu(flipflop_));
}

// Moves the buttons one after another, 0.1 seconds apart, so five of them take half a second. A
// missing button still uses up its turn. The size is read again after each wait.
engine::Routine UpdateAPIManager::AnimateSubMenu(bool show) {
  for (std::size_t i = 0; i < apiSettingSubMenuBtnsToMove.size(); ++i) {
    if (auto* go = apiSettingSubMenuBtnsToMove[i].get())
      if (auto* mover = go->GetComponent<SubMenuButtonMover>()) mover->ShowHideSubMenu(show);
    co_await engine::Seconds(0.1);
  }
}

void UpdateAPIManager::ClickOpenUpdateMenu() {
  APISubMenuAnimateBtnClick();
  // This must follow the call above, which sets the state to SubMenu or None.
  currentApiMenuState = APIMenuState::Update;
  SetActiveOf(APIUpdateBtn, true);
  SetActive(selectContentTextGO, false);
  SetActiveOf(campaignDropDown, false);
  SetActiveOf(languageDropDown, false);
  SetActive(updateMenuGO, true);
}

void UpdateAPIManager::ClickOpenContentChangeMenu() {
  APISubMenuAnimateBtnClick();
  currentApiMenuState = APIMenuState::ChangeContent;
  SetActive(selectContentTextGO, true);
  SetActiveOf(APIUpdateBtn, false);
  // Started under a name so that CloseBtnClick can stop it. The lists are filled below, before the
  // first dropdown appears.
  StartRoutine("ShowDropDowns", ShowDropDowns());
  SetActive(updateMenuGO, true);
  FillDropDownValues();
}

// The campaign dropdown appears after 1.8 seconds and the language dropdown at 2.2.
engine::Routine UpdateAPIManager::ShowDropDowns() {
  co_await engine::Seconds(1.8);
  SetActiveOf(campaignDropDown, true);
  co_await engine::Seconds(0.4);
  SetActiveOf(languageDropDown, true);
}

void UpdateAPIManager::CloseBtnClick(engine::GameObject* panelToHide) {
  // Stopped first; otherwise a menu closed within those 2.2 seconds would have its dropdowns
  // switched on again.
  StopRoutine("ShowDropDowns");
  SetActive(selectContentTextGO, false);
  SetActiveOf(APIUpdateBtn, false);
  SetActiveOf(campaignDropDown, false);
  SetActiveOf(languageDropDown, false);
  if (panelToHide) panelToHide->SetActive(false);
  SetActive(memoryScreenGO, false);
  for (ui::Text* t : {downloadStatusTxt.get(), campaignSelectionMsgTxt.get()})
    if (t) {
      t->gameObject()->SetActive(false);
      t->text.clear();
    }
  currentApiMenuState = APIMenuState::None;
}

// Rebuilds both dropdowns from the parser's campaign list and brings the stored choices in line
// with it. The campaign has to be settled first, since the languages offered are its own. Without
// a list the language dropdown ends up empty and the campaign dropdown stays as it was.
void UpdateAPIManager::FillDropDownValues() {
  ui::Dropdown* campaigns = campaignDropDown.get();
  ui::Dropdown* languages = languageDropDown.get();
  if (languages) languages->ClearOptions();
  auto* parser = UpdateDataParser::Instance.get();
  const CampaignsUpdateData* list = parser ? parser->campaignsUpdateDataObj() : nullptr;
  if (!list || list->campaigns.empty()) return;

  // A stored name the list no longer has (a run dropped it) falls back to the first campaign.
  const CampaignData* current = parser->FindCampaign(Preferences::GetString("SelectedCampaignPrefs"));
  if (!current) {
    current = &list->campaigns.front();
    Preferences::SetString("SelectedCampaignPrefs", current->name.value_or(""));
    Preferences::Save();
  }
  campaignID = current->id;

  // The campaign options follow the list, so a name no longer held cannot be chosen.
  std::vector<std::string> names;
  // Unnamed campaigns are left out, and a repeated name is offered once.
  for (const auto& c : list->campaigns)
    if (c.name && std::find(names.begin(), names.end(), *c.name) == names.end()) names.push_back(*c.name);
  if (campaigns) {
    campaigns->ClearOptions();
    campaigns->AddOptions(names);
  }

  Log::Info("Total Language: " + std::to_string(current->translations.size()));
  std::vector<std::string> codes;
  for (const auto& t : current->translations) {
    // A language is offered only if every question of the campaign has an entry in it.
    if (!t.language || !DoesCampaignTranslationHaveAnyQuestion(*current, *t.language)) continue;
    Log::Info("Language: " + *t.language);
    codes.push_back(*t.language);
  }
  if (languages) languages->AddOptions(codes);

  if (campaigns) campaigns->SetValue(IndexOfOption(*campaigns, Preferences::GetString("SelectedCampaignPrefs")));
  // Only an empty choice is filled in. CampaignSelectionChange deletes the key before calling this
  // method, so a new campaign starts with its first offered language.
  if (Preferences::GetString("SelectedLanguagePrefs").empty() && !codes.empty()) {
    Preferences::SetString("SelectedLanguagePrefs", codes.front());
    Preferences::Save();
  }
  if (languages) languages->SetValue(IndexOfOption(*languages, Preferences::GetString("SelectedLanguagePrefs")));
}

// Stores the chosen campaign, drops the old language, rebuilds the dropdowns and then tells the
// subscribers.
void UpdateAPIManager::CampaignSelectionChange() {
  const std::string* chosen = ChosenOption(campaignDropDown.get());
  if (!chosen) return;
  // A copy is needed: chosen points into the dropdown's options, which FillDropDownValues clears
  // before the name is used again.
  const std::string name = *chosen;
  Log::Info("Pressing -> Previous Campaign : " + Preferences::GetString("SelectedCampaignPrefs"));
  Preferences::SetString("SelectedCampaignPrefs", name);
  Preferences::Save();
  if (auto* parser = UpdateDataParser::Instance.get()) StartRoutine("CheckCampaignFile", parser->CheckCampaignFile());
  // This has to come before the refill, which sets a default language only when none is stored.
  Preferences::DeleteKey("SelectedLanguagePrefs");
  Preferences::Save();
  FillDropDownValues();
  // Raised after the refill, so subscribers that read the preferences find the new campaign's
  // language.
  if (onCampaignChanged.HasSubscribers()) onCampaignChanged.Raise(name);
  // True only when this campaign differs from the one last announced, so choosing the same one
  // again asks for no message.
  needToShowContentUpdMsg = Announce("LastSelectedCampaignPrefs", "SelectedCampaignPrefs");
}

void UpdateAPIManager::LanguageSelectionChange() {
  const std::string* chosen = ChosenOption(languageDropDown.get());
  if (!chosen) return;
  // Copied because chosen points into the options, and the text is still needed after the
  // subscribers have run.
  const std::string lang = *chosen;
  Log::Info("$$$$$$$$ cur lang1: " + lang);
  Preferences::SetString("SelectedLanguagePrefs", lang);
  Preferences::Save();
  Log::Info("$$$$$$$$ cur lang2: " + Preferences::GetString("SelectedLanguagePrefs"));
  if (auto* parser = UpdateDataParser::Instance.get()) StartRoutine("CheckCampaignFile", parser->CheckCampaignFile());
  // The language is stored before this, so a subscriber may read it from the preferences or take
  // the argument.
  if (onLangChanged.HasSubscribers()) onLangChanged.Raise(lang);
  needToShowContentUpdMsg = Announce("LastSelectedLanguagePrefs", "SelectedLanguagePrefs");
}

// Shows the message for six seconds and then clears it. An empty name or a running download hides
// it instead.
engine::Routine UpdateAPIManager::ShowHideCampaignContentLoadedMessage(std::string campaignName) {
  ui::Text* msg = campaignSelectionMsgTxt.get();
  if (!msg) co_return;
  if (campaignName.empty() || isDownloadingNow) {
    msg->gameObject()->SetActive(false);
    co_return;
  }
  // Stays empty when no interface text has a matching identifier; the message then shows just the
  // names. Campaign "Demo" in "en" gives "Demo - en" in quotes, followed by the loaded text.
  std::string loaded;
  if (auto* holder = UITextHolder::Instance.get())
    for (const auto& field : holder->allText)
      if (field.uiTextIdentifiers.find("campaignLoadedTxt") != std::string::npos) {
        loaded = holder->GetUITextByIndentifier(field.uiTextIdentifiers);
        break;
      }
  msg->text = "\"" + campaignName + " - " + Preferences::GetString("SelectedLanguagePrefs") + "\" " + loaded;
  msg->gameObject()->SetActive(true);
  co_await engine::Seconds(6);
  // The text object may have gone during the wait, so the pointer is fetched again before use.
  if (!(msg = campaignSelectionMsgTxt.get())) co_return;
  msg->gameObject()->SetActive(false);
  msg->text.clear();
}

void UpdateAPIManager::SetMenuInteractable(bool on) {
  for (ui::Selectable* s : std::initializer_list<ui::Selectable*>{APIUpdateBtn.get(), closeApiMenuBtn.get(),
                                                                  campaignDropDown.get(), languageDropDown.get()})
    if (s) s->interactable = on;
}

// Brings the menu lock in line with isDownloadingNow, and acts only when a button disagrees with
// it. During a download one pass locks the controls, after which the first condition is false and
// the menu is left alone until the download ends.
void UpdateAPIManager::FixedUpdate() {
  const bool updateOn = APIUpdateBtn && APIUpdateBtn->interactable;
  const bool closeOn = closeApiMenuBtn && closeApiMenuBtn->interactable;
  if (isDownloadingNow && (updateOn || closeOn)) {
    // If the update button is hidden when a download starts, the update view is opened. This
    // happens once, because the lock below makes the outer condition false for the next pass.
    if (auto* b = APIUpdateBtn.get(); b && !b->gameObject()->activeInHierarchy()) {
      b->gameObject()->SetActive(true);
      ClickOpenUpdateMenu();
    }
    SetMenuInteractable(false);
  } else if (!isDownloadingNow && ((APIUpdateBtn && !updateOn) || (closeApiMenuBtn && !closeOn))) {
    SetMenuInteractable(true);
  }
}

void UpdateAPIManager::QuitApplication() { engine::Quit(); }

}  // namespace zorvik
