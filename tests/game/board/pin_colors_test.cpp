// Pin colours: bright, saturated, apart from each other and from the board, over many seeded draws; and the
// master's set-up uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "BoardHarness.h"
#include "game/board/PinColors.h"

namespace boardtest {
namespace {

using namespace zorvik;

text::Color Hex(unsigned rgb) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f, 1.0f};
}

// What a pin stands on or beside: the background, the two block colours and the block numbers.
const text::Color kBoard[] = {Hex(0x1B2A41), Hex(0xF1FAEE), Hex(0xA8DADC), Hex(0x1D3557)};

float HueDistance(float a, float b) {
  const float d = std::fabs(a - b);
  return std::min(d, 360.0f - d);
}
float RgbDistance(const text::Color& a, const text::Color& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// Every property a pin colour set must have; the failures name the first colour that breaks one.
void ExpectGoodPinColors(const std::vector<text::Color>& colors, int count) {
  ASSERT_EQ(colors.size(), static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const text::Color& c = colors[i];
    const Hsv hsv = ToHsv(c);
    ASSERT_FLOAT_EQ(c.a, 1.0f);
    ASSERT_GE(hsv.s, 0.69f) << "grey or washed out: colour " << i;
    ASSERT_GE(hsv.v, 0.84f) << "dark: colour " << i;
    for (const text::Color& board : kBoard) ASSERT_GE(RgbDistance(c, board), 0.35f) << "like the board: colour " << i;
    for (std::size_t j = 0; j < i; ++j) {
      // Evenly spread with a little jitter: at least 70 % of the even spacing, and never closer than 60 degrees
      // for up to four players.
      const float minimum = std::min(0.7f * 360.0f / static_cast<float>(count), 180.0f);
      ASSERT_GE(HueDistance(hsv.h, ToHsv(colors[j]).h), minimum - 0.01f) << "colours " << j << " and " << i;
      if (count <= 4) {
        ASSERT_GE(HueDistance(hsv.h, ToHsv(colors[j]).h), 60.0f);
      }
    }
  }
}

TEST(PinColors, BrightSaturatedAndApartOverManySeededDraws) {
  for (int count = 1; count <= 6; ++count)
    for (unsigned seed = 0; seed < 2000; ++seed) {
      SCOPED_TRACE("count " + std::to_string(count) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      ExpectGoodPinColors(DrawPinColors(count, rng), count);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(PinColors, EveryHueComesUpAndPlayerOneIsNotAlwaysTheSame) {
  // Twelve 30-degree sectors: each is hit by player 1's colour over the draws.
  std::vector<int> sectors(12, 0);
  std::mt19937 rng(11);
  for (int n = 0; n < 600; ++n) ++sectors[static_cast<std::size_t>(ToHsv(DrawPinColors(4, rng)[0]).h / 30.0f) % 12];
  for (int s = 0; s < 12; ++s) EXPECT_GT(sectors[static_cast<std::size_t>(s)], 10) << "sector " << s;
}

TEST(PinColors, HsvRoundTrip) {
  for (float h : {0.0f, 59.0f, 121.0f, 180.0f, 241.0f, 300.0f, 359.0f}) {
    const Hsv back = ToHsv(FromHsv(h, 0.8f, 0.9f));
    EXPECT_NEAR(back.h, h, 0.01f);
    EXPECT_NEAR(back.s, 0.8f, 1e-5f);
    EXPECT_NEAR(back.v, 0.9f, 1e-5f);
  }
}

TEST_F(BoardTest, TheMastersSetUpDrawsGoodPinColors) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    StartGame(4, 1);
    ExpectGoodPinColors(cm().pinColorCodeList, 4);
    EXPECT_EQ(game().diceHolderInnerCircleObj->GetComponent<ui::Image>()->color, cm().pinColorCodeList[0]);
  }
  for (int n = 0; n < 200; ++n) {
    const Hsv one = ToHsv(RandomPinColor());
    ASSERT_GE(one.s, 0.69f);
    ASSERT_GE(one.v, 0.84f);
  }
}

}  // namespace
}  // namespace boardtest
