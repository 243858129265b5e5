// Right-to-left text: anchor presets, shaping with line wrapping (checked against FriBidi's own visual
// order, not against our output), the text components, and the controller switching a screen there and
// back.
#include <fribidi.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/UpdateAPIManager.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "platform/ui/UiFixture.h"
#include "presentation/ArabicText.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "presentation/RectTransformExtensions.h"
#include "presentation/UITextToRichText.h"
#include "text/Utf8.h"
#include "ui/Dropdown.h"
#include "ui/InputField.h"
#include "ui/Text.h"

namespace {

using namespace zorvik;
namespace rte = zorvik::RectTransformExtensions;
constexpr double kDt = 0.02;

// The reference: FriBidi's one-call visual form of a single line (RTL paragraph, Arabic shaping and
// ligatures), without the filler a lam-alef ligature leaves.
std::string Visual(const std::string& logical) {
  // FriBidi works on whole code points, so the UTF-8 is decoded first and the result encoded again
  // at the end.
  std::u32string in = text::DecodeUtf8(logical);
  // The extra element keeps data() pointing at real storage when the input is empty.
  std::vector<FriBidiChar> out(in.size() + 1);
  FriBidiParType base = FRIBIDI_PAR_RTL;
  // The cast relies on char32_t and FriBidiChar both being 32 bits wide. The base direction goes
  // in by pointer, as FriBidi writes the resolved one back. The null arguments decline the
  // position maps and embedding levels.
  fribidi_log2vis(reinterpret_cast<const FriBidiChar*>(in.data()), static_cast<FriBidiStrIndex>(in.size()), &base,
                  out.data(), nullptr, nullptr, nullptr);
  std::u32string v;
  // The output has as many places as the input: lam and alef become one ligature plus U+FEFF, and
  // that second place is dropped here.
  for (std::size_t i = 0; i < in.size(); ++i)
    if (out[i] != 0xFEFF) v += static_cast<char32_t>(out[i]);
  return text::EncodeUtf8(v);
}

// Empty parts are kept: "a\n\nb" gives three parts, the middle one empty, and an empty string
// gives one empty part. The line counts in the tests rely on this.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    auto at = s.find(sep, from);
    parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// Takes the words in [from, to) with single spaces between them; an empty range gives an empty
// string.
std::string Join(const std::vector<std::string>& w, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) s += (i > from ? " " : "") + w[i];
  return s;
}

// ---------------------------------------------------------------------------------------------------------

TEST(AnchorPresets, SetThenGetGivesThePresetBackAndUnknownAnchorsAreMiddleCenter) {
  engine::Reset();
  auto* go = engine::GameObject::Create("R");
  auto* rt = go->AddComponent<ui::RectTransform>();
  struct Row {
    int preset;
    ui::Vector2 min, max;
  };
  // Each row pairs a preset's number with its anchors, written out here so that the test does not
  // lean on the tables of the code it checks. The number 9 is absent because it sets no anchors.
  const Row table[] = {{0, {0, 1}, {0, 1}},       {1, {0.5f, 1}, {0.5f, 1}}, {2, {1, 1}, {1, 1}},
                       {3, {0, 0.5f}, {0, 0.5f}}, {4, {0.5f, 0.5f}, {0.5f, 0.5f}}, {5, {1, 0.5f}, {1, 0.5f}},
                       {6, {0, 0}, {0, 0}},       {7, {0.5f, 0}, {0.5f, 0}}, {8, {1, 0}, {1, 0}},
                       {10, {0, 0}, {0, 1}},      {11, {1, 0}, {1, 1}},      {12, {0.5f, 0}, {0.5f, 1}},
                       {13, {0, 1}, {1, 1}},      {14, {0, 0.5f}, {1, 0.5f}}, {15, {0, 0}, {1, 0}},
                       {16, {0, 0}, {1, 1}}};
  for (const Row& r : table) {
    rte::SetAnchor(*rt, static_cast<AnchorPresets>(r.preset), 3, -4);
    EXPECT_EQ(rt->anchorMin, r.min) << r.preset;
    EXPECT_EQ(rt->anchorMax, r.max) << r.preset;
    EXPECT_EQ(rt->anchoredPosition, (ui::Vector2{3, -4}));
    EXPECT_EQ(static_cast<int>(rte::GetAnchorType(*rt)), r.preset);
    // Anchors are floats, so the lookup must not need exact equality: a shift of one millionth
    // still has to give the same preset.
    rt->anchorMin.x += 0.000001f;  // within the tolerance
    EXPECT_EQ(static_cast<int>(rte::GetAnchorType(*rt)), r.preset);
  }
  // BottomStretch and out-of-range values move only.
  rt->anchorMin = {0.2f, 0.3f};
  rt->anchorMax = {0.7f, 0.9f};
  // The anchors set above fit no preset, so any write to them would show, while the position must
  // still change to 7, 8.
  for (int v : {9, 17, -1}) {
    rte::SetAnchor(*rt, static_cast<AnchorPresets>(v), 7, 8);
    EXPECT_EQ(rt->anchorMin, (ui::Vector2{0.2f, 0.3f}));
    EXPECT_EQ(rt->anchoredPosition, (ui::Vector2{7, 8}));
  }
  EXPECT_EQ(rte::GetAnchorType(*rt), AnchorPresets::MiddleCenter);
  EXPECT_FALSE(rte::IsCentred(*rt));
  rte::SetPivot(*rt, PivotPresets::BottomCenter);
  EXPECT_EQ(rt->pivot, (ui::Vector2{0.5f, 0}));
  rte::SetPivot(*rt, PivotPresets::TopRight);
  EXPECT_EQ(rt->pivot, (ui::Vector2{1, 1}));
  // A value outside the known pivots leaves the pivot as the TopRight call before it set it.
  rte::SetPivot(*rt, static_cast<PivotPresets>(12));
  EXPECT_EQ(rt->pivot, (ui::Vector2{1, 1}));
  engine::Reset();
}

