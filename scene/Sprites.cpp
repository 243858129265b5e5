/*
 * Turns shapes into sprites: a distance function gives a pixel's signed distance to an edge, Cover
 * turns that into a soft-edged coverage, and ToColor32 or Mix turns coverage into a byte colour.
 * Named wraps the finished texture, and Cached keeps the sprite for the rest of the run, so a key
 * must include everything that changes the picture.
 */
#include "scene/Sprites.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zorvik::sprites {

std::shared_ptr<media::Sprite> Named(std::shared_ptr<media::Texture2D> texture, const std::string& name) {
  texture->name = name;
  auto sprite = media::Sprite::FromTexture(std::move(texture));
  sprite->name = name;
  return sprite;
}

std::shared_ptr<media::Sprite> Cached(const std::string& key,
                                      const std::function<std::shared_ptr<media::Sprite>()>& make) {
  static std::map<std::string, std::shared_ptr<media::Sprite>> cache;
  // An unknown key creates an empty slot. If `make` returns null the slot stays empty, and the
  // next call tries again.
  auto& slot = cache[key];
  if (!slot) slot = make();
  return slot;
}

// A distance of -0.5 or less gives 1, 0 on the edge gives 0.5, and 0.5 or more gives 0.
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  // Clamping t to the segment gives strokes round ends. The two end points must differ, or this
  // divides by zero.
  const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

float RoundedRectDistance(float x, float y, float w, float h, float r) {
  const float qx = std::abs(x - w / 2) - (w / 2 - r);
  const float qy = std::abs(y - h / 2) - (h / 2 - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // For a 64 x 64 box with r = 12, the centre has qx = qy = -20, giving 0 - 20 - 12 = -32, its
  // distance to the nearest side.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

ui::Color Over(ui::Color top, ui::Color under) {
  const float a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

media::Color32 Mix(media::Color32 base, media::Color32 top, float cover) {
  auto mix = [cover](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(static_cast<float>(a) * (1 - cover) + static_cast<float>(b) * cover + 0.5f);
  };
  return {mix(base.r, top.r), mix(base.g, top.g), mix(base.b, top.b), std::max(base.a, mix(base.a, top.a))};
}

ui::Color WithAlpha(ui::Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

media::Color32 ToColor32(ui::Color c, float alpha) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

}  // namespace zorvik::sprites
