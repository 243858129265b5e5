#pragma once
// Painting sprites in code: shapes given as signed distances (negative inside), painted once per key and
// shared. The board's and the quiz's sprites are drawn with these.
#include <functional>
#include <memory>
#include <string>

#include "media/Paint.h"
#include "media/Texture.h"
#include "ui/Math.h"

namespace zorvik::sprites {

// A sprite of the whole texture, both named `name`.
std::shared_ptr<media::Sprite> Named(std::shared_ptr<media::Texture2D> texture, const std::string& name);
// The sprite painted under `key`, painted by `make` the first time.
std::shared_ptr<media::Sprite> Cached(const std::string& key, const std::function<std::shared_ptr<media::Sprite>()>& make);

// Coverage of a pixel by a shape from its signed distance, one pixel of soft edge.
float Cover(float distance);
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);
float RoundedRectDistance(float x, float y, float w, float h, float r);

// `top` over `under` (alpha compositing).
ui::Color Over(ui::Color top, ui::Color under);
// `top` mixed into `base` by `cover`, keeping the larger alpha.
media::Color32 Mix(media::Color32 base, media::Color32 top, float cover);
ui::Color WithAlpha(ui::Color c, float a);
media::Color32 ToColor32(ui::Color c, float alpha = 1.0f);

// A w x h sprite named `name`; `shade(x, y)` -> media::Color32 gives each pixel's colour at its centre (x, y
// from the top-left). The shade is inlined into one pass of direct pixel writes.
template <class Shade>
std::shared_ptr<media::Sprite> Paint32(int w, int h, const std::string& name, Shade&& shade) {
  return Named(media::Painted(w, h, shade), name);
}
// The same with `shade(x, y)` -> ui::Color.
template <class Shade>
std::shared_ptr<media::Sprite> Paint(int w, int h, const std::string& name, Shade&& shade) {
  return Paint32(w, h, name, [&shade](float x, float y) { return ToColor32(shade(x, y)); });
}

}  // namespace zorvik::sprites
