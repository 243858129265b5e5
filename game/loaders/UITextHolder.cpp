/*
 * Fills the interface texts from a table that is matched to the scene's slots by position. A load
 * empties the table, picks the stored file or else the built-in resource, and writes the widgets
 * only after the parse succeeds. A lookup by identifier first finds the slot and then uses its
 * position as the table index, so allText and the table must keep the same order. The same code
 * also holds the routine that colours groups of texts.
 */
#include "game/loaders/UITextHolder.h"

#include <utility>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "content/ContentStore.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "json/Json.h"

namespace zorvik {

namespace fs = std::filesystem;
using engine::Log;

engine::Ref<UITextHolder> UITextHolder::Instance;

void UITextHolder::Awake() {
  // A second holder destroys itself and leaves the registered one in place; an empty Instance, or
  // one that is already this holder, falls through and is set.
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
}

void UITextHolder::StartLoad() { StartRoutine("LoadUITextFromJson", LoadUITextFromJson()); }

engine::Routine UITextHolder::LoadUITextFromJson() { return Load(false); }

engine::Routine UITextHolder::Load(bool rebuildTried) {
  // The old entries go before the new source is known, so after a failed read the lookups give
  // empty strings, while texts already written to widgets stay on screen.
  uIInterfaceText = UIInterfaceText{};
  std::string text;
  const auto path = ContentStore::SelectionFile(ContentStore::UITextPath(), "UIText.json");
  std::error_code ec;
  // A rebuild needs the stored API file, no text directory, and a parsed campaign list to write
  // from. The error code makes exists() return false on a file-system error instead of throwing.
  const bool rebuild = fs::exists(ContentStore::ApiJsonPath(), ec) && !fs::exists(ContentStore::UITextPath(), ec) &&
                       UpdateDataParser::Instance && UpdateDataParser::Instance->campaignsUpdateDataObj();
  if (rebuild && !rebuildTried) {
    Log::Error("UIText Directory Not Found ---- Now Downloading from apijson.json File");
    if (auto* manager = UpdateAPIManager::Instance.get())
      co_await manager->SaveUITextToJsonFile(UpdateDataParser::Instance->CampaignList());
    // One more load reads what the writer made; it does not rebuild again, so a writer that made nothing
    // ends in the stored or built-in table instead of a load per frame.
    co_await Load(true);
    co_return;
  }
  // Without a stored path or file the resource is read; if that is absent too, the text is empty,
  // the parse is skipped and the table stays empty.
  if (path && fs::exists(*path, ec)) {
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    Log::Error("Reading UIText From downloadedFilePath : " + text);
  } else {
    text = engine::Resources::LoadText(jsonFilePathInResources).value_or("");
    Log::Error("Reading UIText From Resources : " + text);
  }
  if (!text.empty()) {
    std::string error;
    if (auto table = json::TryRead<UIInterfaceText>(text, &error)) {
      uIInterfaceText = std::move(*table);
      tableLoaded_ = true;
      Log::Error("Read UIText File : " + text);
      UpdateTextComponents();
      if (auto* manager = UpdateAPIManager::Instance.get(); manager && manager->needToShowContentUpdMsg)
        manager->StartRoutine("ShowHideCampaignContentLoadedMessage",
                              manager->ShowHideCampaignContentLoadedMessage(ContentStore::SelectedCampaign()));
    } else {
      Log::Error("UIText is not readable: " + error);
    }
  }
  co_await engine::NextFrame();
}

void UITextHolder::UpdateTextComponents() {
  const auto& content = uIInterfaceText.textContent;
  for (std::size_t i = 0; i < allText.size(); ++i) {
    const UITextField& slot = allText[i];
    if (i >= content.size()) continue;  // a slot beyond the table keeps its scene text
    // A null entry blanks its widgets, while a slot past the end is skipped: with 3 entries and 5
    // slots, slots 3 and 4 are not touched.
    const std::string value = content[i].value_or("");
    if (privacyTextRich && slot.uiTextIdentifiers == "readPrivacyTxt") privacyTextRich->text = value;
    // Each widget has its own try, so one that throws is logged and the others still get their
    // text.
    auto set = [&](auto& ref) {
      try {
        ref->text = value;
      } catch (const std::exception& e) {
        Log::Error("### Exception in UpdateTextComponents in :" + slot.uiTextIdentifiers + "\tException " + e.what());
      }
    };
    for (const auto& t : slot.textComponent) set(t);
    for (const auto& t : slot.richTextComponent) set(t);
  }
}

int UITextHolder::IndexOf(std::string_view identifier) const {
  for (std::size_t i = 0; i < allText.size(); ++i)
    if (allText[i].uiTextIdentifiers == identifier) return static_cast<int>(i);
  return -1;
}

std::string UITextHolder::TextOf(std::string_view identifier) {
  const UITextHolder* holder = Instance.get();
  return holder ? holder->GetUITextByIndentifier(identifier) : "";
}

std::string UITextHolder::GetUITextByIndentifier(std::string_view identifier) const {
  const int index = IndexOf(identifier);
  // An identifier without a slot returns quietly; a known slot without a table entry is logged
  // below.
  if (index < 0) return "";
  const auto& content = uIInterfaceText.textContent;
  if (!tableLoaded_ || static_cast<std::size_t>(index) >= content.size()) {
    Log::Error(std::string("Something went wrong at finding the UIText in GetUITextByIndentifier -> ") +
               (tableLoaded_ ? "index " + std::to_string(index) + " is beyond the table" : "no table loaded"));
    return "";
  }
  return content[static_cast<std::size_t>(index)].value_or("");
}

// Empty references are skipped. A text listed in two groups ends with the colour of the later
// group, because the groups are applied in list order.
void TextColorsHolder::UpdateUITextColors() {
  for (const auto& group : textFieldsList)
    for (const auto& t : group.textFields)
      if (t) t->color = group.textColor;
  for (const auto& group : RichTextFieldsList)
    for (const auto& t : group.RichTxtFields)
      if (t) t->color = group.RichTextColor;
}

}  // namespace zorvik
