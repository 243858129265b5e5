// Widget rules as a player meets them: every interaction goes through pointer events at an object's
// centre and the event system, never by calling handlers directly.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "ui/Text.h"
#include "ui/Button.h"
#include "ui/Toggle.h"
#include "ui/ToggleGroup.h"
#include "ui/Dropdown.h"
#include "ui/InputField.h"

namespace {

using uitest::UiTest;

class Widgets : public UiTest {};

TEST_F(Widgets, ClickNeedsActiveEnabledAndInteractable) {
  // The first row has every condition met and each other row turns off just one, so a failing row
  // points at the condition that was ignored.
  struct Case {
    bool active, enabled, interactable, groupInteractable;
    int clicks;
  };
  const Case cases[] = {
      {true, true, true, true, 1},   {false, true, true, true, 0}, {true, false, true, true, 0},
      {true, true, false, true, 0},  {true, true, true, false, 0},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so each row clears the world itself; otherwise the
    // buttons of earlier rows would lie under the same point.
    engine::Reset();
    ui::EventSystem::ResetState();
    auto* canvas = Canvas("Canvas");
    auto* panel = Rect("Panel", canvas, {0, 0}, {600, 400});
    auto* group = panel->AddComponent<ui::CanvasGroup>();
    group->interactable = c.groupInteractable;
    ui::Button* b = Button("Ok", panel, {0, 0});
    int clicks = 0;
    engine::GameObject* selectedInHandler = nullptr;
    b->onClick.AddListener([&] {
      ++clicks;
      selectedInHandler = ui::EventSystem::currentSelectedGameObject();
    });
    b->SetEnabled(c.enabled);
    b->interactable = c.interactable;
    // Read before the button may be hidden, so the inactive row is tapped at the very point where
    // the others are.
    const ui::Vector2 centre = driver.CenterOf(*b->gameObject());
    b->gameObject()->SetActive(c.active);
    driver.TapAt(centre);
    EXPECT_EQ(clicks, c.clicks) << "active " << c.active << " enabled " << c.enabled << " interactable "
                                << c.interactable << " group " << c.groupInteractable;
    // Where no click is expected the handler should not have run, and there is no selection
    // recorded to compare.
    if (c.clicks) {
      EXPECT_EQ(selectedInHandler, b->gameObject()) << "the clicked button is the selection";
    }
  }
}

TEST_F(Widgets, ClickNeedsReleaseOnThePressedButtonAndNoDragAway) {
  auto* canvas = Canvas("Canvas");
  ui::Button* a = Button("A", canvas, {-300, 0});
  ui::Button* b = Button("B", canvas, {300, 0});
  int clicksA = 0, clicksB = 0;
  a->onClick.AddListener([&] { ++clicksA; });
  b->onClick.AddListener([&] { ++clicksB; });
  // Pressing on one button and releasing on the other must count as a click for neither.
  driver.Drag(driver.CenterOf(*a->gameObject()), driver.CenterOf(*b->gameObject()));
  EXPECT_EQ(clicksA + clicksB, 0);
  // A listener bound to an owner stops once the owner is gone.
  auto* owner = engine::GameObject::Create("Owner");
  // Adds 10 rather than 1, so the total tells the listeners apart: 1 means only the first one ran,
  // 11 that the one bound to the destroyed owner ran too.
  a->onClick.AddListener(owner, [&] { clicksA += 10; });
  engine::Destroy(owner);
  EXPECT_TRUE(driver.Tap(*a->gameObject()));
  EXPECT_EQ(clicksA, 1);
}

TEST_F(Widgets, HitTestFollowsDrawOrderCanvasGroupsMasksAndSortOrder) {
  auto* low = Canvas("Low", 0);
  auto* high = Canvas("High", 5);
  ui::Button* under = Button("Under", low, {0, 0});
  ui::Button* over = Button("Over", low, {0, 0});  // later sibling: drawn on top
  int u = 0, o = 0, h = 0;
  under->onClick.AddListener([&] { ++u; });
  over->onClick.AddListener([&] { ++o; });

  // Both buttons share one centre, so both taps land on the same pixel. The result says whether
  // the object asked for took the hit, and the tap meant for the lower button still clicks the
  // upper one, hence the count of 2.
  EXPECT_TRUE(driver.Tap(*over->gameObject()));
  EXPECT_FALSE(driver.Tap(*under->gameObject())) << "covered by the later sibling";
  EXPECT_EQ(o, 2);
  EXPECT_EQ(u, 0);

  // A group that does not block raycasts lets the pointer through to what is below.
  auto* g = over->gameObject()->AddComponent<ui::CanvasGroup>();
  g->blocksRaycasts = false;
  // The upper button still lies on top and is still active; only its group has stopped taking
  // raycasts, so its count stays at 2.
  driver.Tap(*under->gameObject());
  EXPECT_EQ(u, 1);
  EXPECT_EQ(o, 2);
  g->blocksRaycasts = true;

  // A canvas with a higher sort order is on top even though it was created later in the scene... and first
  // in the scene too.
  ui::Button* top = Button("Top", high, {0, 0});
  top->onClick.AddListener([&] { ++h; });
  // The order is changed on a canvas that already exists, so a hit test has to go by the current
  // value and not by the one the canvas was made with.
  high->GetComponent<ui::Canvas>()->sortingOrder = -1;
  driver.Tap(*top->gameObject());
  EXPECT_EQ(h, 0) << "sort order -1 draws below the sort-0 canvas";
  high->GetComponent<ui::Canvas>()->sortingOrder = 5;
  driver.Tap(*top->gameObject());
  EXPECT_EQ(h, 1);

  // A mask clips hits: the part of a child outside its masked parent does not take taps.
  high->SetActive(false);
  auto* view = Rect("View", low, {0, 200}, {100, 100});
  view->AddComponent<ui::Image>();
  view->AddComponent<ui::RectMask2D>();
  // The button reaches 200 to either side of x = 640 but its masked parent only 50. A tap at +150
  // therefore meets the button's rect alone, and one at +20 meets both.
  ui::Button* wide = Button("Wide", view, {0, 0}, {400, 50});
  int w = 0;
  wide->onClick.AddListener([&] { ++w; });
  driver.TapAt({640 + 150, 360 + 200});  // inside the button, outside the mask
  EXPECT_EQ(w, 0);
  driver.TapAt({640 + 20, 360 + 200});
  EXPECT_EQ(w, 1);
}

TEST_F(Widgets, DropdownProgrammaticSetIsSilentUserChoiceFires) {
  auto* canvas = Canvas("Canvas");
  auto* ddGo = Rect("Campaign", canvas, {0, 200}, {400, 60});
  ddGo->AddComponent<ui::Image>();
  auto* caption = Rect("Label", ddGo, {0, 0}, {380, 50})->AddComponent<ui::Text>();
  // The caption covers the centre of the dropdown, where the tap goes, and must let it through to
  // the Image behind.
  caption->raycastTarget = false;
  auto* dd = ddGo->AddComponent<ui::Dropdown>();
  dd->captionText = caption;
  dd->AddOptions({"Spring", "Summer", "Autumn"});
  std::vector<int> fired;
  dd->onValueChanged.AddListener([&](int v) { fired.push_back(v); });

  // Set from code, the value and the caption change at once but no listener is told. The list of
  // fired values stays empty until a row is tapped.
  dd->SetValue(2);
  EXPECT_EQ(dd->value(), 2);
  EXPECT_EQ(caption->text, "Autumn");
  dd->SetValue(99);
  EXPECT_EQ(dd->value(), 2) << "clamped";
  EXPECT_TRUE(fired.empty());

  ASSERT_TRUE(driver.Tap(*ddGo));
  ASSERT_TRUE(dd->isExpanded());
  // Rows are looked up only once the list is open, by names made of the index and the option text.
  // Without a template they sit directly under the list object.
  engine::GameObject* row = support::SceneDriver::Find("Canvas/Campaign/Dropdown List/Item 1: Summer");
  ASSERT_NE(row, nullptr) << support::SceneDriver::Dump();
  EXPECT_TRUE(driver.Tap(*row));
  // Holds the index of the chosen row, once; the two values set from code before it left no entry.
  EXPECT_EQ(fired, std::vector<int>{1});
  EXPECT_EQ(caption->text, "Summer");
  EXPECT_FALSE(dd->isExpanded());

  // Choosing the shown value again changes nothing and fires nothing.
  driver.Tap(*ddGo);
  driver.Tap(*support::SceneDriver::Find("Canvas/Campaign/Dropdown List/Item 1: Summer"));
  // The list isn't cleared between the choices, so a second event would show up as a second entry.
  EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(Widgets, DropdownRowsAreCopiedFromItsTemplate) {
  auto* canvas = Canvas("Canvas");
  auto* ddGo = Rect("Language", canvas, {0, 200}, {400, 60});
  ddGo->AddComponent<ui::Image>();
  auto* caption = Rect("Label", ddGo, {0, 0}, {380, 50})->AddComponent<ui::Text>();
  // The rows are modelled on this tree: Template, Content, Item, Item Label. An opened list keeps
  // the same nesting, which is why Content appears in the row paths below.
  auto* tmpl = Rect("Template", ddGo, {0, -200}, {400, 300});
  tmpl->AddComponent<ui::Image>();
  auto* content = Rect("Content", tmpl, {0, 0}, {400, 300});
  auto* list = content->AddComponent<ui::VerticalLayoutGroup>();
  // With the group in charge of height, each row takes the 60 its layout element prefers; without
  // forced expansion, spare room in the 300-high content doesn't stretch the rows.
  list->childControlWidth = list->childControlHeight = true;
  list->childForceExpandHeight = false;
  auto* item = Rect("Item", content, {}, {400, 60});
  item->AddComponent<ui::LayoutElement>()->preferredHeight = 60;
  item->AddComponent<ui::Image>();
  // The toggle is what marks an object as a row. The last part of this test depends on it, when
  // the item text no longer sits directly below the row.
  item->AddComponent<ui::Toggle>();
  auto* itemLabel = Rect("Item Label", item, {0, 0}, {380, 50})->AddComponent<ui::Text>();
  itemLabel->raycastTarget = false;
  auto* dd = ddGo->AddComponent<ui::Dropdown>();
  dd->captionText = caption;
  dd->itemText = itemLabel;
  dd->templateObject = tmpl;
  dd->AddOptions({"en", "ar", "bg"});
  std::vector<int> fired;
  dd->onValueChanged.AddListener([&](int v) { fired.push_back(v); });
  driver.Frames(1);
  // The template was built active and nothing in this test hides it, so the dropdown has to have
  // done so by the end of the frame.
  EXPECT_FALSE(tmpl->activeSelf()) << "the template stays hidden";

  ASSERT_TRUE(driver.Tap(*ddGo));
  auto* rowAr = support::SceneDriver::Find("Canvas/Language/Dropdown List/Content/Item 1: ar");
  ASSERT_NE(rowAr, nullptr) << support::SceneDriver::Dump();
  EXPECT_EQ(support::SceneDriver::TextOf(*rowAr), "ar");
  EXPECT_TRUE(rowAr->GetComponentInChildren<ui::Text>()->text == "ar");
  // The option text must go into the copy. Writing it into the template would leave that text in
  // place for the next time the list opens.
  EXPECT_EQ(itemLabel->text, "") << "the template's own text is untouched";
  EXPECT_TRUE(driver.Tap(*rowAr));
  EXPECT_EQ(fired, std::vector<int>{1});
  EXPECT_EQ(caption->text, "ar");

  // The item text may be a text nested in the row's label (a right-to-left overlay): rows are still the
  // toggles, and the nested text gets the option.
  auto* overlay = Rect("Item Label_ArabicTranslator", itemLabel->gameObject(), {0, 0}, {380, 50})->AddComponent<ui::Text>();
  overlay->raycastTarget = false;
  // The list has been opened once already with the old label. Opening it again must build rows
  // from the template as it is now, overlay included.
  dd->itemText = overlay;
  ASSERT_TRUE(driver.Tap(*ddGo));
  auto* rowBg = support::SceneDriver::Find("Canvas/Language/Dropdown List/Content/Item 2: bg");
  ASSERT_NE(rowBg, nullptr) << support::SceneDriver::Dump();
  EXPECT_EQ(rowBg->FindChild("Item Label/Item Label_ArabicTranslator")->GetComponent<ui::Text>()->text, "bg");
}

TEST_F(Widgets, TypingHonoursFocusLimitAndContentType) {
  using CT = ui::InputField::ContentType;
  // A limit of 0 means no limit, as the rows with 0 keep everything their content type allows.
  struct Case {
    CT type;
    int limit;
    std::string typed;
    std::string expected;
  };
  // Characters are judged one at a time as they arrive. In "-12a-3" the minus is kept only at the
  // front, and in "1.5.2" only the first point stays. In "12x345" the letter is refused before it
  // counts towards the limit of 4, so 1, 2, 3 and 4 get in and 5 doesn't.
  const Case cases[] = {
      {CT::Standard, 5, "abc123xyz", "abc12"},
      {CT::Standard, 3, "\xD0\xB6\xD1\x83\xD0\xBA\xD0\xB8", "\xD0\xB6\xD1\x83\xD0\xBA"},  // limit counts letters
      {CT::IntegerNumber, 0, "-12a-3", "-123"},
      {CT::DecimalNumber, 0, "1.5.2", "1.52"},
      {CT::Alphanumeric, 0, "ab c!9", "abc9"},
      {CT::EmailAddress, 0, "a b@c@d.e", "ab@cd.e"},
      {CT::Pin, 4, "12x345", "1234"},
  };
  for (const Case& c : cases) {
    engine::Reset();
    ui::EventSystem::ResetState();
    auto* canvas = Canvas("Canvas");
    ui::InputField* f = Field("Name", canvas, {0, 0});
    f->contentType = c.type;
    f->characterLimit = c.limit;
    driver.Type("ignored");  // nothing is focused yet
    EXPECT_EQ(f->text(), "");
    // Focus comes from a real tap, which needs the field's Image to take the hit; typing before
    // this point must leave the field empty.
    ASSERT_TRUE(driver.Tap(*f->gameObject()));
    ASSERT_TRUE(f->isFocused());
    driver.Type(c.typed);
    EXPECT_EQ(f->text(), c.expected) << c.typed;
    EXPECT_EQ(f->textComponent->text, c.expected) << "the text component shows the value";
  }
}

TEST_F(Widgets, EndEditRunsBeforeTheClickThatTookFocus) {
  auto* canvas = Canvas("Canvas");
  ui::InputField* f = Field("Name", canvas, {0, 100});
  ui::Button* submit = Button("Submit", canvas, {0, -100});
  // All three listeners write to this one list, so the comparison pins their order relative to
  // each other and not just how often each ran.
  std::vector<std::string> order;
  f->onEndEdit.AddListener([&](const std::string& s) { order.push_back("end:" + s); });
  f->onValueChanged.AddListener([&](const std::string& s) { order.push_back("value:" + s); });
  submit->onClick.AddListener([&] { order.push_back("click"); });

  // Unlike the dropdown's SetValue, this call does tell value listeners, and "value:Ann" is the
  // first entry expected.
  f->SetText("Ann");  // programmatic: value changes, no end of edit
  driver.Tap(*f->gameObject());
  driver.Type("e");
  driver.PressKey(ui::Key::Backspace);
  driver.PressKey(ui::Key::Backspace);
  driver.Tap(*submit->gameObject());
  // The end of the edit comes before the click, so a submit handler can count on whatever the
  // end-of-edit handler stored. It reports the final text once, after each single change has been
  // reported.
  EXPECT_EQ(order, (std::vector<std::string>{"value:Ann", "value:Anne", "value:Ann", "value:An", "end:An", "click"}));
  EXPECT_FALSE(f->isFocused());

  // Backspace removes a whole letter of a two-byte script.
  f->SetText("\xD0\xB6\xD1\x83");
  driver.Tap(*f->gameObject());
  driver.PressKey(ui::Key::Backspace);
  EXPECT_EQ(f->text(), "\xD0\xB6");
  // Enter ends a single-line edit.
  driver.PressKey(ui::Key::Return);
  EXPECT_FALSE(f->isFocused());
  // The list still holds the entries of the first part, so only the newest is compared.
  EXPECT_EQ(order.back(), "end:\xD0\xB6");
}

TEST_F(Widgets, ToggleFiresOnlyOnChangeAndGroupKeepsOneOn) {
  auto* canvas = Canvas("Canvas");
  auto* groupGo = Rect("Group", canvas, {0, 0}, {600, 300});
  auto* group = groupGo->AddComponent<ui::ToggleGroup>();
  auto makeToggle = [&](const std::string& name, float x) {
    auto* go = Rect(name, groupGo, {x, 0}, {100, 100});
    go->AddComponent<ui::Image>();
    auto* t = go->AddComponent<ui::Toggle>();
    // The group is joined before any listener is attached, so whatever joining does can't reach
    // the log.
    t->SetGroup(group);
    return t;
  };
  ui::Toggle* a = makeToggle("A", -150);
  ui::Toggle* b = makeToggle("B", 150);
  std::vector<std::string> log;
  a->onValueChanged.AddListener([&](bool on) { log.push_back(std::string("a") + (on ? "1" : "0")); });
  b->onValueChanged.AddListener([&](bool on) { log.push_back(std::string("b") + (on ? "1" : "0")); });
  a->SetIsOn(true);
  a->SetIsOn(true);  // no change, no event
  // The group turns A off before B reports being on, which gives "a0" ahead of "b1". A listener on
  // B can thus rely on the others being off already.
  driver.Tap(*b->gameObject());
  // A lone toggle would switch off here. In this group that would leave none on, so the tap
  // changes nothing and logs nothing.
  driver.Tap(*b->gameObject());  // the group keeps one on
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a0", "b1"}));
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
}

}  // namespace
