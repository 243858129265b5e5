#pragma once
// The desktop window runs from 16:9 down to 4:3. The canvas scaler keeps the reference height, so a 4:3
// window is narrower than the 1920-wide design: these helpers put the screen's ratio adapters on a host.
#include <vector>

#include "engine/GameObject.h"

namespace zorvik::screen_fit {

inline constexpr float kWide = 16.0f / 9.0f;
inline constexpr float kNarrow = 4.0f / 3.0f;

// Each element keeps its size at 16:9 and shrinks about its pivot to `narrowScale` at 4:3, every frame
// (so a resized window follows); its anchored y stays.
void ShrinkWhenNarrow(engine::GameObject* host, const std::vector<engine::GameObject*>& elements, float narrowScale);

// Every direct child of `page` but its background, shrunk likewise.
void ShrinkPageWhenNarrow(engine::GameObject* page, float narrowScale);

}  // namespace zorvik::screen_fit
