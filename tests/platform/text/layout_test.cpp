// Line generation against DejaVu's own metrics: widths are measured at run time so the fixtures hold
// whatever the hinting, and every expectation is a line start the right-to-left pass would read back.
#include <gtest/gtest.h>

#include "text/Markup.h"
#include "text/Utf8.h"
#include "text/TextLayout.h"

namespace {

using text::TextLayout;
using text::TextSettings;

TextSettings At40(float width, float height = 1000) {
  TextSettings s;
  s.fontSize = 40;
  s.width = width;
  s.height = height;
  return s;
}

std::vector<int> Starts(const text::TextLayoutResult& r) {
  std::vector<int> out;
  for (const auto& l : r.lines) out.push_back(l.startCharIdx);
  return out;
}

float Width(std::string_view s) { return TextLayout::PreferredWidth(s, At40(0)); }

TEST(TextLayout, FontIsAvailableHeadless) { ASSERT_TRUE(text::Font::Default().ok()) << text::Font::Default().error(); }

TEST(TextLayout, WrapsGreedilyAtSpaces) {
  const std::string para = "alpha beta gamma delta epsilon";
  const float firstTwo = Width("alpha beta gamma");
  ASSERT_GT(firstTwo, 0);
  struct Case {
    std::string text;
    float width;
    std::vector<int> starts;
  };
  const Case cases[] = {
      // Fits "alpha beta gamma" exactly (trailing space hangs and does not count), not one more word.
      {para, firstTwo + 1, {0, 17}},
      {para, firstTwo - 1, {0, 11, 23}},
      {"alpha   beta", Width("alpha") + 1, {0, 8}},  // the whole run of spaces stays on the first line
      {"A\n\nB", 1000, {0, 2, 3}},                   // the blank line keeps its place
      {"A\r\nB", 1000, {0, 3}},
      {"", 1000, {0}},
      {"abc", 0, {0, 1, 2}},                         // no room: one character per line
      {"abcdef gh", Width("abc") + 1, {0, 3, 7}},    // an over-long word breaks after what fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Starts(TextLayout::Generate(c.text, At40(c.width))), c.starts) << c.text << " @" << c.width;
  }
  TextSettings overflow = At40(10);
  overflow.horizontalOverflow = text::HorizontalWrapMode::Overflow;
  EXPECT_EQ(Starts(TextLayout::Generate(para, overflow)), std::vector<int>{0});
}

TEST(TextLayout, MarkupTakesNoWidthButKeepsIndices) {
  EXPECT_FLOAT_EQ(Width("<color=#FF0000>abc</color> <b></b>de"), Width("abc de"));
  EXPECT_GT(Width("<b>abc</b>"), Width("abc"));
  TextSettings plain = At40(0);
  plain.richText = false;
  // An escaped peer text is measured as the literal characters it shows.
  EXPECT_FLOAT_EQ(Width(text::Markup::escape("<size=300>x")), TextLayout::PreferredWidth("<size=300>x", plain));
  EXPECT_GT(Width("<colour>x"), Width("x"));  // unknown tag: literal
  EXPECT_GT(Width("</b>x"), Width("x"));      // closer without opener: literal
  EXPECT_EQ(text::Markup::Strip("<size=20>a</size><i>b</i>"), "ab");

  // Indices count the tags: the second line starts at "gamma" in the full string.
  const std::string rich = "<color=#00FF00>alpha beta</color> gamma";
  auto r = TextLayout::Generate(rich, At40(Width("alpha beta") + 1));
  EXPECT_EQ(Starts(r), (std::vector<int>{0, static_cast<int>(rich.find("gamma"))}));

  // With rich text off the tags are measured as characters.
  EXPECT_GT(TextLayout::PreferredWidth("<b>x</b>", plain), Width("x"));

  // A line of size-0 characters adds no height.
  const auto hidden = TextLayout::Generate("a\n<size=0>hidden</size>\nb", At40(1000));
  ASSERT_EQ(hidden.lines.size(), 3u);
  EXPECT_EQ(hidden.lines[1].height, 0);
  EXPECT_GT(hidden.lines[0].height, 0);
}

TEST(TextLayout, BestFitPicksTheLargestSizeThatFits) {
  const std::string q = "Which planet has the most moons in the solar system today?";
  TextSettings s = At40(200, 60);
  s.bestFit = true;
  s.minSize = 10;
  s.maxSize = 40;
  const auto r = TextLayout::Generate(q, s);
  ASSERT_GT(r.effectiveSize, 10);
  ASSERT_LT(r.effectiveSize, 40);
  EXPECT_LE(r.totalHeight, 60);

  TextSettings bigger = s;
  bigger.bestFit = false;
  bigger.fontSize = r.effectiveSize + 1;
  EXPECT_GT(TextLayout::Generate(q, bigger).totalHeight, 60) << "a larger size also fits";
  bigger.fontSize = r.effectiveSize;
  EXPECT_EQ(Starts(TextLayout::Generate(q, bigger)), Starts(r));
  for (const auto& g : r.glyphs) EXPECT_TRUE(g.visible) << "a reported line is clipped";

  // Nothing fits: the minimum.
  s.height = 2;
  EXPECT_EQ(TextLayout::Generate(q, s).effectiveSize, 10);
}

TEST(TextLayout, AlignmentPlacesLinesInTheRect) {
  TextSettings s = At40(400, 200);
  s.alignment = text::TextAnchor::MiddleRight;
  const auto r = TextLayout::Generate("ab", s);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NEAR(r.lines[0].topY, (200 - r.lines[0].height) / 2, 0.01);
  ASSERT_FALSE(r.glyphs.empty());
  EXPECT_NEAR(r.glyphs[0].x, 400 - Width("ab"), 0.01);
}

}  // namespace

namespace {

// A mark without advance sits over its base (it follows the base in display order), whatever the font's
// own bearings, and adds no width.
TEST(TextLayout, MarksAreCentredOnTheirBase) {
  auto& font = text::Font::Default();
  for (std::u32string pair : {std::u32string(U"\uFE91\u064E"), std::u32string(U"e\u0301")}) {
    const std::string s = text::EncodeUtf8(pair);
    const auto r = TextLayout::Generate(s, At40(1000));
    ASSERT_EQ(r.glyphs.size(), 2u);
    const auto& bm = font.glyph(pair[0], 40, text::FontStyle::Normal);
    const auto& mm = font.glyph(pair[1], 40, text::FontStyle::Normal);
    const float baseCentre = r.glyphs[0].x + (bm.minX + bm.maxX) / 2.0f;
    const float markCentre = r.glyphs[1].x + (mm.minX + mm.maxX) / 2.0f;
    EXPECT_NEAR(markCentre, baseCentre, 0.51f);
    EXPECT_FLOAT_EQ(r.lines[0].width, Width(text::EncodeUtf8(pair.substr(0, 1))));
  }
}

}  // namespace
