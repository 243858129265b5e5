#pragma once
// The quiz screen's look: palette, type sizes and shapes in one place.
#include "ui/Math.h"

namespace zorvik::quiz_style {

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
inline const ui::Color kAnswerNormal = Hex(0x3D5A80);
inline const ui::Color kAnswerCorrect = Hex(0x2A9D8F);
inline const ui::Color kAnswerWrong = Hex(0xE63946);

inline constexpr int kHeading = 44;
inline constexpr int kBody = 32;
inline constexpr int kButton = 34;
inline constexpr int kSmall = 24;
inline constexpr int kQuestion = 40, kQuestionMin = 24;
inline constexpr int kAnswer = 32, kAnswerMin = 20;
inline constexpr int kTimer = 48;

inline constexpr float kMargin = 48;
inline constexpr float kButtonHeight = 88;
inline constexpr float kCorner = 12;
inline constexpr float kGap = 24;

}  // namespace zorvik::quiz_style
