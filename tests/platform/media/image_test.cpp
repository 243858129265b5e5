#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "media/ImageCodec.h"
#include "media/Paint.h"

namespace {

// A picture whose every pixel differs, so a flip or channel swap shows.
media::Texture2D Pattern(int w, int h) {
  media::Texture2D t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t.SetPixel(x, y,
                 {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50),
                  static_cast<std::uint8_t>(200 - x * 10 - y), static_cast<std::uint8_t>(255 - (x + y) * 7)});
  return t;
}

// A 32-bit uncompressed TGA stored bottom row first (the format's default), as BGRA.
std::vector<std::uint8_t> BottomUpTga(const media::Texture2D& t) {
  std::vector<std::uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true-colour
  out[12] = static_cast<std::uint8_t>(t.width());
  out[14] = static_cast<std::uint8_t>(t.height());
  out[16] = 32;
  out[17] = 8;  // 8 alpha bits, origin lower-left
  for (int y = t.height() - 1; y >= 0; --y)
    for (int x = 0; x < t.width(); ++x) {
      const auto c = t.GetPixel(x, y);
      out.insert(out.end(), {c.b, c.g, c.r, c.a});
    }
  return out;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAndRowOrder) {
  const auto src = Pattern(5, 3);
  const auto png = media::EncodePng(src);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG", 4));
  const auto back = media::DecodeImage(png);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 5);
  ASSERT_EQ(back->height(), 3);
  EXPECT_EQ(back->pixels(), src.pixels());
  // Decoding what we wrote and writing it again gives the same picture (the store re-encodes downloads).
  EXPECT_EQ(media::DecodeImage(media::EncodePng(*back))->pixels(), src.pixels());
}

TEST(ImageCodec, BottomUpTgaDecodesTopRowFirst) {
  const auto src = Pattern(4, 6);
  const auto tex = media::DecodeImage(BottomUpTga(src));
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->pixels(), src.pixels());
}

TEST(ImageCodec, JpegDecodesToRgbaWithTopAtRowZero) {
  // Top half red, bottom half blue, written with the library's JPEG encoder.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_TRUE(s);
  SDL_Rect top{0, 0, 16, 8}, bottom{0, 8, 16, 8};
  SDL_FillRect(s, &top, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  SDL_FillRect(s, &bottom, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  const auto path = std::filesystem::temp_directory_path() / ("zorvik_jpeg_" + std::to_string(::getpid()) + ".jpg");
  ASSERT_EQ(IMG_SaveJPG(s, path.c_str(), 95), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  const auto tex = media::LoadImageFile(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->name, path.stem().string());
  const auto t = tex->GetPixel(8, 2), b = tex->GetPixel(8, 13);
  EXPECT_GT(t.r, 200);
  EXPECT_LT(t.b, 60);
  EXPECT_GT(b.b, 200);
  EXPECT_LT(b.r, 60);
  EXPECT_EQ(t.a, 255);
}

TEST(ImageCodec, GarbageIsAReportedFailureNotAPicture) {
  std::string why;
  const std::vector<std::uint8_t> junk{'<', 'h', 't', 'm', 'l', '>', 0, 1, 2, 3};
  EXPECT_FALSE(media::DecodeImage(junk, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(media::DecodeImage({}, &why));
  // A PNG whose header claims 100000 x 100000 pixels is refused before decoding.
  auto png = media::EncodePng(Pattern(2, 2));
  png[16] = 0, png[17] = 1, png[18] = 0x86, png[19] = 0xA0;
  png[20] = 0, png[21] = 1, png[22] = 0x86, png[23] = 0xA0;
  EXPECT_FALSE(media::DecodeImage(png, &why));
  EXPECT_EQ(why, "Picture size out of range");
}

TEST(ImageCodec, SavePngWritesAFileThatReadsBackEqual) {
  const auto src = Pattern(3, 4);
  const auto dir = std::filesystem::temp_directory_path() / ("zorvik_png_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "pic.png").string();
  ASSERT_TRUE(media::SavePng(src, path));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  const auto back = media::LoadImageFile(path);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels(), src.pixels());
}

TEST(Sprite, RectsUseALowerLeftOriginOverTopDownRows) {
  auto tex = std::make_shared<media::Texture2D>(Pattern(4, 3));
  // The left half over the full height.
  auto left = media::Sprite::Create(tex, {0, 0, 2, 3});
  ASSERT_TRUE(left);
  const auto half = left->CopyPixels();
  ASSERT_EQ(half->width(), 2);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(half->GetPixel(x, y), tex->GetPixel(x, y));
  // y = 0 with height 1 is the bottom row of the picture.
  auto bottom = media::Sprite::Create(tex, {1, 0, 3, 1})->CopyPixels();
  for (int x = 0; x < 3; ++x) EXPECT_EQ(bottom->GetPixel(x, 0), tex->GetPixel(x + 1, 2));
  // Rects outside the texture are refused.
  EXPECT_FALSE(media::Sprite::Create(tex, {3, 0, 2, 1}));
  EXPECT_FALSE(media::Sprite::Create(tex, {0, 0, 0, 1}));
}

TEST(Paint, WritesEveryPixelFromItsCentreTopDownAndMovesTheVersionOnce) {
  media::Texture2D tex(3, 2);
  const auto before = tex.version();
  int calls = 0;
  media::Paint(tex, [&](float x, float y) {
    ++calls;
    // x, y at pixel centres: 0.5, 1.5, 2.5 across, 0.5, 1.5 down.
    return media::Color32{static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 7, 255};
  });
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(tex.version(), before + 1);
  EXPECT_EQ(tex.GetPixel(0, 0), (media::Color32{5, 5, 7, 255}));
  EXPECT_EQ(tex.GetPixel(2, 0), (media::Color32{25, 5, 7, 255}));
  EXPECT_EQ(tex.GetPixel(2, 1), (media::Color32{25, 15, 7, 255}));  // row 1 is the lower row on screen

  const auto made = media::Painted(2, 2, [](float, float) { return media::ToColor32(1.0f, 0.5f, -1.0f, 2.0f); });
  ASSERT_EQ(made->width(), 2);
  EXPECT_EQ(made->GetPixel(1, 1), (media::Color32{255, 128, 0, 255}));  // rounded and clamped
}

}  // namespace
