// Sprites of the quiz screen, drawn in code once and shared.
#include "scene/QuizSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace zorvik::quiz_sprites {
namespace {

media::Color32 ToColor32(ui::Color c, float alpha = 1.0f) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

// Coverage of a pixel by a shape given as a signed distance (negative inside), one pixel of smoothing.
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

float RoundedRectDistance(float x, float y, float w, float h, float r) {
  const float qx = std::abs(x - w / 2) - (w / 2 - r);
  const float qy = std::abs(y - h / 2) - (h / 2 - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

std::shared_ptr<media::Sprite> Paint(int w, int h, const std::string& name,
                                     const std::function<media::Color32(float x, float y)>& shade) {
  auto tex = std::make_shared<media::Texture2D>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) tex->SetPixel(x, y, shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
  tex->name = name;
  auto sprite = media::Sprite::FromTexture(tex);
  sprite->name = name;
  return sprite;
}

media::Color32 Over(media::Color32 base, media::Color32 top, float cover) {
  auto mix = [cover](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(static_cast<float>(a) * (1 - cover) + static_cast<float>(b) * cover + 0.5f);
  };
  return {mix(base.r, top.r), mix(base.g, top.g), mix(base.b, top.b), std::max(base.a, mix(base.a, top.a))};
}

std::shared_ptr<media::Sprite> Cached(const std::string& key, const std::function<std::shared_ptr<media::Sprite>()>& make) {
  static std::map<std::string, std::shared_ptr<media::Sprite>> cache;
  auto& slot = cache[key];
  if (!slot) slot = make();
  return slot;
}

// A disc of `fill` with a white mark drawn by `mark` (distance of the pixel to the mark's stroke centre).
std::shared_ptr<media::Sprite> Badge(const std::string& name, ui::Color fill,
                                     const std::function<float(float, float)>& mark) {
  const int s = 64;
  return Paint(s, s, name, [&](float x, float y) {
    const float disc = Cover(std::hypot(x - s / 2.0f, y - s / 2.0f) - (s / 2.0f - 1));
    media::Color32 c = ToColor32(fill, disc);
    const float stroke = Cover(mark(x, y) - 4.0f);
    return Over(c, {255, 255, 255, c.a}, stroke * disc);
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
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return Paint(width, height, "RoundedPanel", [&](float x, float y) {
      return ToColor32(color, Cover(RoundedRectDistance(x, y, w, h, quiz_style::kCorner)));
    });
  });
}

std::shared_ptr<media::Sprite> Disc(ui::Color color) {
  return Cached(Key("disc", color), [&] {
    const int s = 64;
    return Paint(s, s, "Disc", [&](float x, float y) {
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
    return Paint(s, s, on ? "MusicOn" : "MusicOff", [on](float x, float y) {
      // A note: head, stem and flag; "off" adds a slash.
      float d = std::hypot(x - 24, y - 44) - 9;
      d = std::min(d, SegmentDistance(x, y, 32, 44, 32, 14) - 3);
      d = std::min(d, SegmentDistance(x, y, 32, 14, 46, 22) - 3);
      media::Color32 c = ToColor32(quiz_style::kTextPrimary, Cover(d));
      if (!on) c = Over(c, ToColor32(quiz_style::kAnswerWrong), Cover(SegmentDistance(x, y, 10, 10, 54, 54) - 3));
      return c;
    });
  });
}

}  // namespace zorvik::quiz_sprites
