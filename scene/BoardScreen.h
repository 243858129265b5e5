#pragma once
// The board screen of the main scene: the board canvas "MyKestoCanvas" with "Board_Holder", the blocks,
// ladders and snake heads, the die, the panels, the board's components and templates, and the room
// component's board side. The board starts switched off; the set-up switches it on.
#include <memory>
#include <string>
#include <vector>

#include "game/board/BoardPieces.h"
#include "media/Texture.h"

namespace engine {
class GameObject;
}

namespace zorvik {

// The jumps of the board of the main scene.
const std::vector<JumpSpec>& MainBoardJumps();

// Builds the board screen into the scene being built. `blocks` and `jumps` describe the board (the main
// board when omitted); jumps that fail validation are logged and left out.
void BuildBoardScreen(int blocks = 100, const std::vector<JumpSpec>* jumps = nullptr);

// Sprites of the board, drawn in code.
namespace board_sprites {
std::shared_ptr<media::Sprite> Circle(int size);
std::shared_ptr<media::Sprite> Ring(int size, int thickness);
std::shared_ptr<media::Sprite> RoundedRect(int size, int radius);
std::shared_ptr<media::Sprite> DiceFace(int value);
std::shared_ptr<media::Sprite> Medal(int place);  // 0 gold, 1 silver, 2 bronze
std::shared_ptr<media::Sprite> Ladder();
std::shared_ptr<media::Sprite> Snake(bool redStripes);
std::shared_ptr<media::Sprite> Pointer();
std::shared_ptr<media::Sprite> Star();
}  // namespace board_sprites

}  // namespace zorvik
