#pragma once
// The game's shared look: the palette and type sizes every screen draws with.
#include "ui/Math.h"

namespace zorvik::style {

// Splits the number into bytes and scales each to 0..1: 0xFFD166 gives 255, 209, 102, or about
// 1.0, 0.82, 0.4. Alpha comes separately, and bits above the low 24 are ignored.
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

inline constexpr int kHeading = 44;
inline constexpr int kBody = 32;
inline constexpr int kButton = 34;
inline constexpr int kSmall = 24;

inline constexpr float kButtonHeight = 88;
inline constexpr float kMargin = 48;

// The voice menu's row of switches along the bottom edge, shown over every room screen: what sits low on those
// screens stays above it.
inline constexpr float kVoiceRowBottom = 6, kVoiceRowHeight = 64;
inline constexpr float kVoiceRowTop = kVoiceRowBottom + kVoiceRowHeight;

}  // namespace zorvik::style
