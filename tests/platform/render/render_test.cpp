// Offscreen drawing of a small UI tree, checked at pixels: colour, alpha, clipping, sort order, fills,
// glyphs, and the PNG written from a frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "../ui/UiFixture.h"
#include "media/Paint.h"
#include "render/Renderer.h"
#include "ui/Text.h"
#include "ui/Button.h"
#include "ui/InputField.h"

namespace {

// Tests place images with Box, lay out and draw with Frame, then read single pixels back with At.
// The surface is 200 by 100 and has no window. The renderer is released before the base fixture
// tears down the UI it draws.
class Render : public uitest::UiTest {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a video driver that the environment has already chosen.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    UiTest::SetUp();
    std::string error;
    r = render::Renderer::CreateOffscreen(200, 100, &error);
    ASSERT_NE(r, nullptr) << error;
    // Opaque blue marks bare background: where no image is blue, a blue pixel means that nothing
    // was drawn there.
    r->clearColor = {0, 0, 1, 1};
  }
  void TearDown() override {
    r.reset();
    UiTest::TearDown();
  }
  // A rect by its lower-left corner in screen pixels on a scale-1 canvas.
  engine::GameObject* Box(const std::string& name, engine::GameObject* parent, float x, float y, float w, float h,
                          ui::Color c) {
    auto* go = engine::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<ui::RectTransform>();
    // Equal anchors keep the parent's size out of the rect, so sizeDelta is the plain width and
    // height. The position counts from the parent's lower-left corner: a child at {0, 0} in a box
    // at {110, 10} starts at screen pixel (110, 10).
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    go->AddComponent<ui::Image>()->color = c;
    return go;
  }
  void Frame() {
    // No engine frame runs here, so layout is forced by hand; otherwise the draw could use rects
    // from before the latest changes.
    ui::LayoutSystem::ForceUpdate();
    r->Draw();
  }
  // Pixel at (x, y) with y up, as the UI counts it.
  media::Color32 At(int x, int y) { return r->Pixel(x, 100 - 1 - y); }

  std::unique_ptr<render::Renderer> r;
};

// Each channel may be off by 2, which absorbs rounding in blends. Half of 255 is 127.5, and both
// 127 and 128 match a wanted 128.
MATCHER_P4(Rgba, r, g, b, a, "") {
  auto near = [](int v, int want) { return std::abs(v - want) <= 2; };
  return near(arg.r, r) && near(arg.g, g) && near(arg.b, b) && near(arg.a, a);
}

TEST_F(Render, ColourAlphaClippingAndOrder) {
  auto* canvas = Canvas("Canvas");
  Box("Red", canvas, 10, 10, 40, 40, {1, 0, 0, 1});
  Box("HalfWhite", canvas, 60, 10, 40, 40, {1, 1, 1, 0.5f});
  // A masked viewport: its child reaches beyond it but is cut at its edge.
  auto* view = Box("View", canvas, 110, 10, 30, 30, {0, 0, 0, 1});
  // The viewport shows x 110 to 140 and y 10 to 40, while its green child runs on to x 190 and y
  // 90. The samples at (145, 20) and (120, 45) lie inside the child but outside the mask.
  view->AddComponent<ui::RectMask2D>();
  Box("Green", view, 0, 0, 80, 80, {0, 1, 0, 1});
  // A group at alpha 0 hides what is under it.
  auto* hidden = Box("Hidden", canvas, 150, 10, 40, 40, {1, 1, 0, 1});
  hidden->AddComponent<ui::CanvasGroup>()->alpha = 0;
  // A later canvas with a lower sort order is drawn first, under the red box.
  auto* under = Canvas("Under", -1);
  // The cyan box covers 0 to 30 on both axes and the red one starts at 10, so (5, 5) is cyan alone
  // and (20, 20) lies in both.
  Box("Cyan", under, 0, 0, 30, 30, {0, 1, 1, 1});
  Frame();

  // At flips the row: y 90 from the bottom is row 100 - 1 - 90 = 9 from the top.
  EXPECT_THAT(At(5, 90), Rgba(0, 0, 255, 255)) << "clear colour";
  EXPECT_THAT(At(30, 30), Rgba(255, 0, 0, 255));
  // Red and green are half of 255 over 0, giving 128; blue is 255 in both layers and stays so.
  EXPECT_THAT(At(80, 30), Rgba(128, 128, 255, 255)) << "half white over blue";
  EXPECT_THAT(At(120, 20), Rgba(0, 255, 0, 255)) << "inside the mask";
  EXPECT_THAT(At(145, 20), Rgba(0, 0, 255, 255)) << "clipped right of the mask";
  EXPECT_THAT(At(120, 45), Rgba(0, 0, 255, 255)) << "clipped above the mask";
  EXPECT_THAT(At(170, 30), Rgba(0, 0, 255, 255)) << "canvas group alpha 0";
  EXPECT_THAT(At(5, 5), Rgba(0, 255, 255, 255)) << "the low canvas shows where nothing covers it";
  EXPECT_THAT(At(20, 20), Rgba(255, 0, 0, 255)) << "the red box is above the lower sort order";

  // Renderer alpha fades multiply the colour alpha.
  support::SceneDriver::Require("Canvas/Red").GetComponent<ui::Image>()->SetAlpha(0.5f);
  Frame();
  // Pixel 30 is just past the cyan box, so the half-faded red mixes with the blue background alone
  // and no green appears.
  EXPECT_THAT(At(30, 30), Rgba(128, 0, 128, 255));
}

