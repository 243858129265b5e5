#pragma once
// The board screen's look: palette, type sizes and shapes in one place.
#include "ui/Math.h"

namespace zorvik::board_style {

inline ui::Color Hex(unsigned rgb, float a = 1.0f) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

inline const ui::Color kBackground = Hex(0x1B2A41);
inline const ui::Color kPanel = Hex(0x24385A);
inline const ui::Color kPopup = Hex(0x2E4770);
inline const ui::Color kScrim = Hex(0x000000, 0.70f);
inline const ui::Color kTextPrimary = Hex(0xFFFFFF);
inline const ui::Color kTextSecondary = Hex(0xC9D6EA);
inline const ui::Color kTextHighlight = Hex(0xFFD166);
inline const ui::Color kButtonPrimary = Hex(0xF4A259);
inline const ui::Color kButtonPrimaryText = Hex(0x1B2A41);
inline const ui::Color kButtonSecondary = Hex(0x3D5A80);
inline const ui::Color kBlockLight = Hex(0xF1FAEE);
inline const ui::Color kBlockDark = Hex(0xA8DADC);
inline const ui::Color kBlockNumber = Hex(0x1D3557);
inline const ui::Color kLadder = Hex(0x8D6E63);
inline const ui::Color kSnakeA = Hex(0x2A9D8F);
inline const ui::Color kSnakeB = Hex(0xE63946);
inline const ui::Color kPinFallback[4] = {Hex(0xE63946), Hex(0x457B9D), Hex(0xF4A259), Hex(0x2A9D8F)};

inline constexpr int kTitle = 64;
inline constexpr int kHeading = 44;
inline constexpr int kBody = 32;
inline constexpr int kButton = 34;
inline constexpr int kSmall = 24;

inline constexpr float kButtonHeight = 88;
inline constexpr float kMargin = 48;
inline constexpr float kBoardSize = 960;
inline constexpr int kBoardSide = 10;
inline constexpr float kBlock = kBoardSize / kBoardSide;

}  // namespace zorvik::board_style
