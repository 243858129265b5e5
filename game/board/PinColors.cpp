/*
 * Colours are chosen in hue, saturation and value and turned into RGB only at the end. The wheel
 * is cut into equal slots from a random start, each hue strays a little inside its slot, and the
 * shuffled hues then get their own saturation and value.
 */
#include "game/board/PinColors.h"

#include <algorithm>
#include <cmath>

namespace zorvik {

// The double fmod wraps a negative hue as well: -30 becomes 330, so hp is 5.5 and x is half of c.
// With s and v at 1 that gives (1, 0, 0.5).
text::Color FromHsv(float hueDegrees, float s, float v) {
  const float h = std::fmod(std::fmod(hueDegrees, 360.0f) + 360.0f, 360.0f);
  const float c = v * s, hp = h / 60.0f, x = c * (1 - std::fabs(std::fmod(hp, 2.0f) - 1));
  float r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  const float m = v - c;
  return {r + m, g + m, b + m, 1.0f};
}

Hsv ToHsv(const text::Color& c) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
  Hsv out;
  out.v = mx;
  out.s = mx > 0 ? d / mx : 0;
  if (d > 0) {
    float h;
    if (mx == c.r) h = std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g) h = (c.b - c.r) / d + 2;
    else h = (c.r - c.g) / d + 4;
    // Red with more blue than green gives a negative h, so a turn is added: (1, 0, 0.5) gives
    // -0.5, then -30, then 330.
    out.h = std::fmod(h * 60.0f + 360.0f, 360.0f);
  }
  return out;
}

std::vector<text::Color> DrawPinColors(int count, std::mt19937& rng, const PinColorRules& rules) {
  std::vector<text::Color> out;
  if (count <= 0) return out;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float spacing = 360.0f / static_cast<float>(count);
  const float start = unit(rng) * 360.0f;
  std::vector<float> hues;
  // With 4 colours the spacing is 90 and the default jitter at most 13.5 either way, so neighbours
  // stay at least 63 degrees apart. Sums past 360 are left for FromHsv to wrap.
  for (int i = 0; i < count; ++i)
    hues.push_back(start + spacing * static_cast<float>(i) + (unit(rng) * 2 - 1) * rules.hueJitter * spacing);
  // Which player gets which slot is drawn too, so player 1 is not always the first hue.
  std::shuffle(hues.begin(), hues.end(), rng);
  for (float h : hues) {
    const float s = rules.minSaturation + unit(rng) * (rules.maxSaturation - rules.minSaturation);
    const float v = rules.minValue + unit(rng) * (rules.maxValue - rules.minValue);
    out.push_back(FromHsv(h, s, v));
  }
  return out;
}

std::vector<text::Color> DrawPinColors(int count) {
  static std::mt19937 rng{std::random_device{}()};
  return DrawPinColors(count, rng);
}

}  // namespace zorvik
