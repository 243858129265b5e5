#pragma once
// A plain UI text. Settings are plain fields; lines() and effectiveSize() regenerate whenever the text,
// a setting, the rect's size or the font cache changed, so they are fresh right after a write, also while
// the component is disabled or its object inactive (nothing is drawn then).
#include <string>
#include <vector>

#include "text/TextLayout.h"
#include "ui/Graphic.h"

namespace ui {

using text::FontStyle;
using text::HorizontalWrapMode;
using text::LineInfo;
using text::TextAnchor;
using text::VerticalWrapMode;

// What plain and rich texts share: the settings, the lazily regenerated layout, the font refresh.
class TextBase : public Graphic {
 public:
  std::string text;
  std::string font = "DejaVu Sans";  // the one family we ship
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  bool supportRichText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  float lineSpacing = 1.0f;

  // The settings the element lays out with, for a rect of `size` (its own rect when omitted).
  text::TextSettings GetGenerationSettings(Vector2 size) const;
  text::TextSettings GetGenerationSettings() const;

  const std::vector<LineInfo>& lines();
  int lineCount() { return static_cast<int>(lines().size()); }
  // The font size actually used (the best-fit result when best fit is on).
  int effectiveSize();
  const text::TextLayoutResult& layout();
  float preferredWidth() const;
  float preferredHeight() const;

  // Drops the font's cached glyph info (when asked) and prepares this text's glyphs at its size and style.
  void ResetText(bool clearFontCache);
  // The renderer redraws and the lines regenerate this frame.
  void FontTextureChanged();

  // The alignment in the layout's terms.
  virtual TextAnchor anchor() const = 0;

 protected:
  void Invalidate() { valid_ = false; }

 private:
  bool Fresh(const text::TextSettings& s) const;
  // Preferred sizes are asked for many times a pass by groups and fitters.
  mutable std::string prefText_;
  mutable text::TextSettings prefSettings_;
  mutable std::uint64_t prefGeneration_ = 0;
  mutable float prefWidth_ = -1, prefHeight_ = -1;
  void RefreshPreferred() const;
  text::TextLayoutResult cache_;
  text::TextSettings cachedSettings_;
  std::string cachedText_;
  std::uint64_t cachedGeneration_ = 0;
  bool valid_ = false;
};

// A plain UI text. New ones start at size 14, upper left, rich text on, dark grey.
class Text : public TextBase {
 public:
  Text() { color = Color{0.196f, 0.196f, 0.196f, 1.0f}; }
  TextAnchor alignment = TextAnchor::UpperLeft;
  TextAnchor anchor() const override { return alignment; }
  Component* CloneOnto(engine::GameObject& target) const override;
};

// The "advanced" rich text: same layout and markup, its own alignment names. `meshKind` marks the
// world-space flavour (drawn the same way here). GetComponent<Text> does not find it.
class RichText : public TextBase {
 public:
  enum class Alignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
  RichText() {
    fontSize = 36;
    color = Color{1, 1, 1, 1};
  }
  Alignment alignment = Alignment::TopLeft;
  bool meshKind = false;
  TextAnchor anchor() const override { return static_cast<TextAnchor>(static_cast<int>(alignment)); }
  Component* CloneOnto(engine::GameObject& target) const override;
};

}  // namespace ui
