/*
 * Random draws come from one engine, seeded from the device on first use, unless a replacement
 * source answers Range.
 */
#include "game/quiz/QuizRandom.h"

#include <random>

namespace zorvik {
namespace {

std::mt19937_64& Engine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}
std::function<int(int, int)>& Source() {
  static std::function<int(int, int)> source;
  return source;
}

}  // namespace

int QuizRandom::Range(int minInclusive, int maxInclusive) {
  // An inverted range, such as 0 to -1, yields its minimum (0), because uniform_int_distribution
  // requires min <= max.
  if (maxInclusive < minInclusive) return minInclusive;
  if (Source()) return Source()(minInclusive, maxInclusive);
  return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(Engine());
}

std::uint64_t QuizRandom::Key() { return Engine()(); }
void QuizRandom::SetRangeSource(std::function<int(int, int)> source) { Source() = std::move(source); }
void QuizRandom::Seed(std::uint64_t seed) { Engine().seed(seed); }

}  // namespace zorvik
