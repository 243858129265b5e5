#pragma once
// Painting sprites in code: shapes given as signed distances (negative inside), painted once per key and
// shared. The board's and the quiz's sprites are drawn with these.
#include <functional>
#include <memory>
#include <string>

#include "media/Texture.h"
#include "ui/Math.h"

namespace zorvik::sprites {

// A w x h sprite named `name`; `shade` gives each pixel's colour at its centre (x, y from the top-left).
std::shared_ptr<media::Sprite> Paint(int w, int h, const std::string& name,
                                     const std::function<ui::Color(float x, float y)>& shade);
// The same with bytes per pixel.
std::shared_ptr<media::Sprite> Paint32(int w, int h, const std::string& name,
                                       const std::function<media::Color32(float x, float y)>& shade);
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

}  // namespace zorvik::sprites
