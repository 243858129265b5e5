#pragma once
// Sprites of the quiz screen, drawn in code.
#include <memory>

#include "media/Texture.h"
#include "scene/QuizStyle.h"

namespace zorvik::quiz_sprites {

// A rounded rectangle (12 px corners) of the size it is shown at, in one colour.
std::shared_ptr<media::Sprite> RoundedPanel(ui::Color color, int width, int height);
std::shared_ptr<media::Sprite> Disc(ui::Color color);
std::shared_ptr<media::Sprite> Tick();
std::shared_ptr<media::Sprite> Cross();
std::shared_ptr<media::Sprite> Music(bool on);

}  // namespace zorvik::quiz_sprites
