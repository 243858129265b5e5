// The media and HTTP libraries are mapped at their first use, not at start-up (this binary links only the
// platform libraries that open them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "http/Request.h"
#include "media/Audio.h"
#include "media/ImageCodec.h"

namespace {

bool Mapped(const std::string& soname) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(soname) != std::string::npos) return true;
  return false;
}

TEST(LazyMediaLibraries, EachLibraryIsMappedAtItsFirstUseAndThenWorks) {
  const std::string image = "libSDL2_image-2.0.so", mixer = "libSDL2_mixer-2.0.so";
  ASSERT_FALSE(Mapped(image));
  ASSERT_FALSE(Mapped(mixer));

  media::Texture2D picture(3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0x7f));
  std::string why;
  const auto png = media::EncodePng(picture, &why);
  ASSERT_FALSE(png.empty()) << why;
  EXPECT_TRUE(Mapped(image));
  const auto back = media::DecodeImage(png, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->pixels(), picture.pixels());
  EXPECT_FALSE(Mapped(mixer));  // pictures do not bring the sound libraries in

  setenv("SDL_AUDIODRIVER", "dummy", 0);
  EXPECT_TRUE(media::InitAudio());
  EXPECT_TRUE(Mapped(mixer));
  media::ShutdownAudio();
}

TEST(LazyMediaLibraries, TheHttpLibraryIsMappedAtTheFirstHttpsRequest) {
  const std::string curl = "libcurl.so";
  ASSERT_FALSE(Mapped(curl));
  http::Pump();  // pumping with nothing sent needs no library
  EXPECT_FALSE(Mapped(curl));
  auto plain = http::Request::Get("http://127.0.0.1:9/")->Send();
  http::Pump();
  EXPECT_FALSE(Mapped(curl)) << "plain http needs no libcurl";
  auto request = http::Request::Get("https://127.0.0.1:9/")->Send();
  EXPECT_TRUE(Mapped(curl));
  EXPECT_NE(request->error(), "Cannot start request");  // started; it fails or finishes later
  request->Abort();
  plain->Abort();
}

}  // namespace
