#pragma once
// The quiz screen's look: the shared palette plus the quiz's own colours and sizes.
#include "scene/Style.h"

namespace zorvik::quiz_style {

using namespace zorvik::style;

inline const ui::Color kAnswerNormal = Hex(0x3D5A80);
inline const ui::Color kAnswerCorrect = Hex(0x2A9D8F);
inline const ui::Color kAnswerWrong = Hex(0xE63946);

inline constexpr int kQuestion = 40, kQuestionMin = 24;
inline constexpr int kAnswer = 32, kAnswerMin = 20;
inline constexpr int kTimer = 48;

inline constexpr float kCorner = 12;
inline constexpr float kGap = 24;

}  // namespace zorvik::quiz_style
