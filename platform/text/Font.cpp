/*
 * Opens SDL_ttf faces on demand and caches handles, face metrics and glyph metrics by size and
 * style. Measuring and rendering both get their face from handle(), so they agree on size clamping
 * and on the fallback face. Clearing the character info drops glyph metrics but leaves open
 * handles and face metrics in place.
 */
#include "text/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace text {

namespace {
// Indexed by FontStyle, where bold is bit 1 and italic is bit 2, so the order matters: 1 | 2 = 3
// picks the last entry.
const char* const kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                              "DejaVuSans-BoldOblique.ttf"};

std::string FindFontDir() {
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("ZORVIK_FONT_DIR"); env && *env) candidates.emplace_back(env);
  candidates.emplace_back(std::string(ZORVIK_RESOURCES_DIR) + "/fonts");
  candidates.emplace_back("/usr/share/fonts/truetype/dejavu");
  for (const auto& dir : candidates) {
    std::error_code ec;
    // The regular face alone decides whether a directory is taken. With the error_code overload, a
    // path that cannot be checked counts as absent instead of throwing.
    if (std::filesystem::exists(std::filesystem::path(dir) / kFiles[0], ec)) return dir;
  }
  return "/usr/share/fonts/truetype/dejavu";
}
}  // namespace

Font& Font::Default() {
  static Font font;
  return font;
}

Font::Font() : dir_(FindFontDir()) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    error_ = std::string("font library failed to start: ") + TTF_GetError();
    return;
  }
  ok_ = true;
}

Font::~Font() {
  // Faces must be closed while the library is still running, so this comes before TTF_Quit.
  for (auto& [key, f] : handles_) TTF_CloseFont(f);
  handles_.clear();
  if (ok_ && TTF_WasInit() > 0) TTF_Quit();
}

std::string Font::fontPath(FontStyle style) const { return dir_ + "/" + kFiles[static_cast<int>(style) & 3]; }

TTF_Font* Font::handle(int size, FontStyle style) {
  if (!ok_ || size <= 0) return nullptr;
  size = std::min(size, kMaxSize);
  const Key key{size, static_cast<int>(style)};
  auto it = handles_.find(key);
  if (it != handles_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fontPath(style).c_str(), size);
  if (!f) {
    error_ = std::string("cannot open font ") + fontPath(style) + ": " + TTF_GetError();
    // Fall back to the regular face so a missing style file still shows text.
    if (style != FontStyle::Normal) f = TTF_OpenFont(fontPath(FontStyle::Normal).c_str(), size);
    if (!f) return nullptr;
  }
  TTF_SetFontKerning(f, 1);
  TTF_SetFontHinting(f, TTF_HINTING_NORMAL);
  // A fallback face is stored under the requested style, so the failed open is not repeated. When
  // both opens fail nothing is stored, and the next call tries again.
  handles_.emplace(key, f);
  return f;
}

FaceMetrics Font::face(int size, FontStyle style) {
  // Clamping before the key is built lets sizes 600 and 512 share one entry.
  size = std::min(size, kMaxSize);
  const Key key{size, static_cast<int>(style)};
  if (auto it = faces_.find(key); it != faces_.end()) return it->second;
  FaceMetrics m;
  if (TTF_Font* f = handle(size, style)) {
    m.ascent = TTF_FontAscent(f);
    m.descent = TTF_FontDescent(f);
    m.height = TTF_FontHeight(f);
    m.lineSkip = TTF_FontLineSkip(f);
  }
  faces_.emplace(key, m);
  return m;
}

const GlyphMetrics& Font::glyph(char32_t cp, int size, FontStyle style) {
  size = std::min(size, kMaxSize);
  auto& table = glyphs_[Key{size, static_cast<int>(style)}];
  auto it = table.find(cp);
  if (it != table.end()) return it->second;
  GlyphMetrics g;
  if (TTF_Font* f = handle(size, style)) {
    g.present = TTF_GlyphIsProvided32(f, cp) != 0;
    if (TTF_GlyphMetrics32(f, cp, &g.minX, &g.maxX, &g.minY, &g.maxY, &g.advance) != 0) g = GlyphMetrics{};
  }
  // Map nodes do not move on insertion, so the returned reference survives later glyph() calls,
  // until clearCharacterInfo().
  return table.emplace(cp, g).first->second;
}

int Font::kerning(char32_t left, char32_t right, int size, FontStyle style) {
  TTF_Font* f = handle(std::min(size, kMaxSize), style);
  if (!f) return 0;
  return TTF_GetFontKerningSizeGlyphs32(f, left, right);
}

void Font::clearCharacterInfo() {
  glyphs_.clear();
  ++generation_;
}

void Font::prepare(std::u32string_view cps, int size, FontStyle style) {
  for (char32_t c : cps) glyph(c, size, style);
}

SDL_Surface* Font::renderGlyph(char32_t cp, int size, FontStyle style, int* offsetX) {
  if (offsetX) *offsetX = 0;
  TTF_Font* f = handle(std::min(size, kMaxSize), style);
  if (!f) return nullptr;
  SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
  if (!s) return nullptr;
  // A glyph whose ink starts left of the pen is rendered shifted right by that amount.
  const GlyphMetrics& g = glyph(cp, size, style);
  // A minX of -3 gives -3, while a minX of 2 gives 0.
  if (offsetX) *offsetX = std::min(0, g.minX);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  // The conversion made a separate surface, so the source is freed whether or not it succeeded; on
  // failure the caller gets null.
  SDL_FreeSurface(s);
  return rgba;
}

}  // namespace text
