#pragma once
// The back buffer's size in pixels. The renderer sets it; headless runs keep the default 1280x720.
namespace ui {

class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int width, int height);
  // "Portrait" when the screen is at least as tall as wide, else "LandscapeLeft".
  static const char* orientationName() { return height() >= width() ? "Portrait" : "LandscapeLeft"; }
};

}  // namespace ui
