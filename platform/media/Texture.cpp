/*
 * Keeps RGBA pictures as flat byte vectors, four bytes a pixel, and cuts sprites out of them. A
 * Sprite shares ownership of its texture and stores its rect from the lower-left corner, so
 * CopyPixels goes through TopDownRect before it touches the pixel rows. Reinitialize and SetPixel
 * raise version_ along with the change they make, so a reader that compares versions sees it.
 */
#include "media/Texture.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace media {

Texture2D::Texture2D(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

Texture2D::Texture2D(int width, int height, std::vector<std::uint8_t> rgba) {
  Reinitialize(width, height, std::move(rgba));
}

void Texture2D::Reinitialize(int width, int height, std::vector<std::uint8_t> rgba) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  // The buffer is forced to width * height * 4 bytes: a short one is padded with zeros, a long one
  // is cut. GetPixel and SetPixel rely on that size, as they check only the coordinates.
  rgba.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
  pixels_ = std::move(rgba);
  ++version_;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
  ++version_;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, SpriteRect rect, float pivotX, float pivotY,
                                       float pixelsPerUnit) {
  if (!texture) return nullptr;
  const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                      std::isfinite(rect.height);
  // `!(pixelsPerUnit > 0)` also turns away NaN, which a `<= 0` test would let through.
  if (!finite || rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
      rect.x + rect.width > static_cast<float>(texture->width()) ||
      rect.y + rect.height > static_cast<float>(texture->height()) || !(pixelsPerUnit > 0))
    return nullptr;
  auto s = std::make_shared<Sprite>();
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivotX_ = pivotX;
  s->pivotY_ = pivotY;
  s->pixelsPerUnit_ = pixelsPerUnit;
  s->name = s->texture_->name;
  return s;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture2D> texture) {
  if (!texture) return nullptr;
  const SpriteRect r{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return Create(std::move(texture), r);
}

SpriteRect Sprite::TopDownRect() const {
  const float h = texture_ ? static_cast<float>(texture_->height()) : 0.0f;
  // In a texture 100 high, a rect with y 10 and height 30 starts at row 100 - 10 - 30 = 60.
  return {rect_.x, h - rect_.y - rect_.height, rect_.width, rect_.height};
}

std::shared_ptr<Texture2D> Sprite::CopyPixels() const {
  if (!texture_) return nullptr;
  const SpriteRect td = TopDownRect();
  const int x0 = static_cast<int>(std::lround(td.x)), y0 = static_cast<int>(std::lround(td.y));
  const int w = static_cast<int>(std::lround(td.width)), h = static_cast<int>(std::lround(td.height));
  auto out = std::make_shared<Texture2D>(w, h);
  auto& dst = out->mutablePixels();
  const auto& src = texture_->pixels();
  for (int row = 0; row < h; ++row) {
    const int sy = y0 + row;
    if (sy < 0 || sy >= texture_->height()) continue;
    // Rounding can push the copy past the right edge: x 0.5 and width 3.5 fit a texture 4 wide,
    // yet round to x0 1 and w 4, so cols is min(4, 3) = 3 and the last column stays transparent
    // black.
    const int cols = std::min(w, texture_->width() - x0);
    if (cols <= 0 || x0 < 0) continue;
    std::memcpy(&dst[static_cast<std::size_t>(row) * w * 4],
                &src[(static_cast<std::size_t>(sy) * texture_->width() + x0) * 4], static_cast<std::size_t>(cols) * 4);
  }
  out->name = name;
  return out;
}

}  // namespace media
