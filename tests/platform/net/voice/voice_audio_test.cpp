// The audio path end to end: A's microphone is a WAV file, B's speaker is recorded, both through a
// live voice service on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "net/chat/ChatClient.h"
#include "net/voice/Audio.h"
#include "net/voice/VoiceClient.h"
#include "services/voice/VoiceServer.h"
#include "support/TempFolder.h"
#include "support/VoiceSignal.h"

using namespace std::chrono_literals;
using nlohmann::json;
using namespace voicenet;

namespace {

using namespace support::voice_signal;

// A raw socket speaking the wire protocol directly.
struct Raw {
  int fd = -1;
  explicit Raw(uint16_t port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~Raw() { ::close(fd); }
  void send(const std::string& s) {
    size_t off = 0;
    // A send may accept only part of the data, which matters for the line of more than 1 MiB.
    while (off < s.size()) {
      // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
      // and end the test process.
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      // Being cut off halfway through a line is an expected outcome here; closedWithin then
      // reports it.
      if (n <= 0) return;
      off += size_t(n);
    }
  }
  // Replies are read and thrown away until the connection ends. A recv of 0 is an orderly close
  // and a negative one an error such as a reset; both count as closed.
  bool closedWithin(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    char buf[65536];
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      // The short wait lets the deadline be checked again about every 20 ms while the peer is
      // silent.
      if (::poll(&p, 1, 20) <= 0) continue;
      if (::recv(fd, buf, sizeof buf, 0) <= 0) return true;
    }
    return false;
  }
};

// The one condition that differs between runs of RunRow; sound is expected to arrive only in
// Flows.
enum class Row { Flows, InputMuted, OutputMuted, OtherChannel, TextOnly };

class AudioFixture : public ::testing::Test {
 public:
  void SetUp() override {
    dir = support::TestTempFolder("zorvik-voice");
    std::filesystem::create_directories(dir);
    input = MakeFixture();
    ASSERT_TRUE(SaveWav((dir / "mic.wav").string(), input));
    services::VoiceServerOptions o;
    o.log = [](const std::string&) {};
    server = std::make_unique<services::VoiceServer>(o);
    server->Start();
  }
  void TearDown() override {
    server->Stop();
    std::filesystem::remove_all(dir);
  }
  // Reads the server's port, so it is called only after SetUp has started the server.
  VoiceClientOptions options() {
    VoiceClientOptions o;
    o.server = {"127.0.0.1", server->port(), "zorvik-voice"};
    o.headless = true;
    o.timeout = 2000ms;
    return o;
  }
  void pumpUntil(std::vector<VoiceClient*> cs, const std::function<bool()>& pred, std::chrono::milliseconds limit = 3000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred() && std::chrono::steady_clock::now() < end) {
      for (auto* c : cs) c->pump();
      std::this_thread::sleep_for(2ms);
    }
    // ASSERT leaves only this helper: the test is marked failed, but the caller carries on. The
    // condition is evaluated afresh, so one that came true during the last sleep still passes.
    ASSERT_TRUE(pred());
  }
  // Finds an account's entry in the service's own dump; a null value means that it has no session.
  json session(const std::string& account) {
    json d = json::parse(server->admin("voice dump"));
    for (auto& s : d["sessions"])
      if (s["account"] == account) return s;
    return json();
  }

  std::filesystem::path dir;
  std::vector<int16_t> input;
  std::unique_ptr<services::VoiceServer> server;
};

struct RowResult {
  std::vector<int16_t> recording;
  json a;  // A's dump entry at the end
};

