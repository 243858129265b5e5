#pragma once
// Grid-layout records of the browser quiz layouts. A GridDetails is made without its padding; applying a
// record whose padding was never set is a failure the caller reports.
#include <optional>

#include "ui/Math.h"

namespace zorvik {

struct PaddingDetails {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

struct GridDetails {
  std::optional<PaddingDetails> padding;
  ui::Vector2 cellSize{};
  ui::Vector2 cellSpacing{};
  int startCorner = 0;  // upper left 0, upper right 1, lower left 2, lower right 3
  int startAxis = 0;    // horizontal 0, vertical 1
  int gridConstraintCount = 0;
};

}  // namespace zorvik
