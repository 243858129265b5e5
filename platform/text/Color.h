#pragma once
// Linear RGBA in 0..1, the colour every text and widget carries.
namespace text {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace text
