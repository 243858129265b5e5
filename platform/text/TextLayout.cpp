/*
 * Turns text and settings into lines and positioned glyphs. Breaker measures characters and splits
 * paragraphs into spans, LayOut adds line heights and totals for one font size, and Generate picks
 * the size, aligns the block and walks each span again to place its glyphs. Both walks use the
 * same advance() and start each line with no previous glyph, so positions agree with the measured
 * widths. The two Preferred functions run LayOut with best fit off.
 */
#include "text/TextLayout.h"

#include <algorithm>

#include "text/Markup.h"
#include "text/Utf8.h"

namespace text {

namespace {

struct Span {
  int start = 0, end = 0;  // [start, end) code points; end excludes the paragraph's '\n'
  float width = 0;
};

// Keeps references to the characters, settings and font, so these must outlive it.
class Breaker {
 public:
  Breaker(const std::vector<StyledChar>& chars, const TextSettings& s, int size, Font& font)
      : chars_(chars), s_(s), size_(size), font_(font) {}

  FontStyle styleOf(const StyledChar& c) const {
    const int base = static_cast<int>(s_.fontStyle);
    // Tags add to the element's style and cannot remove it: an italic element (2) with a bold
    // character (1) gives 3, BoldItalic.
    return static_cast<FontStyle>(base | (c.bold ? 1 : 0) | (c.italic ? 2 : 0));
  }
  int sizeOf(const StyledChar& c) const { return c.size >= 0 ? c.size : size_; }
  bool zeroWidth(const StyledChar& c) const {
    return c.markup || c.cp == U'\r' || c.cp == U'\n' || c.cp == 0x200B || c.cp == 0xFEFF;
  }

  // Advance of chars[i] with kerning against the previous glyph of the same face; updates prev.
  float advance(int i, int& prev) {
    const StyledChar& c = chars_[i];
    const int size = sizeOf(c);
    if (size <= 0) return 0;
    const FontStyle st = styleOf(c);
    float a = static_cast<float>(font_.glyph(c.cp, size, st).advance);
    // Kerning pairs belong to one face, so a change of size or style between neighbours gets none.
    if (prev >= 0 && sizeOf(chars_[prev]) == size && styleOf(chars_[prev]) == st) {
      a += static_cast<float>(font_.kerning(chars_[prev].cp, c.cp, size, st));
    }
    prev = i;
    return a;
  }

  // Splits at line feeds. Empty text gives one empty line, and "a\n" gives two, since the part
  // after the last break is a paragraph too.
  std::vector<Span> lines() {
    std::vector<Span> out;
    const int n = static_cast<int>(chars_.size());
    int p0 = 0;
    while (true) {
      int p1 = p0;
      while (p1 < n && !(chars_[p1].cp == U'\n' && !chars_[p1].markup)) ++p1;
      paragraph(p0, p1, out);
      if (p1 >= n) break;
      p0 = p1 + 1;
    }
    return out;
  }

 private:
  // Greedy wrapping. x counts everything on the line, xContent stops at the last non-space,
  // breakAt is where the latest word starts and breakWidth is the width before the spaces leading
  // to it. With 10 per character and a limit of 50, "aaa bbb" overflows at the second b (50 + 10),
  // so the first line is [0, 4) with width 30 and the next one starts at the first b.
  void paragraph(int p0, int p1, std::vector<Span>& out) {
    const bool wrap = s_.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float limit = s_.width;
    int lineStart = p0;
    float x = 0, xContent = 0;
    int prev = -1;
    bool hasContent = false;
    bool inRun = false;
    int breakAt = -1;
    float breakWidth = 0;
    for (int i = p0; i < p1; ++i) {
      const StyledChar& c = chars_[i];
      if (zeroWidth(c)) continue;
      if (c.cp == U' ') {
        // Spaces do not trigger a wrap, even past the limit; they stay at the end of the line.
        // Those before a line's first word take width but offer no break point.
        if (hasContent && !inRun) breakWidth = xContent;
        inRun = hasContent;
        x += advance(i, prev);
        continue;
      }
      if (inRun) {
        breakAt = i;
        // Markup between the run and this word belongs to the next line.
        while (breakAt > lineStart && chars_[breakAt - 1].markup) --breakAt;
        inRun = false;
      }
      // Measured on a copy of prev, because a wrap would make the kerning against the old line's
      // last glyph wrong. prev moves on once the character has its line.
      int probe = prev;
      float a = advance(i, probe);
      // hasContent lets a character wider than the rect stand alone on a line, which also ends the
      // loop. A second round is possible: if the moved word plus this character is still too wide,
      // breakAt is -1 and the word is split right before i.
      while (wrap && hasContent && x + a > limit) {
        if (breakAt > lineStart) {
          out.push_back({lineStart, breakAt, breakWidth});
          lineStart = breakAt;
        } else {
          out.push_back({lineStart, i, xContent});
          lineStart = i;
        }
        breakAt = -1;
        // Re-measure what moved to the new line, from its own start.
        x = 0, xContent = 0, prev = -1, hasContent = false;
        for (int k = lineStart; k < i; ++k) {
          if (zeroWidth(chars_[k])) continue;
          x += advance(k, prev);
          if (chars_[k].cp != U' ') xContent = x, hasContent = true;
        }
        probe = prev;
        a = advance(i, probe);
      }
      prev = probe;
      x += a;
      xContent = x;
      hasContent = true;
    }
    // Runs for an empty paragraph too, which gives a line of width 0.
    out.push_back({lineStart, p1, xContent});
  }