// ---------------------------------------------------------------------------------------------------------

class Wrap : public uitest::UiTest {
 protected:
  // The box is 2000 high so that height plays no part in the wrapping. Its font size must equal
  // the one in WidthOf, or the measured widths would not be comparable.
  ui::Text* Box(float width) {
    auto* canvas = Canvas("Canvas");
    auto* t = Rect("Box", canvas, {0, 0}, {width, 2000})->AddComponent<ui::Text>();
    t->fontSize = 40;
    return t;
  }
  // Measures a string that is already in visual order, on a canvas of its own. Overflow keeps the
  // ten-unit-wide box from wrapping it, and the width is read before the canvas is destroyed.
  float WidthOf(const std::string& visual) {
    auto* canvas = Canvas("Probe");
    auto* p = Rect("P", canvas, {0, 0}, {10, 10})->AddComponent<ui::Text>();
    p->fontSize = 40;
    p->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
    p->text = visual;
    const float w = p->preferredWidth();
    engine::Destroy(canvas);
    return w;
  }
};

TEST_F(Wrap, ParagraphsAtThreeWidthsBreakGreedilyAndEachLineIsFribidisVisualOrder) {
  const std::vector<std::string> paragraphs = {
      "مرحبا بك في لعبة السباق والأسئلة مع أصدقائك",
      "اختر الإجابة الصحيحة قبل أن ينتهي الوقت لتتقدم على اللوحة",
      "السلام عليكم كتاب باب 12 قلم"};
  for (const std::string& p : paragraphs) {
    const std::vector<std::string> words = Split(p, ' ');
    const float full = WidthOf(Visual(p));
    // The three widths take the whole paragraph on one line, about half of it, and less than a
    // third.
    for (float width : {full + 20, full * 0.55f, full * 0.3f}) {
      ui::Text* box = Box(width);
      rtl::ShapeAndWrap(*box, p, false, false);
      const std::vector<std::string> lines = Split(box->text, '\n');
      std::size_t next = 0;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        // The line holds the next words of the paragraph, as FriBidi orders them.
        std::size_t end = next;
        while (end < words.size() && Visual(Join(words, next, end + 1)) != lines[k]) ++end;
        // Reaching the end of the words means that no run matched: the line is out of order, split
        // inside a word or badly shaped. Going on would only repeat the failure.
        ASSERT_LT(end, words.size()) << "line " << k << " at width " << width << " is no run of words";
        ++end;
        // Half a unit of slack absorbs rounding in the measured width.
        EXPECT_LE(WidthOf(lines[k]), width + 0.5f);
        // The greedy rule: a line may end only where the next word would no longer fit. The last
        // line is exempt, as no word follows it.
        if (end < words.size()) {
          EXPECT_GT(WidthOf(Visual(Join(words, next, end + 1))), width) << "could take more";
        }
        next = end;
      }
      // Together with the matching above, this proves that no word was lost or repeated.
      EXPECT_EQ(next, words.size());
      if (width > full) {
        EXPECT_EQ(lines.size(), 1u);
      } else if (width < full * 0.5f) {
        // Two lines of 0.3 hold only about 0.6 of the paragraph, so at least three are needed.
        EXPECT_GE(lines.size(), 3u);
      }
      // Clears the canvas and box of this width; box must not be used after it, and the next pass
      // builds a new one.
      engine::Reset();
    }
  }
}

