#pragma once
// The voice tests' signal: a test-made microphone input and the check that a recording carries it whole
// (aligned by 1-ms envelopes, refined to the sample, every 100-ms block correlated near that lag).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace support::voice_signal {

constexpr int kRate = 48000;
constexpr size_t kLead = kRate / 2;       // 0.5 s of silence before the signal
constexpr size_t kSignal = 2 * kRate;     // 2 s of signal

// 0.5 s silence, 1 s of three tones under a 4-Hz envelope, 1 s chirp 200->3400 Hz, 0.5 s silence.
inline std::vector<int16_t> MakeFixture() {
  std::vector<int16_t> s(kLead + kSignal + kRate / 2, 0);
  const double pi = 3.14159265358979;
  for (size_t i = 0; i < kSignal; ++i) {
    double t = double(i) / kRate, v;
    if (t < 1.0) {
      double env = 0.55 + 0.45 * std::sin(2 * pi * 4 * t);
      v = env * (std::sin(2 * pi * 300 * t) + std::sin(2 * pi * 1100 * t) + std::sin(2 * pi * 2500 * t)) / 3;
    } else {
      double u = t - 1.0;
      v = std::sin(2 * pi * (200 * u + 0.5 * 3200 * u * u));
    }
    s[kLead + i] = int16_t(std::lround(v * 9000));
  }
  return s;
}

inline double Pearson(const int16_t* a, const int16_t* b, size_t n) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= double(n), mb /= double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    double x = a[i] - ma, y = b[i] - mb;
    sab += x * y, saa += x * x, sbb += y * y;
  }
  return (saa > 0 && sbb > 0) ? sab / std::sqrt(saa * sbb) : 0.0;
}

// How a recording matches the signal: the lag of the recording, the best correlation of every 100-ms block of
// the signal with the recording near that lag, and the recording's level against the signal's in dB.
struct SignalMatch {
  long lag = 0;
  std::vector<double> blocks;
  double levelDb = -1e9;
  // The p-th fraction of the sorted block correlations (0 = the worst block).
  double Percentile(double p) const {
    if (blocks.empty()) return 0;
    std::vector<double> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * double(sorted.size())))];
  }
};

inline double Rms(const int16_t* x, size_t n) {
  double acc = 0;
  for (size_t i = 0; i < n; ++i) acc += double(x[i]) * x[i];
  return n ? std::sqrt(acc / double(n)) : 0;
}

inline SignalMatch MatchSignal(const std::vector<int16_t>& in, const std::vector<int16_t>& out) {
  SignalMatch m;
  const size_t bin = 48;  // 1 ms
  auto envelope = [&](const std::vector<int16_t>& x) {
    std::vector<double> e(x.size() / bin);
    for (size_t k = 0; k < e.size(); ++k) e[k] = Rms(&x[k * bin], bin);
    return e;
  };
  auto ein = envelope(in), eout = envelope(out);
  // Coarse lag from the envelopes (the recording lags the input).
  long best = -1;
  double bestScore = -1e300;
  const size_t sigStart = kLead / bin, sigLen = kSignal / bin;
  for (size_t lag = 0; lag + sigStart + sigLen <= eout.size(); ++lag) {
    double score = 0;
    for (size_t k = 0; k < sigLen; ++k) score += ein[sigStart + k] * eout[sigStart + lag + k];
    if (score > bestScore) bestScore = score, best = long(lag);
  }
  if (best < 0) return m;
  // Refine to the sample within +-2 ms.
  long lag = best * long(bin), fine = lag;
  double fineScore = -2;
  for (long d = -96; d <= 96; ++d) {
    long l = lag + d;
    if (l < 0 || size_t(l) + kLead + kSignal > out.size()) continue;
    double c = Pearson(&in[kLead], &out[kLead + size_t(l)], kSignal);
    if (c > fineScore) fineScore = c, fine = l;
  }
  m.lag = fine;
  const size_t block = kRate / 10;
  for (size_t b = 0; b + block <= kSignal; b += block) {
    double bestC = -1;
    for (long d = -1200; d <= 1200; d += 1) {  // +-25 ms
      long l = fine + d;
      if (l < 0 || size_t(l) + kLead + b + block > out.size()) continue;
      bestC = std::max(bestC, Pearson(&in[kLead + b], &out[kLead + b + size_t(l)], block));
    }
    m.blocks.push_back(bestC);
  }
  if (size_t(fine) + kLead + kSignal <= out.size()) {
    const double rin = Rms(&in[kLead], kSignal), rout = Rms(&out[kLead + size_t(fine)], kSignal);
    m.levelDb = rout > 0 && rin > 0 ? 20 * std::log10(rout / rin) : -1e9;
  }
  return m;
}

// The whole signal arrived at its own level: even the worst blocks (a low percentile, not the median)
// correlate, and the level is within a few dB. Says why when not.
constexpr double kBlockPercentile = 0.05, kMinBlockCorrelation = 0.8, kLevelToleranceDb = 3.0;
inline bool SignalArrivedWhole(const SignalMatch& m, std::string* why) {
  const double low = m.Percentile(kBlockPercentile);
  if (m.blocks.empty() || low < kMinBlockCorrelation) {
    *why = "a block correlates " + std::to_string(low) + " only (5th percentile)";
    return false;
  }
  if (std::fabs(m.levelDb) > kLevelToleranceDb) {
    *why = "the level is off by " + std::to_string(m.levelDb) + " dB";
    return false;
  }
  return true;
}

}  // namespace support::voice_signal