TEST_F(Render, FilledImagesSpritesAndText) {
  auto* canvas = Canvas("Canvas");
  auto* bar = Box("Bar", canvas, 0, 0, 100, 20, {1, 1, 1, 1})->GetComponent<ui::Image>();
  bar->type = ui::Image::Type::Filled;
  bar->fillMethod = ui::Image::FillMethod::Horizontal;
  // A quarter of the 100-pixel bar is 25 pixels, so x 10 is filled and x 60 is not.
  bar->fillAmount = 0.25f;

  // A 2x1 sprite, left texel red, right texel green, tinted to half brightness.
  auto tex = std::make_shared<media::Texture2D>(2, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});
  auto* pic = Box("Pic", canvas, 100, 0, 100, 50, {0.5f, 0.5f, 0.5f, 1})->GetComponent<ui::Image>();
  // Each texel spans 50 pixels: red from x 100 to 150, green from 150 to 200. The samples at 120
  // and 180 keep well away from the seam, where filtering could mix the two. The tint halves 255
  // to 128.
  pic->sprite = media::Sprite::FromTexture(tex);

  // A radial fill over the top half of the right side (drawn after the picture, above it).
  auto* dial = Box("Dial", canvas, 100, 50, 100, 50, {1, 0, 0, 1})->GetComponent<ui::Image>();
  dial->type = ui::Image::Type::Filled;
  // The dial's centre is (150, 75). A quarter turn clockwise from the top fills x 150 to 200 and y
  // 75 to 100, so (160, 80) is inside, while (120, 80) and (160, 60) fall in other quarters.
  dial->fillMethod = ui::Image::FillMethod::Radial360;
  dial->fillOrigin = 2;  // top
  dial->fillAmount = 0.25f;

  auto* label = engine::GameObject::Create("Label", canvas);
  auto* lrt = label->AddComponent<ui::RectTransform>();
  lrt->anchorMin = lrt->anchorMax = lrt->pivot = {0, 0};
  lrt->anchoredPosition = {0, 50};
  lrt->sizeDelta = {100, 50};
  auto* t = label->AddComponent<ui::Text>();
  t->text = "\xE2\x96\x88\xE2\x96\x88";  // full blocks: solid ink
  t->fontSize = 40;
  t->color = {1, 1, 1, 1};
  Frame();

  EXPECT_THAT(At(10, 10), Rgba(255, 255, 255, 255)) << "filled part";
  EXPECT_THAT(At(160, 80), Rgba(255, 0, 0, 255)) << "radial quarter from the top, clockwise: upper right";
  EXPECT_THAT(At(120, 80), Rgba(0, 0, 255, 255)) << "upper left is not filled";
  EXPECT_THAT(At(160, 60), Rgba(0, 0, 255, 255)) << "lower right is not filled";
  EXPECT_THAT(At(60, 10), Rgba(0, 0, 255, 255)) << "unfilled part";
  EXPECT_THAT(At(120, 25), Rgba(128, 0, 0, 255)) << "left texel, tinted";
  EXPECT_THAT(At(180, 25), Rgba(0, 128, 0, 255)) << "right texel, tinted";

  // Ink is counted rather than probed at one pixel, because where glyphs land depends on the font.
  // The loop covers the label's own rect, and the blue background has no red, so a red value above
  // 200 can only come from the text.
  int ink = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 50; y < 100; ++y) ink += At(x, y).r > 200 ? 1 : 0;
  EXPECT_GT(ink, 200) << "the glyphs are drawn";
  // Only the text component is switched off; its object stays active.
  t->SetEnabled(false);
  Frame();
  ink = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 50; y < 100; ++y) ink += At(x, y).r > 200 ? 1 : 0;
  EXPECT_EQ(ink, 0) << "a disabled text draws nothing";
}

