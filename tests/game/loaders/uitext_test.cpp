// Interface texts: the positional lookup, the apply step, and the one-time rebuild from the stored list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/ContentStore.h"
#include "content/UpdateAPIManager.h"
#include "game/loaders/UITextHolder.h"
#include "json/Json.h"
#include "game/quiz/QuizTestEnv.h"
#include "ui/Text.h"

namespace {

using namespace zorvik;
// Checks how interface texts travel from a table to the text components on screen. A holder has a
// list of slots, and the slot's position, not its identifier, picks the entry of the table. The
// tests fill the table from an overridden resource, by direct assignment, or through a load that
// has the content manager rebuild the file from the parser's list. Loads need frames to run before
// their results can be read. The last tests cover the content message and the colour groups.
class UIText : public quiz_test::QuizEnv {};


// Slots are added in the order of ids, and that order is the link to the table: the second id
// reads the second entry. The component lists start empty.
UITextHolder* MakeHolder(const std::vector<std::string>& ids) {
  auto* holder = engine::GameObject::Create("UITextHolder")->AddComponent<UITextHolder>();
  for (const auto& id : ids) holder->allText.push_back(UITextField{id, {}, {}});
  return holder;
}

struct LookupCase {
  std::string identifier;
  std::string expected;
  bool logsFailure;
};

TEST_F(UIText, LookupTable) {
  // Six slots face a table of five entries, so "pastTheEnd" at index 5 has no entry. "gameNameTxt"
  // stands at 0 and 2 to show that a lookup takes the first match.
  auto* holder = MakeHolder({"gameNameTxt", "yourTurnText", "gameNameTxt", "nullSlot", "emptySlot", "pastTheEnd"});
  // No table yet: every lookup of a known slot gives "" and says why.
  EXPECT_EQ(holder->GetUITextByIndentifier("yourTurnText"), "");
  EXPECT_TRUE(engine::Log::Contains("Something went wrong at finding the UIText in GetUITextByIndentifier -> "));
  // The line just checked would otherwise remain captured and be mistaken for a failure of a later
  // lookup.
  engine::Log::ClearCaptured();

  WriteFile(dataDir / "table.json", R"({"textContent": ["Zorvik", "Your turn!", "Second", null, ""]})");
  engine::Resources::OverrideText("Quiz/UIText", R"({"textContent": ["Zorvik", "Your turn!", "Second", null, ""]})");
  holder->StartLoad();
  engine::RunFrames(2);
  ASSERT_TRUE(holder->tableLoaded());

  const std::vector<LookupCase> cases = {
      {"yourTurnText", "Your turn!", false},
      {"gameNameTxt", "Zorvik", false},  // the first of two slots with that identifier
      {"nullSlot", "", false},
      {"emptySlot", "", false},
      {"YourTurnText", "", false},  // case-sensitive; no slot, no log line
      {"noSuchSlot", "", false},
      {"pastTheEnd", "", true},  // a slot beyond the table
  };
  for (const auto& c : cases) {
    engine::Log::ClearCaptured();
    EXPECT_EQ(holder->GetUITextByIndentifier(c.identifier), c.expected) << c.identifier;
    EXPECT_EQ(engine::Log::Contains("Something went wrong at finding the UIText"), c.logsFailure) << c.identifier;
  }
  // The override belongs to Resources and not to the holder, so it would outlast this test's
  // objects.
  engine::Resources::ClearOverrides();
}

TEST_F(UIText, ApplyWritesEachSlotsOwnEntryAndSurvivesADeadComponent) {
  auto* holder = MakeHolder({"a", "b", "a", "beyond"});
  auto text = [](const char* name, const char* initial) {
    auto* t = engine::GameObject::Create(name)->AddComponent<ui::Text>();
    t->text = initial;
    return t;
  };
  auto* first = text("first", "scene");
  auto* dead = text("dead", "scene");
  auto* afterDead = text("afterDead", "scene");
  auto* second = text("second", "scene");
  auto* beyond = text("beyond", "scene text");
  auto* rich = engine::GameObject::Create("rich")->AddComponent<ui::RichText>();
  holder->allText[0].textComponent = {first, dead, afterDead};
  holder->allText[0].richTextComponent = {rich};
  holder->allText[2].textComponent = {second};
  holder->allText[3].textComponent = {beyond};
  // Destroyed after it was put in the slot, so the slot still refers to it. It sits between two
  // live texts to show that the update goes on past it.
  engine::Destroy(dead->gameObject());

  // The table is set by hand, so no load is involved. Slot 0 gets "A1", slot 1 null, slot 2 "A2",
  // and slot 3 lies past the end and must keep its scene text.
  holder->uIInterfaceText = json::Read<UIInterfaceText>(R"({"textContent": ["A1", null, "A2"]})");
  holder->UpdateTextComponents();
  EXPECT_EQ(first->text, "A1");
  EXPECT_EQ(afterDead->text, "A1");
  EXPECT_EQ(rich->text, "A1");
  EXPECT_EQ(second->text, "A2");  // the duplicate slot shows its own entry
  EXPECT_EQ(beyond->text, "scene text");
  EXPECT_TRUE(engine::Log::Contains("### Exception in UpdateTextComponents in :a\tException "));
}

// Loads twice with no stored text file at first. The first load cannot rebuild one and must fall
// back to the built-in table after a single try, not loop. The second has a usable list and must
// show the rebuilt texts within the same load.
TEST_F(UIText, RebuildFromStoredListRunsOncePerLoad) {
  engine::Preferences::SetString("SelectedCampaignPrefs", "Camp");
  engine::Preferences::SetString("SelectedLanguagePrefs", "en");
  WriteFile(ContentStore::ApiJsonPath(), "{}");
  auto* holder = MakeHolder({"gameNameTxt", "yourTurnText"});
  auto* label = engine::GameObject::Create("label")->AddComponent<ui::Text>();
  holder->allText[1].textComponent = {label};

  // The real writer of the content manager rebuilds from the list the parser holds.
  engine::GameObject::Create("UpdateAPIManager")->AddComponent<UpdateAPIManager>();
  auto* parser = quiz_test::ParserHolding(CampaignsUpdateData{});
  engine::RunFrames(1);
  // Counts the log lines that announce a rebuild. The log is not cleared between the two loads, so
  // the count adds up: 1 after the first and 2 after the second.
  auto rebuildsSeen = [] {
    int n = 0;
    for (const auto& line : engine::Log::Captured())
      n += line.text.find("UIText Directory Not Found") != std::string::npos ? 1 : 0;
    return n;
  };
  auto rebuilds = rebuildsSeen;

  // A writer that makes nothing (a list without campaigns): one rebuild, then the built-in table.
  holder->StartLoad();
  // Thirty frames leave room for repeated attempts, so a load that kept retrying would push the
  // count above one.
  engine::RunFrames(30);
  EXPECT_EQ(rebuilds(), 1);
  EXPECT_TRUE(engine::Log::Contains("Reading UIText From Resources : "));
  EXPECT_FALSE(label->text.empty());
  EXPECT_NE(label->text, "Stored turn");

  // A writer that makes the file: it is read by the same load.
  parser->SetCampaignList(std::make_shared<CampaignsUpdateData>(json::Read<CampaignsUpdateData>(
      R"({"campaigns": [{"name": "Camp", "translations": [{"language": "en"}], "userInterfaceTexts": [
           {"identifier": "gameNameTxt", "translations": [{"language": "en", "text": "Stored name"}]},
           {"identifier": "yourTurnText", "translations": [{"language": "en", "text": "Stored turn"}]}]}]})")));
  holder->StartLoad();
  engine::RunFrames(30);
  EXPECT_EQ(rebuilds(), 2);
  EXPECT_EQ(label->text, "Stored turn");
  EXPECT_EQ(holder->GetUITextByIndentifier("gameNameTxt"), "Stored name");
}

