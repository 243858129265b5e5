/*
 * Reads text in one pass from left to right and gives each code point the style in force at that
 * point. Open colours and sizes sit on stacks, so a closer brings back the enclosing value, while
 * bold and italic are counters. Tag characters stay in the output, flagged as markup, which keeps
 * output and source indices equal. Strip drops whatever Parse flagged, and escape wraps text in
 * markers that switch tag parsing off.
 */
#include "text/Markup.h"


#include "text/Utf8.h"

namespace text {

namespace {

enum class Kind { Color, Size, Bold, Italic };

struct Tag {
  Kind kind;
  bool closing = false;
  Color color;
  int size = 0;
  std::size_t length = 0;  // code points from '<' to '>' inclusive
};

int HexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

std::optional<Color> ParseHexColor(std::u32string_view v) {
  if (v.size() != 7 && v.size() != 9) return std::nullopt;
  if (v[0] != U'#') return std::nullopt;
  float ch[4] = {1, 1, 1, 1};
  // Seven characters give three rounds and leave alpha at 1; nine give a fourth round that fills
  // it. "#FF8000" becomes 1, 128/255 (about 0.5), 0, with alpha 1.
  for (std::size_t k = 0; k * 2 + 1 < v.size(); ++k) {
    const int hi = HexDigit(v[1 + 2 * k]), lo = HexDigit(v[2 + 2 * k]);
    if (hi < 0 || lo < 0) return std::nullopt;
    ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{ch[0], ch[1], ch[2], ch[3]};
}

std::optional<Tag> ParseTag(std::u32string_view s, std::size_t at) {
  const std::size_t end = s.find(U'>', at);
  // The longest colour tag has its '>' 16 places after '<', well inside this limit. A '>' further
  // off than 24 leaves the '<' as plain text.
  if (end == std::u32string_view::npos || end - at > 24) return std::nullopt;
  const std::u32string_view body = s.substr(at + 1, end - at - 1);
  Tag t{};
  t.length = end - at + 1;
  if (body == U"b" || body == U"/b" || body == U"i" || body == U"/i") {
    t.closing = body[0] == U'/';
    t.kind = body.back() == U'b' ? Kind::Bold : Kind::Italic;
    return t;
  }
  if (body == U"/color") return Tag{Kind::Color, true, {}, 0, t.length};
  if (body == U"/size") return Tag{Kind::Size, true, {}, 0, t.length};
  if (body.starts_with(U"color=")) {
    auto c = ParseHexColor(body.substr(6));
    if (!c) return std::nullopt;
    t.kind = Kind::Color;
    t.color = *c;
    return t;
  }
  if (body.starts_with(U"size=")) {
    const std::u32string_view num = body.substr(5);
    // Four digits keep n at 9999 or less, so the sum below cannot overflow. "size=0" is accepted.
    if (num.empty() || num.size() > 4) return std::nullopt;
    int n = 0;
    for (char32_t c : num) {
      if (c < U'0' || c > U'9') return std::nullopt;
      n = n * 10 + static_cast<int>(c - U'0');
    }
    t.kind = Kind::Size;
    t.size = n;
    return t;
  }
  return std::nullopt;
}

}  // namespace

std::vector<StyledChar> Markup::Parse(std::u32string_view s, bool rich) {
  std::vector<StyledChar> out(s.size());
  std::vector<Color> colors;
  std::vector<int> sizes;
  int bold = 0, italic = 0;
  int literal = 0;
  std::size_t i = 0;
  auto style = [&](StyledChar& c) {
    c.bold = bold > 0;
    c.italic = italic > 0;
    c.size = sizes.empty() ? -1 : sizes.back();
    if (!colors.empty()) c.color = colors.back();
  };
  while (i < s.size()) {
    const char32_t cp = s[i];
    if (cp == kLiteralOpen || cp == kLiteralClose) {
      // Counts nested runs, so tags are parsed again when the outermost run closes. A stray
      // closing marker leaves the count at zero.
      literal += cp == kLiteralOpen ? 1 : (literal > 0 ? -1 : 0);
      out[i].cp = cp;
      out[i].markup = true;
      ++i;
      continue;
    }
    if (rich && literal == 0 && cp == U'<') {
      if (auto tag = ParseTag(s, i)) {
        bool valid = true;
        if (tag->closing) {
          // A closer needs an open tag of its own kind, not the innermost one: in "<b><i>x</b>y"
          // the y is still italic but no longer bold.
          switch (tag->kind) {
            case Kind::Color: valid = !colors.empty(); if (valid) colors.pop_back(); break;
            case Kind::Size: valid = !sizes.empty(); if (valid) sizes.pop_back(); break;
            case Kind::Bold: valid = bold > 0; if (valid) --bold; break;
            case Kind::Italic: valid = italic > 0; if (valid) --italic; break;
          }
        } else {
          switch (tag->kind) {
            case Kind::Color: colors.push_back(tag->color); break;
            case Kind::Size: sizes.push_back(tag->size); break;
            case Kind::Bold: ++bold; break;
            case Kind::Italic: ++italic; break;
          }
        }
        // A refused closer falls through, so its '<' becomes an ordinary styled character and the
        // rest of it is read one character at a time.
        if (valid) {
          for (std::size_t k = 0; k < tag->length; ++k) {
            out[i + k].cp = s[i + k];
            out[i + k].markup = true;
          }
          i += tag->length;
          continue;
        }
      }
    }
    out[i].cp = cp;
    style(out[i]);
    ++i;
  }
  return out;
}

std::string Markup::escape(std::string_view s) {
  std::string out;
  AppendUtf8(out, kLiteralOpen);
  for (char32_t c : DecodeUtf8(s)) {
    // Markers inside the input are dropped, since a closing one would end the run early and let
    // the tags after it be parsed.
    if (c != kLiteralOpen && c != kLiteralClose) AppendUtf8(out, c);
  }
  AppendUtf8(out, kLiteralClose);
  return out;
}

std::string Markup::Strip(std::string_view s) {
  const std::u32string cps = DecodeUtf8(s);
  std::string out;
  for (const StyledChar& c : Parse(cps, true)) {
    if (!c.markup) AppendUtf8(out, c.cp);
  }
  return out;
}

}  // namespace text
