#pragma once
// Named anchor and pivot presets for a UI rect: set by name, and name the preset that anchors match.
#include "ui/RectTransform.h"

namespace zorvik {

enum class AnchorPresets {
  TopLeft = 0, TopCenter, TopRight, MiddleLeft, MiddleCenter, MiddleRight, BottomLeft,
  BottonCenter,  // spelled so: scene data names it this way
  BottomRight, BottomStretch, VertStretchLeft, VertStretchRight, VertStretchCenter, HorStretchTop,
  HorStretchMiddle, HorStretchBottom, StretchAll
};

enum class PivotPresets { TopLeft = 0, TopCenter, TopRight, MiddleLeft, MiddleCenter, MiddleRight, BottomLeft, BottomCenter, BottomRight };

namespace RectTransformExtensions {
void SetAnchor(ui::RectTransform& source, AnchorPresets allign, int offsetX = 0, int offsetY = 0);
AnchorPresets GetAnchorType(const ui::RectTransform& source);
void SetPivot(ui::RectTransform& source, PivotPresets preset);
// True when both anchors sit at the parent's centre (the match tolerance of GetAnchorType).
bool IsCentred(const ui::RectTransform& source);
}  // namespace RectTransformExtensions

}  // namespace zorvik
