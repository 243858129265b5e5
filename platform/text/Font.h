#pragma once
// DejaVu Sans faces over SDL2_ttf, with per-size glyph metrics cached. Works without a window or video
// subsystem. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

struct _TTF_Font;
struct SDL_Surface;

namespace text {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

struct GlyphMetrics {
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  bool present = false;  // false: the font has no such glyph and draws its box
};

struct FaceMetrics {
  int ascent = 0, descent = 0, height = 0, lineSkip = 0;
};

class Font {
 public:
  // The process-wide font set (initialises SDL2_ttf on first use).
  static Font& Default();

  // Largest size opened; bigger requests are clamped (a peer's markup cannot make us allocate huge faces).
  static constexpr int kMaxSize = 512;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  std::string fontPath(FontStyle style) const;

  // Size 0 yields zero metrics (such text takes no space and draws nothing).
  FaceMetrics face(int size, FontStyle style);
  const GlyphMetrics& glyph(char32_t cp, int size, FontStyle style);
  int kerning(char32_t left, char32_t right, int size, FontStyle style);

  // Drops every cached glyph metric and bumps the generation so renderers drop their glyph bitmaps too.
  void clearCharacterInfo();
  // Makes sure every glyph of cps is cached at this size and style before the frame draws.
  void prepare(std::u32string_view cps, int size, FontStyle style);
  std::uint64_t generation() const { return generation_; }

  // A white-on-transparent RGBA glyph bitmap (caller frees). offsetX is where the bitmap's left edge sits
  // relative to the pen (negative for marks drawn over the previous glyph); the bitmap's top is the line's
  // ascent line.
  SDL_Surface* renderGlyph(char32_t cp, int size, FontStyle style, int* offsetX);

  ~Font();

 private:
  Font();
  _TTF_Font* handle(int size, FontStyle style);

  using Key = std::pair<int, int>;  // size, style
  std::map<Key, _TTF_Font*> handles_;
  std::map<Key, std::unordered_map<char32_t, GlyphMetrics>> glyphs_;
  std::map<Key, FaceMetrics> faces_;
  std::string dir_;
  std::string error_;
  bool ok_ = false;
  std::uint64_t generation_ = 1;
};

}  // namespace text
