// Sprites of the quiz screen, drawn in code once and shared.
#include "scene/QuizSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "scene/Sprites.h"

namespace zorvik::quiz_sprites {
namespace {

using namespace sprites;

// A disc of `fill` with a white mark drawn by `mark` (distance of the pixel to the mark's stroke centre).
std::shared_ptr<media::Sprite> Badge(const std::string& name, ui::Color fill,
                                     const std::function<float(float, float)>& mark) {
  const int s = 64;
  return Paint32(s, s, name, [&](float x, float y) {
    const float disc = Cover(std::hypot(x - s / 2.0f, y - s / 2.0f) - (s / 2.0f - 1));
    media::Color32 c = ToColor32(fill, disc);
    const float stroke = Cover(mark(x, y) - 4.0f);
    return Mix(c, {255, 255, 255, c.a}, stroke * disc);
  });
}

std::string Key(const char* kind, ui::Color c, int w = 0, int h = 0) {
  auto b = [](float v) { return std::to_string(static_cast<int>(v * 255 + 0.5f)); };
  return std::string(kind) + ":" + b(c.r) + "," + b(c.g) + "," + b(c.b) + "," + b(c.a) + ":" + std::to_string(w) + "x" +
         std::to_string(h);
}

}  // namespace

std::shared_ptr<media::Sprite> RoundedPanel(ui::Color color, int width, int height) {
  return Cached(Key("panel", color, width, height), [&] {
    // A 9-patch: the corners keep their size and the rest stretches when drawn, so a panel of any size
    // paints the same few pixels once.
    const int corner = static_cast<int>(std::ceil(quiz_style::kCorner));
    const int pw = std::min(width, 2 * corner + 2), ph = std::min(height, 2 * corner + 2);
    const float w = static_cast<float>(pw), h = static_cast<float>(ph);
    auto sprite = Paint32(pw, ph, "RoundedPanel", [&](float x, float y) {
      return ToColor32(color, Cover(RoundedRectDistance(x, y, w, h, quiz_style::kCorner)));
    });
    const float bx = std::max(0, std::min(corner, pw / 2 - 1)), by = std::max(0, std::min(corner, ph / 2 - 1));
    sprite->border = {bx, by, bx, by};
    return sprite;
  });
}

std::shared_ptr<media::Sprite> Disc(ui::Color color) {
  return Cached(Key("disc", color), [&] {
    const int s = 64;
    return Paint32(s, s, "Disc", [&](float x, float y) {
      return ToColor32(color, Cover(std::hypot(x - s / 2.0f, y - s / 2.0f) - (s / 2.0f - 1)));
    });
  });
}

std::shared_ptr<media::Sprite> Tick() {
  return Cached("tick", [] {
    return Badge("Tick", quiz_style::kAnswerCorrect, [](float x, float y) {
      return std::min(SegmentDistance(x, y, 17, 33, 28, 44), SegmentDistance(x, y, 28, 44, 47, 22));
    });
  });
}

std::shared_ptr<media::Sprite> Cross() {
  return Cached("cross", [] {
    return Badge("Cross", quiz_style::kAnswerWrong, [](float x, float y) {
      return std::min(SegmentDistance(x, y, 21, 21, 43, 43), SegmentDistance(x, y, 43, 21, 21, 43));
    });
  });
}

std::shared_ptr<media::Sprite> Music(bool on) {
  return Cached(on ? "music-on" : "music-off", [on] {
    const int s = 64;
    return Paint32(s, s, on ? "MusicOn" : "MusicOff", [on](float x, float y) {
      // A note: head, stem and flag; "off" adds a slash.
      float d = std::hypot(x - 24, y - 44) - 9;
      d = std::min(d, SegmentDistance(x, y, 32, 44, 32, 14) - 3);
      d = std::min(d, SegmentDistance(x, y, 32, 14, 46, 22) - 3);
      media::Color32 c = ToColor32(quiz_style::kTextPrimary, Cover(d));
      if (!on) c = Mix(c, ToColor32(quiz_style::kAnswerWrong), Cover(SegmentDistance(x, y, 10, 10, 54, 54) - 3));
      return c;
    });
  });
}

}  // namespace zorvik::quiz_sprites