TEST_F(Render, ASlicedSpriteKeepsItsCornersAndStretchesItsEdgesAndCentre) {
  auto* canvas = Canvas("Canvas");
  // 12x12: a 4-pixel frame (red corners, green edges) round a blue centre, sliced by the sprite's own border.
  auto tex = media::Painted(12, 12, [](float x, float y) {
    // A pixel near both a side and a top or bottom edge is a corner and must be tested first,
    // since it would also pass the edge test below.
    const bool edgeX = x < 4 || x > 8, edgeY = y < 4 || y > 8;
    if (edgeX && edgeY) return media::Color32{255, 0, 0, 255};
    if (edgeX || edgeY) return media::Color32{0, 255, 0, 255};
    return media::Color32{0, 0, 255, 255};
  });
  auto sprite = media::Sprite::FromTexture(tex);
  // The border matches the painted frame, so the 4-texel corners stay 4 pixels wide on the 200 by
  // 100 panel. At (10, 1) the sample is already past the corner and on the green edge.
  sprite->border = {4, 4, 4, 4};
  // The sprite's centre is blue, so the usual blue background would hide a centre that was not
  // drawn.
  r->clearColor = {0, 0, 0, 1};
  auto* panel = Box("Panel", canvas, 0, 0, 200, 100, {1, 1, 1, 1})->GetComponent<ui::Image>();
  panel->sprite = sprite;
  panel->type = ui::Image::Type::Sliced;
  Frame();
  EXPECT_THAT(At(1, 1), Rgba(255, 0, 0, 255)) << "corner";
  EXPECT_THAT(At(198, 98), Rgba(255, 0, 0, 255)) << "corner";
  EXPECT_THAT(At(10, 1), Rgba(0, 255, 0, 255)) << "bottom edge: the corner did not stretch";
  EXPECT_THAT(At(100, 98), Rgba(0, 255, 0, 255)) << "top edge";
  EXPECT_THAT(At(1, 50), Rgba(0, 255, 0, 255)) << "left edge";
  EXPECT_THAT(At(100, 50), Rgba(0, 0, 255, 255)) << "centre";
  EXPECT_THAT(At(10, 10), Rgba(0, 0, 255, 255)) << "centre reaches 4 pixels in";

  panel->type = ui::Image::Type::Simple;  // a sprite with a border is a 9-patch under Simple too
  Frame();
  EXPECT_THAT(At(10, 1), Rgba(0, 255, 0, 255));
  // Stretched whole, the corner grows to 4/12 of the panel, about 67 by 33 pixels. The sample at
  // (10, 1), green until now, falls inside it and turns red.
  sprite->border = {};  // without one: one stretched sprite, the corners swell
  Frame();
  EXPECT_THAT(At(10, 1), Rgba(255, 0, 0, 255));
  EXPECT_THAT(At(100, 50), Rgba(0, 0, 255, 255));
}

