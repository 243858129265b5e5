// Opus encode and decode cost of one 20-ms voice frame with the voice client's settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "net/voice/Audio.h"

namespace {
// Synthesises one frame from a 220 Hz and a 1400 Hz tone, then times encoding it and, separately,
// decoding the packet made from it.
std::vector<int16_t> Speechy() {
  std::vector<int16_t> f(voicenet::kFrameSamples);
  for (size_t i = 0; i < f.size(); ++i) {
    double t = double(i) / voicenet::kSampleRate;
    // The two amplitudes add up to at most 9000, well inside the int16_t range.
    f[i] = int16_t(6000 * std::sin(2 * 3.14159265 * 220 * t) + 3000 * std::sin(2 * 3.14159265 * 1400 * t));
  }
  return f;
}

void BM_OpusEncode(benchmark::State& state) {
  voicenet::OpusFrameEncoder enc;
  auto frame = Speechy();
  for (auto _ : state) benchmark::DoNotOptimize(enc.encode(frame.data()));
}
BENCHMARK(BM_OpusEncode);

void BM_OpusDecode(benchmark::State& state) {
  voicenet::OpusFrameEncoder enc;
  voicenet::OpusFrameDecoder dec;
  auto frame = Speechy();
  // Encoded once before the loop, so only decoding is timed, on the same packet each time.
  auto packet = enc.encode(frame.data());
  std::vector<int16_t> out(voicenet::kFrameSamples);
  for (auto _ : state) benchmark::DoNotOptimize(dec.decode(packet.data(), packet.size(), out.data()));
  state.counters["packet_bytes"] = double(packet.size());
}
BENCHMARK(BM_OpusDecode);
}  // namespace

BENCHMARK_MAIN();
