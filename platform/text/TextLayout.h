#pragma once
// Line generation: wrapping at the rect width, each line's first character index (code points into the
// element's text, markup included), best fit, alignment and overflow. Breaking and drawing share one
// advance model (per code point advance plus pair kerning), so the lines reported are the lines drawn.
#include <string>
#include <vector>

#include "text/Color.h"
#include "text/Font.h"

namespace text {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool bestFit = false;
  int minSize = 10, maxSize = 40;
  float lineSpacing = 1.0f;
  Color color{0.196f, 0.196f, 0.196f, 1.0f};
  float width = 0, height = 0;  // the rect the text lays out in
  friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

struct LineInfo {
  int startCharIdx = 0;  // code point index of the line's first character
  float height = 0;      // line skip of the largest size on the line x line spacing
  float topY = 0;        // distance of the line's top below the rect's top (after vertical alignment)
  float width = 0;       // drawn width, trailing spaces excluded
};

struct PlacedGlyph {
  char32_t cp = 0;
  int charIdx = 0;
  float x = 0;         // pen position from the rect's left edge
  float baselineY = 0; // from the rect's top, downwards
  float ascentY = 0;   // top of the face's ascent line, from the rect's top
  int size = 0;
  FontStyle style = FontStyle::Normal;
  Color color;
  bool visible = true;  // false for glyphs on truncated lines
};

struct TextLayoutResult {
  std::vector<LineInfo> lines;
  std::vector<PlacedGlyph> glyphs;
  int effectiveSize = 0;
  float totalHeight = 0;   // all lines
  float maxLineWidth = 0;
};

class TextLayout {
 public:
  // Lays text out in settings' rect; with best fit, at the largest size in [min, max] that fits (min if none).
  static TextLayoutResult Generate(std::string_view utf8, const TextSettings& settings, Font& font = Font::Default());
  // The size natural for the text: widest unwrapped line and the height when wrapped at `width`
  // (no wrapping when width <= 0).
  static float PreferredWidth(std::string_view utf8, const TextSettings& settings, Font& font = Font::Default());
  static float PreferredHeight(std::string_view utf8, const TextSettings& settings, Font& font = Font::Default());
};

}  // namespace text
