// Arabic text that wraps in boxes the game really uses: a rich text at its own size 36, whose layout text
// must break where the rich text draws, and a best-fit text, whose shaped form must fit its box at the size
// the breaks were made for. In both, what is drawn is exactly the lines the shaping produced, the first words
// of the paragraph on the first line, each line in FriBidi's own visual order.
#include <fribidi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "platform/ui/UiFixture.h"
#include "presentation/ArabicText.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "render/Renderer.h"
#include "text/Utf8.h"
#include "ui/Text.h"

namespace {

using namespace zorvik;
constexpr double kDt = 0.02;

const std::string kParagraph =
    "في كل صباح نذهب إلى المدرسة معا ونقرأ كتابا جديدا عن البحر والنجوم والجبال البعيدة ثم نعود إلى البيت";

std::string Visual(const std::string& logical) {
  std::u32string in = text::DecodeUtf8(logical);
  std::vector<FriBidiChar> out(in.size() + 1);
  FriBidiParType base = FRIBIDI_PAR_RTL;
  fribidi_log2vis(reinterpret_cast<const FriBidiChar*>(in.data()), static_cast<FriBidiStrIndex>(in.size()), &base,
                  out.data(), nullptr, nullptr, nullptr);
  std::u32string v;
  for (std::size_t i = 0; i < in.size(); ++i)
    if (out[i] != 0xFEFF) v += static_cast<char32_t>(out[i]);
  return text::EncodeUtf8(v);
}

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

// The drawn lines of `t`: its text cut at each line's first character, line ends trimmed.
std::vector<std::string> Drawn(ui::TextBase& t) {
  std::vector<std::string> out;
  const std::u32string all = text::DecodeUtf8(t.text);  // line starts count code points
  const auto& lines = t.lines();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t from = static_cast<std::size_t>(lines[k].startCharIdx);
    const std::size_t to = k + 1 < lines.size() ? static_cast<std::size_t>(lines[k + 1].startCharIdx) : all.size();
    std::string s = text::EncodeUtf8(all.substr(from, to - from));
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    out.push_back(s);
  }
  return out;
}

// Each shown line is the visual form of the next run of the paragraph's words, in reading order.
void ExpectLinesReadInOrder(const std::vector<std::string>& shown, const std::string& logical) {
  const std::vector<std::string> words = Split(logical, ' ');
  std::size_t next = 0;
  for (const std::string& line : shown) {
    bool matched = false;
    for (std::size_t to = next + 1; to <= words.size() && !matched; ++to) {
      std::string run;
      for (std::size_t i = next; i < to; ++i) run += (i > next ? " " : "") + words[i];
      if (Visual(run) == line) {
        next = to;
        matched = true;
      }
    }
    ASSERT_TRUE(matched) << "a line that is not the next words of the paragraph: " << line;
  }
  EXPECT_EQ(next, words.size()) << "words left out";
}

class RtlFit : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    engine::Preferences::SetString("SelectedLanguagePrefs", "ar");
  }
  void TearDown() override {
    engine::Preferences::DeleteKey("SelectedLanguagePrefs");
    UiTest::TearDown();
  }
  // Width of the paragraph's visual form on one line at `size`.
  float OneLineWidth(int size) {
    auto* canvas = Canvas("Probe");
    auto* p = Rect("P", canvas, {0, 0}, {10, 10})->AddComponent<ui::Text>();
    p->fontSize = size;
    p->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
    p->text = Visual(kParagraph);
    const float w = p->preferredWidth();
    engine::Destroy(canvas);
    engine::RunFrames(1, kDt);
    return w;
  }
  // With ZORVIK_RTL_PNG set, the frame is written there for a look.
  static void Picture(const char* suffix) {
    const char* out = std::getenv("ZORVIK_RTL_PNG");
    if (!out) return;
    std::string error;
    auto r = render::Renderer::CreateOffscreen(1280, 720, &error);
    ASSERT_TRUE(r) << error;
    r->Draw();
    ASSERT_TRUE(r->SavePNG(std::string(out) + suffix + ".png", &error)) << error;
  }
};