// The same load runs twice, and only the flag on the manager differs, so the message must come
// from the flag and not from the load itself.
TEST_F(UIText, ContentLoadedMessageOnlyWhenTheManagerAsks) {
  engine::Preferences::SetString("SelectedCampaignPrefs", "Camp");
  engine::Preferences::SetString("SelectedLanguagePrefs", "en");
  auto* holder = MakeHolder({"gameNameTxt"});
  auto* manager = engine::GameObject::Create("UpdateAPIManager")->AddComponent<zorvik::UpdateAPIManager>();
  auto* msg = engine::GameObject::Create("Msg")->AddComponent<ui::Text>();
  // Starts hidden, so an active object later on proves that the message was shown.
  msg->gameObject()->SetActive(false);
  manager->campaignSelectionMsgTxt = msg;
  holder->StartLoad();
  engine::RunFrames(3);
  EXPECT_FALSE(msg->gameObject()->activeSelf());
  manager->needToShowContentUpdMsg = true;
  holder->StartLoad();
  engine::RunFrames(3);
  EXPECT_TRUE(msg->gameObject()->activeSelf());
  EXPECT_EQ(msg->text, "\"Camp - en\" ");
  // The message goes after six seconds.
  engine::RunFrames(6 * 60 + 10);
  EXPECT_FALSE(msg->gameObject()->activeSelf());
  EXPECT_EQ(msg->text, "");
}

TEST_F(UIText, TextColorsGroupsAreColouredAtStart) {
  auto* a = engine::GameObject::Create("a")->AddComponent<ui::Text>();
  auto* r = engine::GameObject::Create("r")->AddComponent<ui::RichText>();
  auto* colors = engine::GameObject::Create("colors")->AddComponent<TextColorsHolder>();
  // The null after the live text stands for an unassigned component; the group must still colour
  // the text, and the rich text group after it.
  colors->textFieldsList = {TextColorListDetail{"label", {1, 0, 0, 1}, {a, nullptr}}};
  colors->RichTextFieldsList = {RichTextColorListDetail{"rich", {0, 1, 0, 1}, {r}}};
  // The colours are applied when the component starts, so one frame has to run, and the lists must
  // be filled before it.
  engine::RunFrames(1);
  EXPECT_EQ(a->color, (text::Color{1, 0, 0, 1}));
  EXPECT_EQ(r->color, (text::Color{0, 1, 0, 1}));
}

}  // namespace