TEST_F(Wrap, LineEndsBlankLinesAndEmptyText) {
  ui::Text* box = Box(1000);
  const std::string a = "كتاب سلام", b = "باب";
  struct Case {
    // In turn: CRLF counts as one line break, a trailing newline adds no line, a blank line in the
    // middle is kept, and spaces around a line are dropped.
    std::string in, out;
  } cases[] = {{a + "\r\n" + b, Visual(a) + "\n" + Visual(b)},
               {a + "\n" + b + "\n", Visual(a) + "\n" + Visual(b)},
               {a + "\n\n" + b, Visual(a) + "\n\n" + Visual(b)},
               {"  " + a + " ", Visual(a)}};
  for (const Case& c : cases) {
    rtl::ShapeAndWrap(*box, c.in, false, false);
    EXPECT_EQ(box->text, c.out) << c.in;
  }
  // A text component that is switched off still lays out.
  box->SetEnabled(false);
  rtl::ShapeAndWrap(*box, a + "\n" + b, false, false);
  EXPECT_EQ(box->text, Visual(a) + "\n" + Visual(b));
}

// ---------------------------------------------------------------------------------------------------------

class Components : public uitest::UiTest {
 protected:
  // The language is set before a test creates its components, so they find Arabic chosen when they
  // start. TearDown deletes the key so that it does not reach other tests.
  void SetUp() override {
    UiTest::SetUp();
    engine::Preferences::SetString("SelectedLanguagePrefs", "ar");
  }
  void TearDown() override {
    engine::Preferences::DeleteKey("SelectedLanguagePrefs");
    UiTest::TearDown();
  }
};

TEST_F(Components, PlainMultilinePlaceholderAndRichEachShowTheShapedForm) {
  const std::string a = "كتاب سلام", b = "باب";
  // Each line is put in visual order by itself. Reordering the whole string at once would also
  // turn the lines upside down.
  const std::string logical = a + "\n" + b, shaped = Visual(a) + "\n" + Visual(b);
  auto* canvas = Canvas("Canvas");
  auto* ctrl = engine::GameObject::Create("Ctrl")->AddComponent<ArabicTranslatorCtrl>();

  auto* plain = Rect("Plain", canvas, {0, 200}, {800, 120})->AddComponent<ui::Text>();
  plain->text = logical;
  // This call returns a separate clone and leaves the source text logical. The manual calls below
  // rewrite the text of the component they are given, so there the original itself is checked.
  ui::Text* clone = ctrl->AttachAutoUpd(plain, false);

  auto* src = Rect("MultiSrc", canvas, {0, 0}, {800, 120})->AddComponent<ui::Text>();
  src->text = logical;
  // The multiline component sits on the source and writes the shaped form into another text, so
  // both can be read side by side.
  auto* vis = Rect("MultiVis", src->gameObject(), {0, 0}, {800, 120})->AddComponent<ui::Text>();
  auto* multi = src->gameObject()->AddComponent<ArabicMultilineText>();
  multi->visibleText = vis;

  auto* field = Field("Field", canvas, {0, -150});
  auto* ph = Rect("Placeholder", field->gameObject(), {0, 0}, {380, 50})->AddComponent<ui::Text>();
  ph->text = a;
  field->placeholder = ph;
  ctrl->AttachManualUpd(ph, true, "ar");

  auto* rich = Rect("Rich", canvas, {0, -300}, {800, 200})->AddComponent<ui::RichText>();
  rich->text = logical;
  ctrl->AttachManualUpd(rich, false, "ar");

  engine::RunFrames(4, kDt);
  ASSERT_TRUE(clone);
  struct Row {
    const char* what;
    ui::TextBase* shown;
    std::string want;
  } rows[] = {{"plain", clone, shaped}, {"multiline", vis, shaped}, {"placeholder", ph, Visual(a)}, {"rich", rich, shaped}};
  for (const Row& r : rows) EXPECT_EQ(r.shown->text, r.want) << r.what;
  EXPECT_EQ(plain->text, logical);  // the game keeps writing the logical text
  EXPECT_FALSE(plain->enabled());
  EXPECT_EQ(clone->name(), "Plain_ArabicTranslator");
  // A second call for the same text returns null and makes no second clone.
  EXPECT_EQ(ctrl->AttachAutoUpd(plain, false), nullptr);  // once only

  // The source changes: the clone follows one fixed step later; an empty source empties it.
  plain->text = b;
  engine::RunFrames(3, kDt);
  EXPECT_EQ(clone->text, Visual(b));
  plain->text = "";
  engine::RunFrames(3, kDt);
  EXPECT_EQ(clone->text, "");
}

