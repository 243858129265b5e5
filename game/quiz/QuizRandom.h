#pragma once
// The quiz's dice: answer order, streak and voice-clip draws. Tests replace the source to make draws known.
#include <cstdint>
#include <functional>

namespace zorvik {

struct QuizRandom {
  // An integer in [minInclusive, maxInclusive].
  static int Range(int minInclusive, int maxInclusive);
  // A fresh 64-bit key (two make the 128-bit shuffle keys).
  static std::uint64_t Key();
  // Replaces Range's source (nullptr: back to the seeded engine). Key stays on the engine.
  static void SetRangeSource(std::function<int(int, int)> source);
  static void Seed(std::uint64_t seed);
};

}  // namespace zorvik