TEST_F(RtlFit, ARichTextAtSize36DrawsExactlyTheLinesItsLayoutTextBroke) {
  auto* canvas = Canvas("Canvas");
  auto* ctrl = engine::GameObject::Create("Ctrl")->AddComponent<ArabicTranslatorCtrl>();
  // Point anchors, a box about a third of the paragraph wide: three lines at size 36.
  const float width = OneLineWidth(36) / 2.6f;
  auto* rich = Rect("Rich", canvas, {0, 0}, {width, 400})->AddComponent<ui::RichText>();
  ASSERT_EQ(rich->fontSize, 36);
  rich->alignment = ui::RichText::Alignment::TopRight;
  rich->text = kParagraph;
  ctrl->AttachManualUpd(rich, false, "ar");
  engine::RunFrames(4, kDt);

  const std::vector<std::string> made = Split(rich->text, '\n');
  ASSERT_EQ(made.size(), 3u) << rich->text;
  EXPECT_EQ(Drawn(*rich), made) << "the rich text wrapped the shaped lines again";
  ExpectLinesReadInOrder(made, kParagraph);
  Picture("-rich36");
}

TEST_F(RtlFit, ABestFitTextInArabicFitsItsBoxAtTheSizeItsLinesWereBrokenFor) {
  auto* canvas = Canvas("Canvas");
  auto* ctrl = engine::GameObject::Create("Ctrl")->AddComponent<ArabicTranslatorCtrl>();
  struct Box {
    ui::Vector2 size;
    int min, max;
  };
  // A box where the words must shrink, one where they wrap at the largest size, a narrow one with a small range.
  const Box boxes[] = {{{420, 120}, 10, 40}, {{900, 400}, 10, 40}, {{300, 90}, 18, 24}};
  float top = 350;  // stacked down the screen, for the picture
  for (const Box& b : boxes) {
    SCOPED_TRACE(std::to_string(b.size.x) + "x" + std::to_string(b.size.y));
    auto* source = Rect("BestFit", canvas, {0, top - b.size.y / 2}, b.size)->AddComponent<ui::Text>();
    top -= b.size.y + 20;
    source->resizeTextForBestFit = true;
    source->resizeTextMinSize = b.min;
    source->resizeTextMaxSize = b.max;
    source->alignment = ui::TextAnchor::MiddleRight;
    source->color = {1, 1, 1, 1};
    source->text = kParagraph;
    ui::Text* clone = ctrl->AttachAutoUpd(source, false);
    ASSERT_TRUE(clone);
    engine::RunFrames(4, kDt);
    ASSERT_TRUE(clone->resizeTextForBestFit) << "the clone keeps its source's best fit";

    // The size the breaks were made for: the shaped paragraph as one run, the element's own best fit.
    auto* probe = Rect("Probe", canvas, {0, -2000}, b.size)->AddComponent<ui::Text>();
    probe->resizeTextForBestFit = true;
    probe->resizeTextMinSize = b.min;
    probe->resizeTextMaxSize = b.max;
    std::vector<std::string> words = Split(Visual(kParagraph), ' ');
    std::string reversed;
    for (auto w = words.rbegin(); w != words.rend(); ++w) reversed += (reversed.empty() ? "" : " ") + *w;
    probe->text = reversed;
    EXPECT_EQ(clone->effectiveSize(), probe->effectiveSize());

    const std::vector<std::string> made = Split(clone->text, '\n');
    EXPECT_EQ(Drawn(*clone), made) << "lines wrapped again: " << clone->text;
    const ui::LineInfo& last = clone->lines().back();
    EXPECT_LE(last.topY + last.height, b.size.y + 0.01f) << "a line falls below the box";
    ExpectLinesReadInOrder(made, kParagraph);
    engine::Destroy(probe->gameObject());
  }
  engine::RunFrames(1, kDt);
  Picture("-bestfit");
}

}  // namespace
