#pragma once
// Sprites of the quiz screen, drawn in code.
#include <memory>

#include "media/Texture.h"
#include "scene/QuizStyle.h"

namespace zorvik::quiz_sprites {

// 48 px rounded rectangle (12 px corners) for 9-slicing, in one colour.
std::shared_ptr<media::Sprite> RoundedPanel(ui::Color color);
std::shared_ptr<media::Sprite> Disc(ui::Color color);
std::shared_ptr<media::Sprite> Tick();
std::shared_ptr<media::Sprite> Cross();
std::shared_ptr<media::Sprite> Music(bool on);

}  // namespace zorvik::quiz_sprites