// The nine cells of a sliced image at fractional places and sizes meet without a gap and cover the whole rect:
// rounding each cell's position and size apart left a column or row of background between cells.
TEST_F(Render, SlicedCellsAtFractionalPlacesMeetWithoutGaps) {
  auto* canvas = Canvas("Canvas");
  auto tex = media::Painted(12, 12, [](float, float) { return media::Color32{255, 255, 255, 255}; });
  auto sprite = media::Sprite::FromTexture(tex);
  sprite->border = {4.6f, 4.6f, 4.6f, 4.6f};
  struct Case { float x, y, w, h; };
  engine::GameObject* previous = nullptr;
  for (const Case c : {Case{10.4f, 8.6f, 77.3f, 40.7f}, Case{3.5f, 2.5f, 120.5f, 60.5f}, Case{0.7f, 0.2f, 19.6f, 13.9f}}) {
    if (previous) previous->SetActive(false);
    previous = Box("Panel", canvas, c.x, c.y, c.w, c.h, {1, 1, 1, 1});
    auto* panel = previous->GetComponent<ui::Image>();
    panel->sprite = sprite;
    panel->type = ui::Image::Type::Sliced;
    Frame();
    int holes = 0;
    for (int x = static_cast<int>(std::ceil(c.x)); x < static_cast<int>(c.x + c.w) - 1; ++x)
      for (int y = static_cast<int>(std::ceil(c.y)); y < static_cast<int>(c.y + c.h) - 1; ++y)
        holes += At(x, y).b != 255 || At(x, y).r != 255;
    EXPECT_EQ(holes, 0) << "at " << c.x << "," << c.y << " size " << c.w << "x" << c.h;
    EXPECT_THAT(At(static_cast<int>(c.x + c.w) + 1, static_cast<int>(c.y) + 5), Rgba(0, 0, 255, 255)) << "right of it";
  }
}

// In software (as offscreen) a sliced image is assembled at its drawn size, but only once that size held for two drawn
// frames: a panel whose size changes every frame (a tween) would otherwise assemble one picture a frame.
TEST_F(Render, ASlicedImageIsAssembledOnceItsSizeHolds) {
  auto* canvas = Canvas("Canvas");
  auto sprite = media::Sprite::FromTexture(media::Painted(12, 12, [](float x, float y) {
    return (x < 4 || x > 8) && (y < 4 || y > 8) ? media::Color32{255, 0, 0, 255} : media::Color32{0, 0, 255, 255};
  }));
  sprite->border = {4, 4, 4, 4};
  auto* go = Box("Panel", canvas, 0, 0, 100, 80, {1, 1, 1, 1});
  auto* panel = go->GetComponent<ui::Image>();
  panel->sprite = sprite;
  panel->type = ui::Image::Type::Sliced;
  r->SetSkipUnchanged(false);
  auto* rt = go->GetComponent<ui::RectTransform>();
  for (int w = 100; w < 200; w += 10) {  // growing every frame
    rt->sizeDelta = {static_cast<float>(w), 80};
    Frame();
    EXPECT_EQ(r->assembledCount(), 0u) << "width " << w;
    EXPECT_THAT(At(w - 2, 78), Rgba(255, 0, 0, 255)) << "drawn all the same, width " << w;
  }
  Frame();  // the same size again
  EXPECT_EQ(r->assembledCount(), 1u);
  EXPECT_THAT(At(188, 78), Rgba(255, 0, 0, 255));
  EXPECT_THAT(At(100, 40), Rgba(0, 0, 255, 255));
  Frame();
  EXPECT_EQ(r->assembledCount(), 1u) << "kept, not assembled again";
}

