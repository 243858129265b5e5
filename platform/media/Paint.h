#pragma once
// Painting pictures in code: one pass of direct writes into the pixel rows. The shade is inlined into the
// loop (no call through a std::function per pixel) and the texture's version moves once, not per pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "media/Texture.h"

namespace media {

// 0..1 channels to 8 bits, rounded and clamped.
inline Color32 ToColor32(float r, float g, float b, float a) {
  auto to8 = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {to8(r), to8(g), to8(b), to8(a)};
}

// Repaints every pixel with `shade(x, y)` -> Color32, x and y at the pixel's centre in pixels from the
// top-left corner (so a shade written for screen space reads the same as the picture looks).
template <class Shade>
void Paint(Texture2D& texture, Shade&& shade) {
  const int w = texture.width(), h = texture.height();
  std::uint8_t* px = texture.mutablePixels().data();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    const float cy = static_cast<float>(y) + 0.5f;
    for (int x = 0; x < w; ++x) {
      const Color32 c = shade(static_cast<float>(x) + 0.5f, cy);
      row[4 * x] = c.r;
      row[4 * x + 1] = c.g;
      row[4 * x + 2] = c.b;
      row[4 * x + 3] = c.a;
    }
  }
}

// A new `width` x `height` texture painted by `shade`.
template <class Shade>
std::shared_ptr<Texture2D> Painted(int width, int height, Shade&& shade) {
  auto texture = std::make_shared<Texture2D>(std::max(0, width), std::max(0, height));
  Paint(*texture, shade);
  return texture;
}

}  // namespace media