  const std::vector<StyledChar>& chars_;
  const TextSettings& s_;
  int size_;
  Font& font_;
};

struct Laid {
  std::vector<Span> spans;
  std::vector<float> heights;
  std::vector<int> lineSizes;  // largest size on each line (for the ascent)
  float total = 0, widest = 0;
};

Laid LayOut(const std::vector<StyledChar>& chars, const TextSettings& s, int size, Font& font) {
  Breaker b(chars, s, size, font);
  Laid l;
  l.spans = b.lines();
  for (const Span& sp : l.spans) {
    int biggest = -1;
    for (int i = sp.start; i < sp.end; ++i) {
      if (b.zeroWidth(chars[i])) continue;
      // Spaces count here, so a large space raises the line's height.
      biggest = std::max(biggest, b.sizeOf(chars[i]));
    }
    if (biggest < 0) biggest = size;  // an empty line keeps its place
    const float h = biggest > 0 ? static_cast<float>(font.face(biggest, s.fontStyle).lineSkip) * s.lineSpacing : 0;
    l.heights.push_back(h);
    l.lineSizes.push_back(biggest);
    l.total += h;
    l.widest = std::max(l.widest, sp.width);
  }
  return l;
}

bool Fits(const Laid& l, const TextSettings& s) {
  constexpr float kSlack = 0.01f;
  if (l.total > s.height + kSlack) return false;
  // In Wrap mode the breaker has already dealt with the width, so height alone decides.
  if (s.horizontalOverflow == HorizontalWrapMode::Overflow && l.widest > s.width + kSlack) return false;
  return true;
}

}  // namespace

TextLayoutResult TextLayout::Generate(std::string_view utf8, const TextSettings& s, Font& font) {
  const std::u32string cps = DecodeUtf8(utf8);
  const std::vector<StyledChar> chars = Markup::Parse(cps, s.richText);

  int size = std::clamp(s.fontSize, 0, Font::kMaxSize);
  Laid laid;
  if (s.bestFit) {
    // Swapped limits are accepted: min 40 with max 10 still searches 10 to 40.
    const int lo0 = std::clamp(std::min(s.minSize, s.maxSize), 0, Font::kMaxSize);
    const int hi0 = std::clamp(std::max(s.minSize, s.maxSize), 0, Font::kMaxSize);
    // Largest fitting size by bisection; min when nothing fits.
    int lo = lo0, hi = hi0, best = lo0;
    Laid bestLaid;
    bool haveBest = false;
    // Relies on larger sizes failing once a smaller one fails. For 10 to 40 it tries 25; if that
    // fits it tries 33, and if that fails, 29. The layout of the best size so far is kept, so it
    // need not be computed again.
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      Laid l = LayOut(chars, s, mid, font);
      if (Fits(l, s)) {
        best = mid, bestLaid = std::move(l), haveBest = true;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = best;
    laid = haveBest ? std::move(bestLaid) : LayOut(chars, s, size, font);
  } else {
    laid = LayOut(chars, s, size, font);
  }

  TextLayoutResult r;
  r.effectiveSize = size;
  r.totalHeight = laid.total;
  r.maxLineWidth = laid.widest;

  // Vertical truncation hides lines that do not fit; alignment centres what is shown.
  std::size_t shown = laid.spans.size();
  float shownHeight = laid.total;
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    float y = 0;
    shown = 0;
    for (float h : laid.heights) {
      // Stops at the first line that does not fit, even if a later one is shorter. Three lines of
      // 20 in a height of 50 show two, and shownHeight is 40.
      if (y + h > s.height + 0.01f) break;
      y += h;
      ++shown;
    }
    shownHeight = y;
  }
  // The anchors are declared in rows of three, so their order matters: MiddleRight is 5, which
  // gives column 2 and row 1.
  const int col = static_cast<int>(s.alignment) % 3;
  const int row = static_cast<int>(s.alignment) / 3;
  // Goes negative when the text is taller than the rect and may overflow: 60 in a height of 40
  // starts at -10 when centred.
  const float top = row == 0 ? 0 : row == 1 ? (s.height - shownHeight) / 2 : s.height - shownHeight;

  Breaker b(chars, s, size, font);
  float y = top;
  for (std::size_t li = 0; li < laid.spans.size(); ++li) {
    const Span& sp = laid.spans[li];
    // Truncated lines are reported as well; their glyphs are placed but marked not visible.
    r.lines.push_back({sp.start, laid.heights[li], y, sp.width});
    const float left = col == 0 ? 0 : col == 1 ? (s.width - sp.width) / 2 : s.width - sp.width;
    const FaceMetrics face = font.face(std::max(laid.lineSizes[li], 1), s.fontStyle);
    const float lineAscent = laid.lineSizes[li] > 0 ? static_cast<float>(face.ascent) : 0;
    float x = 0;
    int prev = -1;
    // An index and not a pointer, because push_back can move the glyphs.
    int base = -1;  // index in r.glyphs of the last glyph with an advance on this line
    for (int i = sp.start; i < sp.end; ++i) {
      const StyledChar& c = chars[i];
      if (b.zeroWidth(c)) continue;
      const float pen = x;
      x += b.advance(i, prev);
      const int gs = b.sizeOf(c);
      // The pen has already moved, so a space takes its width without producing a glyph.
      if (c.cp == U' ' || gs <= 0) continue;
      PlacedGlyph g;
      g.cp = c.cp;
      g.charIdx = i;
      g.x = left + pen;
      const GlyphMetrics& gm = font.glyph(c.cp, gs, b.styleOf(c));
      if (gm.advance == 0 && base >= 0) {
        // A mark with no advance (tashkeel after its base in display order): centred over the base's ink,
        // since the font's own bearings assume mark positioning we do not do.
        const PlacedGlyph& bg = r.glyphs[base];
        const GlyphMetrics& bm = font.glyph(bg.cp, bg.size, bg.style);
        // With the base at x 100 and ink from 2 to 10, and mark ink from -4 to 0, the mark goes to
        // 100 + 6 + 2 = 108, which puts both ink centres at 106.
        g.x = bg.x + static_cast<float>(bm.minX + bm.maxX) / 2 - static_cast<float>(gm.minX + gm.maxX) / 2;
      } else if (gm.advance > 0) {
        base = static_cast<int>(r.glyphs.size());
      }
      g.baselineY = y + lineAscent;
      // Mixed sizes share the baseline of the line's largest size, so smaller glyphs start lower:
      // with ascents 30 and 10 on a line at 0, the small glyph's top is at 20.
      g.ascentY = g.baselineY - static_cast<float>(font.face(gs, b.styleOf(c)).ascent);
      g.size = gs;
      g.style = b.styleOf(c);
      // A tag replaces the colour, but its alpha is multiplied by the element's, so fading the
      // element fades tagged text too: 0.5 x 0.5 gives 0.25.
      g.color = c.color ? Color{c.color->r, c.color->g, c.color->b, c.color->a * s.color.a} : s.color;
      g.visible = li < shown;
      r.glyphs.push_back(g);
    }
    y += laid.heights[li];
  }
  return r;
}

float TextLayout::PreferredWidth(std::string_view utf8, const TextSettings& settings, Font& font) {
  TextSettings s = settings;
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.bestFit = false;
  // Each StyledChar holds its own copy of the code point, so the decoded string may be a
  // temporary.
  const auto chars = Markup::Parse(DecodeUtf8(utf8), s.richText);
  return LayOut(chars, s, std::clamp(s.fontSize, 0, Font::kMaxSize), font).widest;
}

float TextLayout::PreferredHeight(std::string_view utf8, const TextSettings& settings, Font& font) {
  TextSettings s = settings;
  // Without a positive width, wrapping would put nearly every character on its own line.
  if (s.width <= 0) s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.bestFit = false;
  const auto chars = Markup::Parse(DecodeUtf8(utf8), s.richText);
  return LayOut(chars, s, std::clamp(s.fontSize, 0, Font::kMaxSize), font).total;
}

}  // namespace text
