#pragma once
// RGBA8 pictures held in memory, and sprites cut from them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
};

// Rows are stored top-down: row 0 is the picture's top row, as it appears on screen and in a PNG file.
// Pixel coordinates in this class are top-down too; Sprite rects use the engine's lower-left origin.
class Texture2D {
 public:
  Texture2D() = default;
  Texture2D(int width, int height);  // transparent black
  Texture2D(int width, int height, std::vector<std::uint8_t> rgba);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::vector<std::uint8_t>& mutablePixels() {
    ++version_;
    return pixels_;
  }

  Color32 GetPixel(int x, int y) const;  // out of range reads as transparent black
  void SetPixel(int x, int y, Color32 c);
  // Replaces the whole picture (size may change, as a decoded picture replaces a placeholder).
  void Reinitialize(int width, int height, std::vector<std::uint8_t> rgba);

  // Bumped on every change so a renderer knows when to refresh its own copy.
  std::uint64_t version() const { return version_; }
  void MarkChanged() { ++version_; }

  std::string name;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 1;
};

struct SpriteRect {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, origin at the texture's lower-left corner
  bool operator==(const SpriteRect&) const = default;
};

// A sprite's 9-slice border in sprite pixels: the corners keep their size, the edges stretch one way, the
// centre both ways, when the sprite is drawn sliced.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
  bool operator==(const SpriteBorder&) const = default;
};

class Sprite {
 public:
  // A sprite over `rect` of `texture`; pivot is normalised within the rect. Returns null when the rect does
  // not lie inside the texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, SpriteRect rect, float pivotX = 0.5f,
                                        float pivotY = 0.5f, float pixelsPerUnit = 100.0f);
  // The whole texture, centre pivot.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture2D> texture);

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  SpriteRect rect() const { return rect_; }
  // The same rect in the texture's top-down pixel rows (what a blitter wants).
  SpriteRect TopDownRect() const;
  float pivotX() const { return pivotX_; }
  float pivotY() const { return pivotY_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // The sprite's pixels as a texture of their own.
  std::shared_ptr<Texture2D> CopyPixels() const;

  std::string name;
  SpriteBorder border;  // used by sliced images that set no border of their own

 private:
  std::shared_ptr<Texture2D> texture_;
  SpriteRect rect_;
  float pivotX_ = 0.5f, pivotY_ = 0.5f, pixelsPerUnit_ = 100.0f;
};

}  // namespace media
