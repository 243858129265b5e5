#pragma once
// Runs the UI's frame work on the engine's phases: pointer and key events in the input phase, fades after
// LateUpdate, and layout (canvas rects, fitters, groups, scroll views, input field texts, text lines) in the
// layout phase. Installed on first use of any canvas or graphic.
namespace ui {

class Graphic;

class LayoutSystem {
 public:
  static void EnsureInstalled();
  // Lays every canvas out at once, synchronously, raising no callbacks (safe to call from a handler).
  static void ForceUpdate();
  static void TrackFade(Graphic* g);
};

// "Lay all canvases out at once".
inline void ForceLayout() { LayoutSystem::ForceUpdate(); }

}  // namespace ui