// Signs both clients in, joins them to their channels, opens A's microphone, pumps for four
// seconds and then collects B's recording and the service's counters for A. The optional function
// runs on its own thread while the pumping goes on.
RowResult RunRow(AudioFixture& f, Row row, const std::function<void()>& duringRun = {}) {
  // The flowing row plays through SDL's output path (its dummy driver, never a real device);
  // the silent rows use the clocked null sink.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto ao = f.options();
  ao.clientId = "a000000000000001";
  ao.micWavPath = (f.dir / "mic.wav").string();
  auto bo = f.options();
  bo.clientId = "b000000000000002";
  // Only Flows opens an output device.
  bo.headless = row != Row::Flows;
  bo.speakerWavPath = (f.dir / "speaker.wav").string();
  VoiceClient a(ao), b(bo);
  bool sawDevice = false;
  a.audioInputDevices().muted = true;  // opened once B listens, so the WAV starts in B's hearing
  if (row == Row::OutputMuted) b.audioOutputDevices().muted = true;
  a.login("Ann");
  b.login("Bob");
  f.pumpUntil({&a, &b}, [&] { return a.loginState() == LoginState::LoggedIn && b.loginState() == LoginState::LoggedIn; });
  EXPECT_TRUE(a.joinChannel("R", ChannelType::NonPositional, row == Row::TextOnly ? ChatCapability::TextOnly : ChatCapability::TextAndAudio, true));
  EXPECT_TRUE(b.joinChannel(row == Row::OtherChannel ? "S" : "R", ChannelType::NonPositional, ChatCapability::TextAndAudio, true));
  // A is judged by its text state because in TextOnly it asks for no audio. In OtherChannel A is
  // alone in "R", so waiting for two participants would never end.
  f.pumpUntil({&a, &b}, [&] {
    auto* ra = a.activeChannels().first();
    auto* rb = b.activeChannels().first();
    return ra && rb && ra->textState == ConnectionState::Connected && rb->audioState == ConnectionState::Connected &&
           (row == Row::OtherChannel || ra->participants().size() == 2);
  });
  if (row != Row::InputMuted) a.audioInputDevices().muted = false;
  std::thread side;
  if (duringRun) side = std::thread(duringRun);
  auto end = std::chrono::steady_clock::now() + 4s;
  while (std::chrono::steady_clock::now() < end) {
    a.pump();
    b.pump();
    // Remembers any moment at which the device was in use, since a single look at the end could
    // miss it.
    sawDevice = sawDevice || b.speakerUsesDevice();
    std::this_thread::sleep_for(5ms);
  }
  // The side work may outlast the four seconds; nothing is pumped while this waits.
  if (side.joinable()) side.join();
  EXPECT_EQ(sawDevice, !bo.headless);
  RowResult r;
  // Read while A is still signed in, before uninitialize ends its session.
  r.a = f.session(a.loginAccountName());
  b.uninitialize();  // finalises the speaker WAV
  a.uninitialize();
  auto rec = LoadWav((f.dir / "speaker.wav").string());
  EXPECT_TRUE(rec.has_value());
  if (rec) r.recording = std::move(*rec);
  return r;
}

TEST_F(AudioFixture, MicrophoneReachesTheOtherSpeakerWhileBadPeersAreCutOff) {
  // Bad peers arrive during the stream; only their own connections close.
  std::vector<std::pair<std::string, bool>> closed;
  // Fills closed on the side thread. The test reads it only after RunRow has joined that thread,
  // so no lock is needed.
  auto badPeers = [&] {
    // Lets the stream get going first, so the bad peers arrive in the middle of it.
    std::this_thread::sleep_for(1200ms);
    const std::string hello = R"({"t":"hello","appId":"zorvik-voice","clientId":"00000000000000aa","displayName":"Eve","version":"1"})" "\n";
    const std::string join = R"({"t":"join","channel":"R","scope":"","type":"NonPositional","text":true,"audio":true,"tx":true})" "\n";
    // Where a row needs a session or a channel, valid lines come first, so that the last line is
    // the one at fault. The long line holds 1 << 20 letters plus its JSON wrapping, which puts it
    // just over 1 MiB.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"malformed json", "{\"t\":\n"},
        {"line over 1 MiB", "{\"t\":\"ping\",\"x\":\"" + std::string(1 << 20, 'a') + "\"}\n"},
        {"invalid base64", hello + join + R"({"t":"a","c":"R","s":0,"d":"@@@@"})" "\n"},
        {"payload of 1276 bytes", hello + join + R"({"t":"a","c":"R","s":0,"d":")" + Base64Encode(std::vector<uint8_t>(1276, 7).data(), 1276) + "\"}\n"},
        {"join before hello", join},
        {"unknown type", hello + R"({"t":"explode"})" "\n"},
    };
    for (auto& [name, lines] : rows) {
      // A new connection for each row, closed at the end of the pass, so one row's outcome cannot
      // affect the next.
      Raw r(server->port());
      r.send(lines);
      closed.emplace_back(name, r.closedWithin(1000ms));
    }
  };
  auto r = RunRow(*this, Row::Flows, badPeers);
  for (auto& [name, wasClosed] : closed) EXPECT_TRUE(wasClosed) << name;
  EXPECT_EQ(closed.size(), 6u);
  // Playback starts before the microphone opens and runs on after it, so a full recording is
  // longer than the input.
  ASSERT_GT(r.recording.size(), input.size());
  const SignalMatch m = MatchSignal(input, r.recording);
  std::printf("block correlation: worst %.3f, 5th percentile %.3f, median %.3f; level %+.2f dB; lag %ld ms\n",
              m.Percentile(0), m.Percentile(kBlockPercentile), m.Percentile(0.5), m.levelDb, m.lag * 1000 / kRate);
  std::string why;
  EXPECT_TRUE(SignalArrivedWhole(m, &why)) << why;
  EXPECT_GT(r.a["framesIn"].get<int>(), 100);
}

