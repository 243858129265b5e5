#pragma once
// How far the screen's ratio lies from the widest design ratio towards the narrowest: 0 at `biggest`, 1 at
// `smallest`, beyond 1 past either end. Empty when it cannot be told (no height, as a minimised window
// reports, or two equal design ratios), so the adapters skip that run instead of writing NaNs.
#include <charconv>
#include <cmath>
#include <string>
#include <optional>

#include "ui/Screen.h"

namespace zorvik {

inline constexpr float kNarrowestPhoneRatio = 0.4736842f;  // 9:19

inline std::optional<float> RatioFactor(float smallest, float biggest, int width, int height) {
  if (height <= 0 || biggest == smallest) return std::nullopt;
  const float r = static_cast<float>(width) / static_cast<float>(height);
  return std::fabs((biggest - r) / (biggest - smallest));
}

inline std::optional<float> RatioFactor(float smallest, float biggest) {
  return RatioFactor(smallest, biggest, ui::Screen::width(), ui::Screen::height());
}

// The adapted value at factor k: max plus (or minus) k times the distance between the two ends.
inline float Adapted(float max, float min, float k, bool add) {
  const float d = std::fabs(max - min);
  return add ? max + k * d : max - k * d;
}

// Shortest text that reads back as the same float ("0.5625", "0.6785714").
inline std::string FloatText(float f) {
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
  return std::string(buf, end);
}

}  // namespace zorvik