TEST_F(Render, WhatAFullScreenOpaqueImageCoversIsNotDrawn) {
  auto* under = Canvas("Under");
  Box("Title", under, 0, 0, 200, 100, {1, 0, 0, 1});
  Box("Logo", under, 20, 20, 40, 40, {0, 1, 0, 1});
  auto* over = Canvas("Over");
  // The higher order puts this canvas on top, which is what lets its backdrop hide the other one.
  over->GetComponent<ui::Canvas>()->sortingOrder = 1;
  // The backdrop spans -10 to 210 by -10 to 110, so it overhangs the 200 by 100 screen by 10
  // pixels on each side.
  auto* cover = Box("Backdrop", over, -10, -10, 220, 120, {1, 1, 1, 1})->GetComponent<ui::Image>();
  Box("Card", over, 50, 25, 100, 50, {0, 0, 0, 1});
  Frame();
  // The title and the logo are culled; the backdrop and the card remain. Every image is counted on
  // one side or the other, so the see-through cases below expect 0 and 4.
  EXPECT_EQ(r->culledCount(), 2u);
  EXPECT_EQ(r->drawnCount(), 2u);
  EXPECT_THAT(At(30, 30), Rgba(255, 255, 255, 255));
  EXPECT_THAT(At(100, 50), Rgba(0, 0, 0, 255));

  struct Case {
    const char* what;
    std::function<void()> make;
  };
  // Each case breaks one condition for full cover: opaque colour, opaque sprite, full reach, or
  // full group alpha. The short rect ends at x 190 and y 80, leaving strips bare at the right and
  // the top. The lambdas change the same live objects, so each change has to be undone.
  const std::vector<Case> seeThrough = {
      {"a see-through colour", [&] { cover->color = {1, 1, 1, 0.5f}; }},
      {"a sprite with transparent corners",
       [&] {
         // One transparent corner of the 8 by 8 texture is enough to rule the sprite out as a
         // cover.
         cover->sprite = media::Sprite::FromTexture(media::Painted(8, 8, [](float x, float y) {
           return media::Color32{255, 255, 255, static_cast<std::uint8_t>(x < 1 && y < 1 ? 0 : 255)};
         }));
       }},
      {"a rect short of the screen", [&] { cover->rectTransform()->sizeDelta = {200, 90}; }},
      {"a faded canvas group", [&] { over->AddComponent<ui::CanvasGroup>()->alpha = 0.9f; }},
  };
  for (const Case& c : seeThrough) {
    c.make();
    Frame();
    EXPECT_EQ(r->culledCount(), 0u) << c.what;
    EXPECT_EQ(r->drawnCount(), 4u) << c.what;
    // Undo for the next case.
    cover->color = {1, 1, 1, 1};
    cover->sprite = nullptr;
    cover->rectTransform()->sizeDelta = {220, 120};
    // Only the last case adds a group, hence the lookup. The frame run afterwards lets the removal
    // take effect before anything else is drawn.
    if (auto* g = over->GetComponent<ui::CanvasGroup>()) engine::Destroy(g);
    engine::RunFrame(0.02);
  }
  // An opaque painted sprite covers as well as a plain colour does.
  cover->sprite = media::Sprite::FromTexture(media::Painted(4, 4, [](float, float) { return media::Color32{9, 9, 9, 255}; }));
  // The sprite still has its texture here, so the choice must rest on the texture's alpha and not
  // on whether a sprite is set.
  Frame();
  EXPECT_EQ(r->culledCount(), 2u);
  EXPECT_THAT(At(30, 30), Rgba(9, 9, 9, 255));
}