TEST_F(Components, CloneOverlaysItsSourceForEveryKindOfAnchors) {
  auto* canvas = Canvas("Canvas");
  auto* panel = Rect("Panel", canvas, {0, 0}, {800, 400});
  auto* ctrl = engine::GameObject::Create("Ctrl")->AddComponent<ArabicTranslatorCtrl>();
  struct Row {
    // One row for each kind of layout: a centre point, a full stretch, a partial stretch with no
    // size of its own, and a corner.
    ui::Vector2 min, max, pos, size;
  } rows[] = {{{0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {200, 50}},
              {{0, 0}, {1, 1}, {5, 5}, {-40, -30}},
              {{0.1f, 0.2f}, {0.9f, 0.8f}, {0, 0}, {0, 0}},
              {{0, 1}, {0, 1}, {120, -40}, {200, 50}}};
  int i = 0;
  for (const Row& r : rows) {
    // The counter moves on here, so a failure message that says 1 is about the object named T0.
    auto* go = Rect("T" + std::to_string(i++), panel, r.pos, r.size);
    auto* rt = go->GetComponent<ui::RectTransform>();
    // The anchors are in place before the clone is attached, so the clone has to match the final
    // layout and not the helper's default.
    rt->anchorMin = r.min;
    rt->anchorMax = r.max;
    auto* t = go->AddComponent<ui::Text>();
    t->text = "سلام";
    ui::Text* c = ctrl->AttachAutoUpd(t, false);
    ASSERT_TRUE(c);
    engine::RunFrames(3, kDt);
    // World rectangles are compared, as clone and source may have different parents and so
    // different local values.
    const ui::Rect want = rt->worldRect(), got = c->GetComponent<ui::RectTransform>()->worldRect();
    EXPECT_NEAR(got.x, want.x, 0.5f) << i;
    EXPECT_NEAR(got.y, want.y, 0.5f) << i;
    EXPECT_NEAR(got.width, want.width, 0.5f) << i;
    EXPECT_NEAR(got.height, want.height, 0.5f) << i;
  }
}

TEST_F(Components, RichCopyAndUnderlineFollowTheirTexts) {
  auto* canvas = Canvas("Canvas");
  auto* plain = Rect("Plain", canvas, {0, 0}, {400, 60})->AddComponent<ui::Text>();
  plain->text = "one";
  auto* rich = Rect("Rich", plain->gameObject(), {0, 0}, {400, 60})->AddComponent<ui::RichText>();
  rich->gameObject()->AddComponent<UITextToRichText>();
  auto* line = Rect("Line", canvas, {0, -60}, {400, 60})->AddComponent<ui::Text>();
  auto* under = line->gameObject()->AddComponent<UnderlineTest>();
  under->sourceTxt = plain;
  engine::RunFrames(1, kDt);
  EXPECT_EQ(rich->text, "one");
  EXPECT_FALSE(plain->enabled());
  // The lengths fit two underscores for a letter and one for a space: "one" gives 3 * 2 = 6, and
  // "ab c" below gives 3 * 2 + 1 = 7.
  EXPECT_EQ(line->text, "______");
  // Two writes before one frame: the followers must end on the last one.
  plain->text = "x";
  plain->text = "ab c";
  engine::RunFrames(1, kDt);
  EXPECT_EQ(rich->text, "ab c");
  EXPECT_EQ(line->text, "_______");
  plain->text = "";
  engine::RunFrames(1, kDt);
  EXPECT_EQ(line->text, "");
}

// ---------------------------------------------------------------------------------------------------------

class Controller : public uitest::UiTest {
 protected:
  // Builds a screen with one of each kind of text the controller treats differently. English is
  // chosen first, so the controller starts with nothing to translate. Its roots and exceptions are
  // set before the first frame, and the snapshot is taken before any test switches to Arabic.
  void SetUp() override {
    UiTest::SetUp();
    engine::Preferences::SetString("SelectedLanguagePrefs", "en");
    auto* canvas = Canvas("Canvas");
    auto* screen = Rect("Screen", canvas, {0, 0}, {1200, 700});
    Add(Rect("Title", screen, {0, 300}, {800, 60}), "مرحبا بك");
    Add(Rect("Flip", screen, {0, 240}, {800, 60}), "اسم اللاعب")->gameObject()->SetTag("flipAlingnmentToArabic");
    except = Add(Rect("Version", screen, {0, 180}, {800, 60}), "1.0");
    field = Field("Name", screen, {0, 100});
    field->SetTextWithoutNotify("سلام");
    auto* ph = Rect("Placeholder", field->gameObject(), {0, 0}, {380, 50})->AddComponent<ui::Text>();
    ph->text = "اكتب اسمك";
    field->placeholder = ph;
    auto* dropGo = Rect("Lang", screen, {0, 0}, {400, 60});
    drop = dropGo->AddComponent<ui::Dropdown>();
    drop->captionText = Add(Rect("Label", dropGo, {0, 0}, {380, 50}), "العربية");
    auto* tmpl = Rect("Template", dropGo, {0, -80}, {400, 60});
    drop->itemText = Add(Rect("ItemLabel", tmpl, {0, 0}, {380, 50}), "English");
    // The item label sits under an inactive object, so it is found only if inactive children are
    // searched too.
    tmpl->SetActive(false);
    rich = Rect("Rich", screen, {0, -150}, {800, 120})->AddComponent<ui::RichText>();
    rich->text = "السؤال الأول";
    // A hidden panel under two nested canvases: its texts are collected twice.
    auto* inner = Rect("Inner", screen, {0, -280}, {800, 100});
    inner->AddComponent<ui::Canvas>();
    auto* hidden = Rect("Hidden", inner, {0, 0}, {800, 100});
    Add(Rect("HiddenText", hidden, {0, 0}, {800, 100}), "كتاب");
    hidden->SetActive(false);
    ctrl = engine::GameObject::Create("Ctrl")->AddComponent<ArabicTranslatorCtrl>();
    ctrl->UIRoots = {canvas};
    ctrl->exceptionTextsArr = {except->gameObject()};
    engine::RunFrames(2, kDt);
    for (auto* t : canvas->GetComponentsInChildren<ui::Text>(true)) original[t] = {t->text, t->color.a, t->enabled()};
    // The map holds ui::Text only, so the rich text is remembered separately.
    originalRich = rich->text;
  }
  void TearDown() override {
    engine::Preferences::DeleteKey("SelectedLanguagePrefs");
    UiTest::TearDown();
  }
  ui::Text* Add(engine::GameObject* go, const std::string& s) {
    auto* t = go->AddComponent<ui::Text>();
    t->text = s;
    return t;
  }
  void Choose(const std::string& lang) {
    engine::Preferences::SetString("SelectedLanguagePrefs", lang);
    UpdateAPIManager::onLangChanged.Raise(lang);
  }
  // Counts clones by name under the first scene root, which is the canvas, inactive ones included.
  // With activeOnly it looks at the clone's own switch, so a clone left on under a hidden panel
  // still counts.
  int Clones(bool activeOnly) {
    int n = 0;
    for (auto* t : engine::SceneRoots()[0]->GetComponentsInChildren<ui::Text>(true))
      if (t->name().find("_ArabicTranslator") != std::string::npos && (!activeOnly || t->gameObject()->activeSelf())) ++n;
    return n;
  }
  // Clones may remain in the scene but must all be switched off. The dropdown must also point at
  // its own item label again, or its list would go on using the clone.
  void ExpectAsOriginal(const char* when) {
    for (auto& [t, o] : original) {
      EXPECT_EQ(t->text, o.text) << when << " " << t->name();
      EXPECT_EQ(t->color.a, o.alpha) << when << " " << t->name();
      EXPECT_EQ(t->enabled(), o.enabled) << when << " " << t->name();
    }
    EXPECT_EQ(rich->text, originalRich) << when;
    EXPECT_EQ(field->text(), "سلام") << when;
    EXPECT_EQ(Clones(true), 0) << when;
    EXPECT_EQ(drop->itemText->name(), "ItemLabel");
  }
  struct Orig {
    std::string text;
    float alpha;
    bool enabled;
  };
  std::map<ui::Text*, Orig> original;
  std::string originalRich;
  ArabicTranslatorCtrl* ctrl = nullptr;
  ui::Text* except = nullptr;
  ui::InputField* field = nullptr;
  ui::Dropdown* drop = nullptr;
  ui::RichText* rich = nullptr;
};

TEST_F(Controller, ArabicAndBackTwiceLeavesEveryTextAsItWas) {
  for (int round = 0; round < 2; ++round) {
    Choose("ar");
    engine::RunFor(2.5, kDt);
    // Title, Flip, the field's text, the dropdown's item and the hidden text: one clone each, ever.
    EXPECT_EQ(Clones(false), 5);
    // Here the source is hidden through its alpha and keeps its logical text, so game code that
    // reads it back still gets what it wrote.
    auto* title = engine::SceneRoots()[0]->FindChild("Screen/Title");
    auto* titleClone = title->FindChild("Title_ArabicTranslator");
    ASSERT_TRUE(titleClone);
    EXPECT_TRUE(titleClone->activeSelf());
    EXPECT_EQ(titleClone->GetComponent<ui::Text>()->text, Visual("مرحبا بك"));
    EXPECT_EQ(title->GetComponent<ui::Text>()->color.a, 0.0f);
    EXPECT_EQ(title->GetComponent<ui::Text>()->text, "مرحبا بك");
    // The tag makes the controller turn this text's alignment to the right; the check reads the
    // source and not its clone.
    EXPECT_EQ(engine::SceneRoots()[0]->FindChild("Screen/Flip")->GetComponent<ui::Text>()->alignment,
              ui::TextAnchor::MiddleRight);
    auto* fieldClone = field->textComponent->gameObject()->FindChild("Text_ArabicTranslator");
    ASSERT_TRUE(fieldClone);
    EXPECT_EQ(fieldClone->GetComponent<ui::Text>()->text, Visual("سلام"));
    // The placeholder and the rich text are rewritten in place and get no clone, which is why they
    // are missing from the five.
    EXPECT_EQ(field->placeholder->GetComponent<ui::Text>()->text, Visual("اكتب اسمك"));
    // The dropdown's item text is pointed at the clone for as long as Arabic is on.
    EXPECT_EQ(drop->itemText->name(), "ItemLabel_ArabicTranslator");
    EXPECT_EQ(rich->text, Visual("السؤال الأول"));
    EXPECT_EQ(except->text, "1.0");
    EXPECT_EQ(except->color.a, 1.0f);
    EXPECT_EQ(drop->captionText->color.a, 1.0f);  // the caption is left alone

    Choose("en");
    engine::RunFrames(3, kDt);
    ExpectAsOriginal(round ? "second round" : "first round");
  }
}

TEST_F(Controller, ALaterLanguageChangeWinsOverTheDelayedSwitch) {
  Choose("ar");
  // Half a second is less than the delay of the switch, so the change back to English arrives
  // while the Arabic one is still pending. The 2.5 s after it run past the moment when the pending
  // one comes due.
  engine::RunFor(0.5, kDt);
  Choose("en");
  engine::RunFor(2.5, kDt);
  EXPECT_EQ(Clones(false), 5);  // attached meanwhile, but not shown
  ExpectAsOriginal("after en");
}

}  // namespace