// The check itself, on recordings made from the signal: a faithful one passes; one with half the signal
// missing or 40 dB too quiet fails, though the median block correlation alone would pass both.
TEST(AudioCheck, RejectsARecordingWithHalfTheSignalMissingOrFarTooQuiet) {
  const std::vector<int16_t> input = MakeFixture();
  // 56 ms expressed in samples, the lag that the match should find again.
  const size_t delay = kRate * 56 / 1000;
  auto recording = [&](double gain, bool halfMissing) {
    // The extra second of room keeps i + delay inside the buffer, as the delay is only 56 ms.
    std::vector<int16_t> out(input.size() + kRate, 0);
    // A fixed seed gives the same hiss on every run.
    uint32_t noise = 12345;
    for (size_t i = 0; i < input.size(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      // Cuts the second half of the signal, after the lead-in; those samples become exact zeros
      // without hiss.
      const bool missing = halfMissing && i >= kLead + kSignal / 2 && i < kLead + kSignal;
      // The top four bits give 0 to 15, so the hiss lies between -8 and 7.
      const double v = missing ? 0.0 : input[i] * gain + double(int(noise >> 28) - 8);  // a little hiss
      // At full gain the hiss can pass the 16-bit range: 32767 + 7 would wrap to a negative sample
      // without the clamp.
      out[i + delay] = int16_t(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return out;
  };
  // Gains are amplitude factors: 20 * log10(0.79) is about -2 dB and 20 * log10(0.01) is -40 dB.
  struct Case {
    const char* name;
    double gain;
    bool halfMissing;
    bool accepted;
  } cases[] = {
      {"faithful", 1.0, false, true},
      {"2 dB quieter", 0.79, false, true},
      {"half the signal missing", 1.0, true, false},
      {"40 dB quieter", 0.01, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SignalMatch m = MatchSignal(input, recording(c.gain, c.halfMissing));
    std::string why;
    EXPECT_EQ(SignalArrivedWhole(m, &why), c.accepted) << why;
    if (c.accepted) {
      // Checked for accepted recordings only, to within two samples.
      EXPECT_NEAR(double(m.lag), double(delay), 2.0);
    }
    EXPECT_GE(m.Percentile(0.5), 0.8) << "the median alone cannot tell";
  }
}

class AudioSilence : public AudioFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(AudioSilence, NothingArrives) {
  Row row = GetParam();
  auto r = RunRow(*this, row);
  // Comes before the silence check, because all_of is also true for an empty recording.
  ASSERT_GT(r.recording.size(), size_t(kRate));  // playback ran (it is open while audio is connected)
  // Exact zeros are required; even faint noise would mean that something was played.
  EXPECT_TRUE(std::all_of(r.recording.begin(), r.recording.end(), [](int16_t s) { return s == 0; }));
  // In these rows the sound stops at the sender, so the service must not have received a single
  // frame.
  if (row == Row::InputMuted || row == Row::TextOnly) {
    EXPECT_EQ(r.a["framesIn"].get<int>(), 0);
  }
  // Here A does send, and the service must keep the frames out of B's channel. OutputMuted has no
  // counter check, since its silence is made at B's end.
  if (row == Row::OtherChannel) {
    EXPECT_GT(r.a["framesIn"].get<int>(), 100);
    EXPECT_EQ(r.a["framesRelayed"].get<int>(), 0);
  }
}

// Flows is left out because it has its own test, which expects sound.
INSTANTIATE_TEST_SUITE_P(Rows, AudioSilence, ::testing::Values(Row::InputMuted, Row::OutputMuted, Row::OtherChannel, Row::TextOnly),
                         [](const auto& info) {
                           // Names each case after its row, so a failure reads as InputMuted
                           // instead of a bare index.
                           switch (info.param) {
                             case Row::InputMuted: return std::string("InputMuted");
                             case Row::OutputMuted: return std::string("OutputMuted");
                             case Row::OtherChannel: return std::string("OtherChannel");
                             case Row::TextOnly: return std::string("TextOnly");
                             default: return std::string("Flows");
                           }
                         });

}  // namespace
