// Sprites of the board screen, drawn in code once and shared.
#include <algorithm>
#include <cmath>

#include "scene/BoardScreen.h"
#include "scene/BoardStyle.h"
#include "scene/Sprites.h"

namespace zorvik::board_sprites {
namespace {

using namespace sprites;

const ui::Color kWhite{1, 1, 1, 1};

}  // namespace

// The value given to Cover is negative inside the disc. The added 1 pulls the edge in by a pixel,
// so size 64 gives a radius of 31 and the soft rim is not cut off at the texture's side.
std::shared_ptr<media::Sprite> Circle(int size) {
  return Cached("circle" + std::to_string(size), [size] {
    const float r = size / 2.0f;
    return Paint(size, size, "circle",
                 [r](float x, float y) { return WithAlpha(kWhite, Cover(std::hypot(x - r, y - r) - r + 1)); });
  });
}

// The band runs from r - 1 - t to r - 1, measured from its centre line: size 64 and thickness 6
// put the line at 28 and the band from 25 to 31.
std::shared_ptr<media::Sprite> Ring(int size, int thickness) {
  return Cached("ring" + std::to_string(size) + "_" + std::to_string(thickness), [size, thickness] {
    const float r = size / 2.0f, t = static_cast<float>(thickness);
    return Paint(size, size, "ring", [r, t](float x, float y) {
      const float d = std::hypot(x - r, y - r);
      return WithAlpha(kWhite, Cover(std::fabs(d - (r - 1 - t / 2)) - t / 2));
    });
  });
}

std::shared_ptr<media::Sprite> RoundedRect(int size, int radius) {
  return Cached("rounded" + std::to_string(size) + "_" + std::to_string(radius), [size, radius] {
    const float s = static_cast<float>(size), rr = static_cast<float>(radius);
    auto sprite = Paint(size, size, "rounded", [s, rr](float x, float y) {
      // qx and qy tell how far a point lies beyond the inner square whose corners are the centres
      // of the arcs. Clamping them at zero gives straight sides, and hypot rounds only the
      // corners.
      const float qx = std::max(std::fabs(x - s / 2) - (s / 2 - rr), 0.0f);
      const float qy = std::max(std::fabs(y - s / 2) - (s / 2 - rr), 0.0f);
      return WithAlpha(kWhite, Cover(std::hypot(qx, qy) - rr + 0.5f));
    });
    // Sliced when drawn: a wide button keeps round corners instead of stretched ones.
    const float b = std::min(rr + 1, s / 2 - 1);
    // The cap at s / 2 - 1 keeps a two-pixel middle to stretch: radius 32 in size 64 gives borders
    // of 31, not 33.
    sprite->border = {b, b, b, b};
    return sprite;
  });
}

std::shared_ptr<media::Sprite> DiceFace(int value) {
  return Cached("dice" + std::to_string(value), [value] {
    const int n = 128;
    // Pip centres as fractions of the face, indexed by value - 1. The table is static because the
    // paint lambda holds a reference into it.
    static const std::vector<std::vector<std::pair<float, float>>> pips = {
        {{0.5f, 0.5f}},
        {{0.27f, 0.27f}, {0.73f, 0.73f}},
        {{0.27f, 0.27f}, {0.5f, 0.5f}, {0.73f, 0.73f}},
        {{0.27f, 0.27f}, {0.73f, 0.27f}, {0.27f, 0.73f}, {0.73f, 0.73f}},
        {{0.27f, 0.27f}, {0.73f, 0.27f}, {0.5f, 0.5f}, {0.27f, 0.73f}, {0.73f, 0.73f}},
        {{0.27f, 0.25f}, {0.73f, 0.25f}, {0.27f, 0.5f}, {0.73f, 0.5f}, {0.27f, 0.75f}, {0.73f, 0.75f}}};
    // Values outside 1 to 6 take the nearest face: 0 draws a one, 9 a six.
    const auto& p = pips[std::clamp(value, 1, 6) - 1];
    const ui::Color pip = board_style::kBlockNumber;
    return Paint(n, n, "dice" + std::to_string(value), [&p, pip](float x, float y) {
      // The literals assume n is 128 and must change with it: half-width 44 plus corner radius 18
      // ends 2 pixels short of the edge.
      const float qx = std::max(std::fabs(x - 64) - 44, 0.0f), qy = std::max(std::fabs(y - 64) - 44, 0.0f);
      const float body = Cover(std::hypot(qx, qy) - 18);
      ui::Color c = WithAlpha(kWhite, body);
      for (auto [px, py] : p) c = Over(WithAlpha(pip, Cover(std::hypot(x - px * 128, y - py * 128) - 11)), c);
      return c;
    });
  });
}

std::shared_ptr<media::Sprite> Medal(int place) {
  return Cached("medal" + std::to_string(place), [place] {
    static const ui::Color colors[3] = {board_style::Hex(0xFFD166), board_style::Hex(0xC0C7D0),
                                        board_style::Hex(0xCD7F32)};
    const ui::Color metal = colors[std::clamp(place, 0, 2)];
    const ui::Color ribbon = board_style::kSnakeB;
    return Paint(128, 128, "medal" + std::to_string(place), [metal, ribbon](float x, float y) {
      ui::Color c{0, 0, 0, 0};
      // Two ribbon bands run down towards each other and end at y 70. The disc, centred at y 84
      // with radius 40, starts at y 44 and is painted later, so it hides their ends.
      const float band = std::min(SegmentDistance(x, y, 40, 0, 60, 70), SegmentDistance(x, y, 88, 0, 68, 70));
      c = Over(WithAlpha(ribbon, Cover(band - 10)), c);
      const float d = std::hypot(x - 64, y - 84);
      c = Over(WithAlpha(metal, Cover(d - 40)), c);
      c = Over(WithAlpha(board_style::Hex(0xFFFFFF, 0.5f), Cover(std::fabs(d - 30) - 2)), c);
      return c;
    });
  });
}

std::shared_ptr<media::Sprite> Ladder() {
  return Cached("ladder", [] {
    const ui::Color wood = board_style::kLadder;
    return Paint(64, 512, "ladder", [wood](float x, float y) {
      float d = std::min(std::fabs(x - 12), std::fabs(x - 52)) - 5;
      // Distance to the nearest rung, with rungs centred at y = 0, 64, 128 and so on: y = 64 gives
      // fmod(96, 64) - 32 = 0. They count only between the rail centres, so nothing sticks out
      // sideways.
      const float rung = std::fabs(std::fmod(y + 32, 64.0f) - 32) - 5;
      if (x > 12 && x < 52) d = std::min(d, rung);
      return WithAlpha(wood, Cover(d));
    });
  });
}

std::shared_ptr<media::Sprite> Snake(bool redStripes) {
  return Cached(redStripes ? "snakeRed" : "snakeGreen", [redStripes] {
    // True gives a kSnakeB body with kSnakeA stripes; false swaps the two.
    const ui::Color body = redStripes ? board_style::kSnakeB : board_style::kSnakeA;
    const ui::Color stripe = redStripes ? board_style::kSnakeA : board_style::kSnakeB;
    // Head at the top (the jump's start), tail at the bottom.
    return Paint(64, 512, redStripes ? "snakeRed" : "snakeGreen", [body, stripe](float x, float y) {
      const float t = y / 512.0f;
      // The centre line makes two full waves down the sprite. Its swing of 14 plus a half-width of
      // at most 14 stays within the 64-pixel width.
      const float cx = 32 + 14 * std::sin(t * 6.2832f * 2.0f);
      const float w = 14 - 8 * t;
      ui::Color c{0, 0, 0, 0};
      const float d = std::fabs(x - cx) - w;
      const bool band = std::fmod(y, 40.0f) < 12;
      c = Over(WithAlpha(band ? stripe : body, Cover(d)), c);
      const float head = std::hypot((x - 32) / 1.2f, y - 24) - 22;
      c = Over(WithAlpha(body, Cover(head)), c);
      c = Over(WithAlpha(kWhite, Cover(std::hypot(x - 24, y - 18) - 4)), c);
      c = Over(WithAlpha(kWhite, Cover(std::hypot(x - 40, y - 18) - 4)), c);
      return c;
    });
  });
}

std::shared_ptr<media::Sprite> Pointer() {
  return Cached("pointer", [] {
    return Paint(64, 64, "pointer", [](float x, float y) {
      // A downward arrow.
      const float shaft = std::max(std::fabs(x - 32) - 8, y - 34);
      const float head = std::max(std::fabs(x - 32) - (60 - y) * 0.9f, 30 - y);
      // max intersects shapes and min joins them: a shaft from y 4 to 34 and a head narrowing from
      // half-width 27 at y 30 to a tip at y 60. The overlap leaves no gap between them.
      const float d = std::min(std::max(shaft, 4 - y), std::max(head, y - 60));
      return WithAlpha(board_style::kTextHighlight, Cover(d));
    });
  });
}

std::shared_ptr<media::Sprite> Star() {
  return Cached("star", [] {
    return Paint(128, 128, "star", [](float x, float y) {
      const float dx = x - 64, dy = y - 64;
      const float a = std::atan2(dy, dx), r = std::hypot(dx, dy);
      // The cosine term peaks every 72 degrees, which makes five points. The radius runs from 30
      // in the notches to 58 at the tips, inside the 64 available, and the cube narrows the
      // points.
      const float edge = 30 + 28 * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f);
      return WithAlpha(board_style::kTextHighlight, Cover(r - edge));
    });
  });
}

}  // namespace zorvik::board_sprites
