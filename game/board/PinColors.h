#pragma once
// The pin colours the master client draws for a game: bright, saturated and spread around the colour wheel,
// so every pin (and the die ring that copies the own colour) stands out from the dark board and from the
// other pins. The colours are ordinary opaque colours; only how they are drawn is chosen here.
#include <random>
#include <vector>

#include "text/Color.h"

namespace zorvik {

struct PinColorRules {
  float minSaturation = 0.70f, maxSaturation = 0.95f;
  float minValue = 0.85f, maxValue = 1.0f;
  // Each hue may stray this share of the even spacing from its slot, so neighbours stay at least
  // (1 - 2 * jitter) of the spacing apart.
  float hueJitter = 0.15f;
};

// `count` colours for players 1..count, in a random order around the wheel.
std::vector<text::Color> DrawPinColors(int count, std::mt19937& rng, const PinColorRules& rules = {});
// The same, from the board's own random source.
std::vector<text::Color> DrawPinColors(int count);

// Hue in degrees [0, 360), saturation and value in [0, 1] of an opaque colour.
struct Hsv {
  float h = 0, s = 0, v = 0;
};
Hsv ToHsv(const text::Color& c);
text::Color FromHsv(float hueDegrees, float s, float v);

}  // namespace zorvik