TEST_F(Render, AFrameThatDidNotChangeIsNotDrawnAgain) {
  auto* canvas = Canvas("Canvas");
  auto* box = Box("Box", canvas, 10, 10, 40, 40, {1, 0, 0, 1})->GetComponent<ui::Image>();
  auto* label = engine::GameObject::Create("Label", canvas);
  auto* lrt = label->AddComponent<ui::RectTransform>();
  lrt->anchorMin = lrt->anchorMax = lrt->pivot = {0, 0};
  lrt->anchoredPosition = {100, 0};
  lrt->sizeDelta = {100, 50};
  auto* t = label->AddComponent<ui::Text>();
  t->text = "A";
  t->fontSize = 30;
  // The texture is held outside the sprite so that its pixels can be repainted later while the
  // sprite stays the same.
  auto tex = media::Painted(2, 2, [](float, float) { return media::Color32{0, 255, 0, 255}; });
  auto* pic = Box("Pic", canvas, 60, 60, 20, 20, {1, 1, 1, 1})->GetComponent<ui::Image>();
  pic->sprite = media::Sprite::FromTexture(tex);
  Frame();
  EXPECT_FALSE(r->lastFrameSkipped()) << "the first frame";
  Frame();
  EXPECT_TRUE(r->lastFrameSkipped()) << "nothing changed";
  EXPECT_THAT(At(30, 30), Rgba(255, 0, 0, 255)) << "the picture stays";

  // The changes pile up and are not undone, so their order matters: the pixels are repainted while
  // the picture is still shown, and only then is it switched off.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a colour", [&] { box->color = {0, 0, 1, 1}; }},
      {"a position", [&] { box->rectTransform()->anchoredPosition = {12, 10}; }},
      {"a text", [&] { t->text = std::string(1, 'B'); }},
      {"a picture's pixels", [&] { media::Paint(*tex, [](float, float) { return media::Color32{9, 9, 9, 255}; }); }},
      {"an object switched off", [&] { pic->gameObject()->SetActive(false); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    Frame();
    EXPECT_FALSE(r->lastFrameSkipped()) << what;
    // The second draw shows that the change was taken in once and does not keep forcing new
    // frames.
    Frame();
    EXPECT_TRUE(r->lastFrameSkipped()) << what << ", then nothing";
  }
  EXPECT_THAT(At(35, 30), Rgba(0, 0, 255, 255));
  // Nothing has changed since the last draw, so the next frame is drawn only because skipping is
  // off.
  r->SetSkipUnchanged(false);
  Frame();
  EXPECT_FALSE(r->lastFrameSkipped());
}

TEST_F(Render, WritesTheFrameToPng) {
  auto* canvas = Canvas("Canvas");
  Box("Red", canvas, 0, 50, 200, 50, {1, 0, 0, 1});  // the top half
  Frame();
  // The process id in the name keeps test runs going on side by side from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("zorvik_render_" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(r->SavePNG(path.string(), &error)) << error;
  SDL_Surface* s = IMG_Load(path.string().c_str());
  ASSERT_NE(s, nullptr);
  // A loaded PNG may come in another pixel layout. Converting to RGBA32 fixes the bytes as red,
  // green, blue, alpha, which the reads below depend on. The result is a separate surface, so the
  // first can be freed.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  ASSERT_EQ(rgba->w, 200);
  ASSERT_EQ(rgba->h, 100);
  // Rows are stepped by pitch, not width times 4, because a surface may pad its rows.
  auto px = [&](int x, int y) { return static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4; };
  EXPECT_EQ(px(10, 10)[0], 255) << "row 0 of the file is the top of the screen";
  EXPECT_EQ(px(10, 90)[2], 255);
  SDL_FreeSurface(rgba);
  std::filesystem::remove(path);

  // Without an installed renderer the driver's screenshot draws offscreen at the screen size.
  r.reset();
  ASSERT_TRUE(support::SceneDriver::Screenshot(path.string(), &error)) << error;
  // The earlier file was removed, so a picture found under this path was written by the screenshot
  // call.
  SDL_Surface* shot = IMG_Load(path.string().c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, ui::Screen::width());
  SDL_FreeSurface(shot);
  std::filesystem::remove(path);
}

}  // namespace

