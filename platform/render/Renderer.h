#pragma once
// Draws the UI tree with SDL2: canvases in sort order, masks and scroll views clipped, sprites tinted by
// colour and alpha, filled and sliced images, glyphs from cached textures. A window (resizable, 1280x720 by
// default) also turns mouse and keyboard into the UI's input; an offscreen renderer draws into a software
// surface with no display at all, so tests can read pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "media/Texture.h"
#include "ui/Math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace render {

// Writes what the screen shows now to a PNG: redrawn by the installed renderer, or (headless) drawn into a
// temporary offscreen surface of the UI screen size. Best called at the end of a frame.
bool CaptureScreenToPng(const std::string& path, std::string* error = nullptr);

class Renderer {
 public:
  // Null (and *error set) when no window can be opened.
  static std::unique_ptr<Renderer> CreateWindow(const std::string& title, int width = 1280, int height = 720,
                                                std::string* error = nullptr);
  static std::unique_ptr<Renderer> CreateOffscreen(int width, int height, std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Frame hooks: events pumped at the start of each frame (so the input phase sees them), drawing and
  // presenting in the render phase. Removed by Uninstall or destruction.
  void Install();
  void Uninstall();

  // Window events -> UI input (mouse, wheel, keys, text, resize). False once the window was closed.
  bool PumpEvents();
  bool closeRequested() const { return closeRequested_; }

  // Sets the UI screen size to the output and draws every canvas.
  void Draw();
  void Present();
  // Offscreen only: a new surface size.
  void ResizeOffscreen(int width, int height);

  // A frame whose every drawn graphic, rect, colour and picture is as in the frame drawn last is not drawn
  // or presented again (on by default; the window system's expose and resize events force a redraw).
  void SetSkipUnchanged(bool on);
  bool lastFrameSkipped() const;
  // Graphics of the last Draw: those drawn, and those skipped under a full-screen opaque image.
  std::size_t drawnCount() const;
  std::size_t culledCount() const;
  // Sliced images held assembled at their drawn size (software renderer only).
  std::size_t assembledCount() const;
  // Glyph textures cached (one per character, size and style drawn).
  std::size_t glyphTextureCount() const;

  int width() const;
  int height() const;
  // A pixel of the last drawn frame, top-down rows (x, y from the top-left). Offscreen renderers only
  // (a window's presented buffer cannot be read back; ReadFrame and SavePNG redraw it).
  media::Color32 Pixel(int x, int y) const;
  // The last drawn frame as RGBA rows, top-down.
  std::shared_ptr<media::Texture2D> ReadFrame() const;
  // Writes the last drawn frame to a PNG file.
  bool SavePNG(const std::string& path, std::string* error = nullptr) const;

  ui::Color clearColor{0.106f, 0.165f, 0.255f, 1};  // the game's deep blue

  // Called when the window system connection breaks (the X server went away). It must not return to the
  // window system; when it does, the process ends with exit code 1 without running static destructors.
  static void SetDisplayLostHandler(void (*handler)());

  // The renderer installed into the frame loop (null when none, e.g. headless).
  static Renderer* Installed();

  struct Impl;

 private:
  Renderer();
  std::unique_ptr<Impl> impl_;
  bool closeRequested_ = false;
};

}  // namespace render
