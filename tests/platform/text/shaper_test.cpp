// The shaper's output pins FriBidi's behaviour for the cases the right-to-left pass relies on.
#include <gtest/gtest.h>

#include "text/ArabicShaper.h"
#include "text/Utf8.h"

namespace {

// Input and expected text are held as code points, while the shaper works on UTF-8, so the test
// encodes the one and decodes the result of the other. The two flags are passed to fix in this
// order.
struct ShapeCase {
  std::u32string input;
  bool tashkeel;
  bool hindu;
  std::u32string expected;
};

// Writes each code point as at least four hex digits, so a mismatch shows which letter form
// differs even where a console can't draw it. The longest value needs eight digits, a space and
// the terminator, which fits the 16 bytes.
std::string Hex(const std::u32string& s) {
  std::string out;
  char buf[16];
  for (char32_t c : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

TEST(ArabicShaper, ShapesReordersAndKeepsLines) {
  // Expected strings are in display order, left to right, so the last Arabic letter typed comes
  // first. The result can be shorter than the input: 0644 0627 becomes the single form FEFB.
  const ShapeCase cases[] = {
      {U"\u0643\u062A\u0627\u0628", false, false, U"\uFE8F\uFE8E\uFE98\uFEDB"},
      {U"\u0633\u0644\u0627\u0645", false, false, U"\uFEE1\uFEFC\uFEB3"},
      {U"\u0644\u0627", false, false, U"\uFEFB"},
      {U"\u0643\u062A\u0627\u0628 \u0633\u0644\u0627\u0645", false, false,
       U"\uFEE1\uFEFC\uFEB3 \uFE8F\uFE8E\uFE98\uFEDB"},
      {U"\u0628\u0627\u0628 12", false, false, U"12 \uFE8F\uFE8E\uFE91"},
      {U"\u0628\u0627\u0628 12", false, true, U"\u0661\u0662 \uFE8F\uFE8E\uFE91"},
      {U"(\u0628\u0627\u0628)", false, false, U"(\uFE8F\uFE8E\uFE91)"},
      {U"Ann Lee", false, false, U"Ann Lee"},
      {U"12:30", false, false, U"12:30"},
      {U"a\n\u0643\u062A\u0627\u0628", false, false, U"a\n\uFE8F\uFE8E\uFE98\uFEDB"},
      {U"a\r\nb", false, false, U"a\nb"},
      {U"\u0628\u064E\u0627\u0628", false, false, U"\uFE8F\uFE8E\uFE91"},
      {U"\u0628\u064E\u0627\u0628", true, false, U"\uFE8F\uFE8E\uFE91\u064E"},
      {U"\u200F\u0644\u0627", false, false, U"\uFEFB"},
      {U"", false, false, U""},
  };
  for (const auto& c : cases) {
    const std::string out = text::ArabicShaper::fix(text::EncodeUtf8(c.input), c.tashkeel, c.hindu);
    EXPECT_EQ(Hex(text::DecodeUtf8(out)), Hex(c.expected)) << "input " << Hex(c.input);
  }
}

TEST(ArabicShaper, InvalidUtf8BecomesReplacementCharacter) {
  // A neutral character at the end of a line goes to the left under the right-to-left base.
  const std::string out = text::ArabicShaper::fix(std::string("a\xFF", 2));
  EXPECT_EQ(text::DecodeUtf8(out), std::u32string(U"\uFFFDa"));
  // C3 opens a two-byte sequence that never continues.
  EXPECT_EQ(text::DecodeUtf8(text::ArabicShaper::fix("\xC3")), std::u32string(U"\uFFFD"));
}

}  // namespace
