/*
 * Supplies the vectors, rectangles and affine maps that UI code computes with, as plain values
 * that share no state. An Affine is built by TRS, chained with operator* and undone with Inverse.
 * Vector2 and Vector3 compare with a tolerance, while Vector4 and Rect compare exactly.
 */
#pragma once
// Small value types of the UI layer. Screen space: 1 unit = 1 pixel, origin bottom-left, y up.
#include <cmath>

#include "text/Color.h"

namespace ui {

using Color = text::Color;

struct Vector2 {
  float x = 0, y = 0;
  friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  friend Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
  // Index 0 is x and any other index is y, which lets layout code pick an axis by number.
  float operator[](int i) const { return i == 0 ? x : y; }
  float& operator[](int i) { return i == 0 ? x : y; }
  // Equal within a squared distance of 1e-10, in single precision.
  friend bool operator==(Vector2 a, Vector2 b) {
    // An x difference of 0.000005 counts as equal and 0.00002 does not. Such equality does not
    // chain: a may equal b and b equal c while a differs from c.
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < 9.99999944e-11f;
  }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < 9.99999944e-11f;
  }
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;  // for borders: left, bottom, right, top
  friend bool operator==(const Vector4&, const Vector4&) = default;
};

// An axis-aligned rectangle: position is the lower-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  // All four edges are inside, so a point on the border between two touching rects is in both. A
  // negative width or height contains nothing.
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The right-hand map applies first: a move by (10, 0) times a scale by 2 takes (1, 0) to (12,
  // 0).
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
            b * o.tx + d * o.ty + ty};
  }
  Affine Inverse() const {
    const float det = a * d - b * c;
    // A map flattened by a zero scale has no inverse; the identity is returned instead of dividing
    // by zero.
    if (std::fabs(det) < 1e-12f) return {};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // Scales, then rotates counter-clockwise, then moves. With 90 degrees and scale (2, 1), point
  // (1, 0) lands at t + (0, 2).
  static Affine TRS(Vector2 t, float degrees, Vector2 s) {
    const float r = degrees * 3.14159265358979f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
  }
};

// t is not clamped, so Lerp(0, 10, 1.5) gives 15.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace ui
