#pragma once
// The board screen's look: the shared palette plus the board's own colours and shapes.
#include "scene/Style.h"

namespace zorvik::board_style {

using namespace zorvik::style;

inline const ui::Color kBlockLight = Hex(0xF1FAEE);
inline const ui::Color kBlockDark = Hex(0xA8DADC);
inline const ui::Color kBlockNumber = Hex(0x1D3557);
inline const ui::Color kLadder = Hex(0x8D6E63);
inline const ui::Color kSnakeA = Hex(0x2A9D8F);
inline const ui::Color kSnakeB = Hex(0xE63946);
inline const ui::Color kPinFallback[4] = {Hex(0xE63946), Hex(0x457B9D), Hex(0xF4A259), Hex(0x2A9D8F)};

inline constexpr int kTitle = 64;

inline constexpr float kBoardSize = 960;
inline constexpr int kBoardSide = 10;
inline constexpr float kBlock = kBoardSize / kBoardSide;

}  // namespace zorvik::board_style
