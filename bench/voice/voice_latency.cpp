// Mouth-to-ear latency on loopback: one process, an in-process voice service, A's microphone a WAV
// of 10-ms 1-kHz bursts every 250 ms, B on the null sink with its tap. For each burst: the onset in
// B's output minus the onset at A's microphone, both on the steady clock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "net/chat/ChatClient.h"
#include "net/voice/Audio.h"
#include "net/voice/VoiceClient.h"
#include "services/voice/VoiceServer.h"

using Clock = std::chrono::steady_clock;
using namespace voicenet;

namespace {

// Onsets: the time of the first loud sample after at least 100 ms of quiet.
struct OnsetDetector {
  std::mutex m;
  std::vector<double> onsets;  // seconds on the steady clock
  int64_t quietSamples = 48000;
  void feed(const int16_t* s, size_t n, double timeOfFirstSample) {
    std::lock_guard lock(m);
    for (size_t i = 0; i < n; ++i) {
      if (std::abs(int(s[i])) > 2000) {
        if (quietSamples >= 4800) onsets.push_back(timeOfFirstSample + double(i) / kSampleRate);
        quietSamples = 0;
      } else {
        ++quietSamples;
      }
    }
  }
};

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  chatnet::SetLogSink([](int, std::string_view) {});
  auto dir = std::filesystem::temp_directory_path() / ("zorvik-voice-latency-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<int16_t> mic(size_t(seconds * kSampleRate) + kSampleRate, 0);
  for (size_t start = kSampleRate / 2; start + 480 < mic.size(); start += kSampleRate / 4)
    for (size_t i = 0; i < 480; ++i) mic[start + i] = int16_t(12000 * std::sin(2 * 3.14159265358979 * 1000 * double(i) / kSampleRate));
  SaveWav((dir / "bursts.wav").string(), mic);

  services::VoiceServerOptions so;
  so.log = [](const std::string&) {};
  services::VoiceServer server(so);
  server.Start();

  OnsetDetector mouth, ear;
  VoiceClientOptions ao;
  ao.server = {"127.0.0.1", server.port(), "zorvik-voice"};
  ao.headless = true;
  ao.clientId = "a000000000000001";
  ao.micWavPath = (dir / "bursts.wav").string();
  // A captured frame is complete when its last sample arrives: its first sample is 20 ms older.
  ao.captureTap = [&](const int16_t* s, size_t n) { mouth.feed(s, n, Now() - double(n) / kSampleRate); };
  VoiceClientOptions bo = ao;
  bo.clientId = "b000000000000002";
  bo.micWavPath.clear();
  bo.captureTap = nullptr;
  // A block handed to the sink starts playing now.
  bo.speakerTap = [&](const int16_t* s, size_t n) { ear.feed(s, n, Now()); };
  VoiceClient a(ao), b(bo);
  a.audioInputDevices().muted = true;
  a.login("Ann");
  b.login("Bob");
  auto pumpUntil = [&](auto pred) {
    auto end = Clock::now() + std::chrono::seconds(5);
    while (!pred() && Clock::now() < end) {
      a.pump();
      b.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  pumpUntil([&] { return a.loginState() == LoginState::LoggedIn && b.loginState() == LoginState::LoggedIn; });
  a.joinChannel("R", ChannelType::NonPositional, ChatCapability::TextAndAudio, true);
  b.joinChannel("R", ChannelType::NonPositional, ChatCapability::TextAndAudio, true);
  pumpUntil([&] { return a.activeChannels().first() && a.activeChannels().first()->participants().size() == 2; });
  a.audioInputDevices().muted = false;
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    a.pump();
    b.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  b.uninitialize();
  a.uninitialize();
  server.Stop();
  std::filesystem::remove_all(dir);

  // Pair each mouth onset with the first ear onset after it.
  std::vector<double> lat;
  size_t j = 0;
  for (double m : mouth.onsets) {
    while (j < ear.onsets.size() && ear.onsets[j] < m) ++j;
    if (j < ear.onsets.size() && ear.onsets[j] - m < 0.5) lat.push_back((ear.onsets[j] - m) * 1000);
  }
  std::sort(lat.begin(), lat.end());
  if (lat.empty()) {
    std::printf("voice latency: no bursts arrived (%zu sent)\n", mouth.onsets.size());
    return 1;
  }
  std::printf("voice mouth-to-ear latency, loopback, %zu of %zu bursts matched\n", lat.size(), mouth.onsets.size());
  std::printf("  p50 %.1f ms   p95 %.1f ms   max %.1f ms\n", lat[lat.size() / 2], lat[lat.size() * 95 / 100], lat.back());
  std::printf("  budget: frame 20 + jitter target 40 + speaker block 10 + codec 6.5 = 76.5 ms; goal p95 <= 100 ms\n");
  return 0;
}
