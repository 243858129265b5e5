#pragma once
// The order graphics are drawn in (and hit in reverse): canvases by sort order, then each canvas's tree in
// pre-order, children in sibling order; a nested canvas that overrides sorting is drawn in its own place.
#include <vector>

#include "ui/Math.h"

namespace ui {

class Canvas;
class Graphic;

struct DrawItem {
  Graphic* graphic = nullptr;
  bool clipped = false;
  Rect clip;  // screen rect of the masks above, when clipped
};

std::vector<DrawItem> DrawListOf(Canvas* canvas);
std::vector<DrawItem> FullDrawList();

}  // namespace ui