namespace {

// Window events become UI input: a click at window pixels (origin top-left) reaches the button drawn there,
// typed text reaches the focused field, a resize re-scales the screen.
TEST(RenderWindow, TurnsWindowEventsIntoUiInput) {
  // This test does not use the fixture, so it sets up and resets the engine and the event system
  // itself. The last argument 1 forces the dummy driver over any other.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  engine::Log::SetEcho(false);
  engine::Reset();
  ui::EventSystem::ResetState();
  std::string error;
  auto r = render::Renderer::CreateWindow("test", 320, 200, &error);
  if (!r) GTEST_SKIP() << "no window under the dummy driver: " << error;
  r->Install();
  EXPECT_EQ(ui::Screen::width(), 320);

  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<ui::RectTransform>();
  canvas->AddComponent<ui::Canvas>();
  // A button in the top-left quarter of the window.
  auto* go = engine::GameObject::Create("Button", canvas);
  auto* rt = go->AddComponent<ui::RectTransform>();
  // Anchored at the top-left corner, the button covers window x 0 to 160 and y 0 to 100.
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
  rt->sizeDelta = {160, 100};
  go->AddComponent<ui::Image>();
  int clicks = 0;
  go->AddComponent<ui::Button>()->onClick.AddListener([&] { ++clicks; });

  // SDL copies the event into its queue, so a local is enough.
  auto push = [](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  };
  push(SDL_MOUSEBUTTONDOWN, 40, 30);
  push(SDL_MOUSEBUTTONUP, 40, 30);
  // Queued events wait for a frame; the press and the release are both taken in this one and make
  // a single click.
  engine::RunFrames(1);
  EXPECT_EQ(clicks, 1);
  // Together the two clicks check the y flip: without it the first would miss the button and this
  // one would hit it.
  push(SDL_MOUSEBUTTONDOWN, 40, 170);  // bottom-left: nothing there
  push(SDL_MOUSEBUTTONUP, 40, 170);
  engine::RunFrames(1);
  EXPECT_EQ(clicks, 1);

  // A field in the bottom-right quarter: click it, type, press Backspace.
  auto* fgo = engine::GameObject::Create("Field", canvas);
  auto* frt = fgo->AddComponent<ui::RectTransform>();
  frt->anchorMin = frt->anchorMax = frt->pivot = {1, 0};
  frt->sizeDelta = {160, 100};
  fgo->AddComponent<ui::Image>();
  auto* field = fgo->AddComponent<ui::InputField>();
  // The click, the text and the key all go into one frame and must be handled in order. The click
  // gives the field focus, "Lee" then goes in, and Backspace leaves "Le".
  push(SDL_MOUSEBUTTONDOWN, 280, 170);
  push(SDL_MOUSEBUTTONUP, 280, 170);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "Lee");
  SDL_PushEvent(&text);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_BACKSPACE;
  SDL_PushEvent(&key);
  engine::RunFrames(1);
  EXPECT_EQ(field->text(), "Le");

  // The renderer is uninstalled before it is freed, so no installed renderer is left dangling.
  r->Uninstall();
  r.reset();
  engine::Reset();
  ui::EventSystem::ResetState();
}

TEST_F(Render, TextScalingInUsesAFewGlyphSizesThenTheExactOne) {
  auto* canvas = Canvas("Canvas");
  auto* label = engine::GameObject::Create("Label", canvas);
  auto* rt = label->AddComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->sizeDelta = {120, 60};
  auto* t = label->AddComponent<ui::Text>();
  t->text = "Ag";
  t->fontSize = 20;
  t->color = {1, 1, 1, 1};
  std::set<int> sizes;
  for (int i = 0; i <= 24; ++i) {  // a popup's tween: a new size every frame
    const float s = 0.3f + 0.05f * static_cast<float>(i);
    rt->localScale = {s, s, 1};
    sizes.insert(static_cast<int>(std::lround(20 * s)));
    Frame();
  }
  ASSERT_GE(sizes.size(), 20u);
  EXPECT_LT(r->glyphTextureCount(), sizes.size()) << "two glyphs, each in far fewer sizes than passed through";

  Frame();  // held still: drawn again with exact glyphs although nothing else changed
  EXPECT_FALSE(r->lastFrameSkipped());
  std::vector<media::Color32> held;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) held.push_back(At(x, y));
  Frame();
  EXPECT_TRUE(r->lastFrameSkipped()) << "and then left alone";

  // A renderer that only ever saw this size draws the same picture.
  r.reset();
  r = render::Renderer::CreateOffscreen(200, 100);
  ASSERT_NE(r, nullptr);
  r->clearColor = {0, 0, 1, 1};
  Frame();
  int differing = 0, ink = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const media::Color32 p = At(x, y), q = held[static_cast<std::size_t>(y) * 200 + x];
      differing += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
      ink += p.r > 200 ? 1 : 0;
    }
  EXPECT_GT(ink, 50);
  EXPECT_EQ(differing, 0);
}

}  // namespace
