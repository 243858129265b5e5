/*
 * Checks audio clips, built-in media and playback: clip lengths and refusals, loading resources by
 * name, how sources start, stop and overlay, and what happens when no sound device opens. Clips
 * are mostly built in memory from generated samples, plus one small Ogg fixture. Playback tests
 * advance the engine clock with RunFor instead of waiting in real time. They share one audio setup
 * made for the whole suite, while the final test shuts audio down and opens it again under another
 * driver.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Engine.h"
#include "media/Audio.h"
#include "media/MediaResources.h"

namespace {

// A ramp that climbs by 97 and wraps within -10000 to 9999: sample 0 is -10000, sample 1 is -9903,
// and sample 207 wraps to -9921. The subtraction is unsigned, and the cast to 16 bits restores the
// negative values.
std::vector<std::int16_t> Samples(std::size_t n) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>((i * 97) % 20000 - 10000);
  return s;
}

// An 8-bit stereo WAV with an odd-sized extra chunk before the data, to check the chunk walk.
std::vector<std::uint8_t> Wav8Stereo(int frames, int rate) {
  // The explicit length of 24 is needed because the header contains NUL bytes, at which a plain
  // literal would end. The last two fields say PCM and 2 channels.
  std::string h("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0", 24);
  // Appends the low n bytes of v, lowest first, as WAV requires: 8000 is 0x1f40, so four bytes
  // give 40 1f 00 00.
  auto le = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
  };
  le(static_cast<std::uint32_t>(rate), 4);
  // Bytes per second: two channels of one byte each, so twice the frame rate.
  le(static_cast<std::uint32_t>(rate * 2), 4);
  le(2, 2);  // block align
  le(8, 2);  // bits
  // The chunk declares 3 bytes but occupies 4, since RIFF pads chunks to an even size. A reader
  // that skips only the declared size would look for the data chunk one byte too early.
  h += std::string("LIST\x03\0\0\0abc\0", 12);
  h += "data";
  le(static_cast<std::uint32_t>(frames * 2), 4);
  // Unsigned 8-bit audio has its midpoint at 0x80, so this is silence.
  h += std::string(static_cast<std::size_t>(frames) * 2, '\x80');
  return {h.begin(), h.end()};
}

TEST(AudioClip, LengthComesFromTheDecodedAudio) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    double seconds;
    int channels;
  };
  // Samples are counted across channels: 48000 * 2 * 3 / 4 = 72000 samples are 36000 stereo
  // frames, or 0.75 s at 48 kHz. The 8-bit clip has 10000 frames at 8 kHz, or 1.25 s.
  const std::vector<Case> cases = {
      {"16-bit mono 22.05 kHz", media::MakeWav16(Samples(11025), 1, 22050), 0.5, 1},
      {"16-bit stereo 48 kHz", media::MakeWav16(Samples(48000 * 2 * 3 / 4), 2, 48000), 0.75, 2},
      {"8-bit stereo 8 kHz, extra chunk", Wav8Stereo(10000, 8000), 1.25, 2},
  };
  for (const auto& c : cases) {
    std::string why;
    auto clip = media::AudioClip::FromBytes(c.bytes, "tone", &why);
    ASSERT_TRUE(clip) << c.label << ": " << why;
    EXPECT_NEAR(clip->length(), c.seconds, 1e-4) << c.label;
    EXPECT_EQ(clip->channels(), c.channels) << c.label;
  }
  auto ogg = media::AudioClip::LoadFile(ZORVIK_SOURCE_DIR "/tests/platform/media/fixtures/tiny.ogg");
  ASSERT_TRUE(ogg);
  // The clip is named after its file, without folder or extension.
  EXPECT_EQ(ogg->name, "tiny");
  EXPECT_EQ(ogg->frequency(), 22050);
  EXPECT_NEAR(ogg->length(), 0.6, 0.01);
}

TEST(MediaResources, BuiltInSoundsAndPicturesLoadByName) {
  // Every shipped sound must pass the clip checks (the game plays them by these names).
  for (const char* name : {"Sounds/jump", "Sounds/dice_roll", "Sounds/quiz_bg"}) {
    auto clip = media::LoadClipResource(name);
    ASSERT_TRUE(clip) << name;
    EXPECT_GT(clip->length(), 0.0f) << name;
  }
  EXPECT_FALSE(media::LoadClipResource("Sounds/none"));
  // An unknown name and one that climbs out with .. both give an empty result.
  EXPECT_FALSE(media::LoadClipResource("../etc/passwd"));
  auto sprite = media::LoadSpriteResource("DefaultData/Categories/1");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->name, "1");
  EXPECT_GT(sprite->rect().width, 0.0f);
}

TEST(AudioClip, BrokenClipsAreRefused) {
  auto wav = media::MakeWav16(Samples(1000), 1, 22050);
  auto truncated = wav;
  // The header still announces the full data size, so the data chunk now runs past the end of the
  // bytes.
  truncated.resize(wav.size() - 100);
  auto wrongRate = wav;
  // Bytes 24 to 27 hold the sample rate, lowest first. With the last one already 0, these give
  // 0x0f10, or 3856 Hz.
  wrongRate[24] = 0x10;  // 4 kHz... plus the high bytes make it far outside 8-48 kHz
  wrongRate[25] = 0x0f;
  wrongRate[26] = 0;
  auto float32 = wav;
  float32[20] = 3;  // IEEE float, not PCM
  // The last entry has the Ogg signature and nothing usable after it, so recognising the signature
  // must not be enough.
  for (const auto& bytes : {truncated, wrongRate, float32, std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 0}}) {
    std::string why;
    EXPECT_FALSE(media::AudioClip::FromBytes(bytes, "x", &why));
    EXPECT_FALSE(why.empty());
  }
}

class AudioSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before InitAudio, since SDL reads the variable when it opens audio. The final 0
    // keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    media::InitAudio();
  }
  void SetUp() override { engine::Reset(); }
  void TearDown() override { engine::Reset(); }
};

TEST_F(AudioSourceTest, PlaybackTimingFollowsTheClockWithOrWithoutADevice) {
  auto* go = engine::GameObject::Create("Speaker");
  auto* src = go->AddComponent<media::AudioSource>();
  src->clip = media::AudioClip::FromPcm16(Samples(11025), 1, 22050, "half");  // 0.5 s
  ASSERT_TRUE(src->clip);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  engine::RunFor(0.3, 0.02);
  EXPECT_TRUE(src->isPlaying());
  // The tolerance leaves room for a little over one 0.02 s frame.
  EXPECT_NEAR(src->time(), 0.3, 0.03);
  // Muting is not stopping.
  src->SetMute(true);
  // The muted clip keeps advancing: after another 0.3 s, 0.6 s in all, it has run past its 0.5 s
  // and ended by itself.
  EXPECT_TRUE(src->isPlaying());
  engine::RunFor(0.3, 0.02);
  EXPECT_FALSE(src->isPlaying());

  // A one-shot overlays without replacing the clip or the current playback.
  auto shot = media::AudioClip::FromPcm16(Samples(2205), 1, 22050, "tick");  // 0.1 s
  src->loop = true;
  src->Play();
  src->PlayOneShot(shot);
  EXPECT_EQ(src->clip->name, "half");
  EXPECT_EQ(src->oneShotCount(), 1);
  engine::RunFor(0.2, 0.02);
  EXPECT_EQ(src->oneShotCount(), 0);
  // With the 0.2 s before, this is 1.2 s, more than two passes of the 0.5 s clip, so only looping
  // can keep it playing.
  engine::RunFor(1.0, 0.02);
  EXPECT_TRUE(src->isPlaying());  // looping
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, OggClipsPlayThroughTheMixer) {
  ASSERT_TRUE(media::AudioAvailable()) << "the dummy driver should always open";
  auto* src = engine::GameObject::Create("Speaker")->AddComponent<media::AudioSource>();
  src->clip = media::AudioClip::LoadFile(ZORVIK_SOURCE_DIR "/tests/platform/media/fixtures/tiny.ogg");
  engine::Log::ClearCaptured();
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  // A clip can count as playing on the clock alone, so this checks that the mixer really received
  // decoded audio.
  EXPECT_NE(src->clip->mixerChunk(), nullptr);
  EXPECT_FALSE(engine::Log::Contains("Cannot decode clip"));
  engine::RunFor(0.7, 0.02);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, DisabledOrInactiveSourcesDoNotPlay) {
  auto* go = engine::GameObject::Create("Speaker");
  auto* src = go->AddComponent<media::AudioSource>();
  src->clip = media::AudioClip::FromPcm16(Samples(22050), 1, 22050, "one");
  src->SetEnabled(false);
  src->Play();
  EXPECT_FALSE(src->isPlaying());
  src->SetEnabled(true);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  go->SetActive(false);  // deactivating stops it
  EXPECT_FALSE(src->isPlaying());
  go->SetActive(true);
  // Reactivating does not resume what deactivating stopped; it takes another Play.
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, ListenerVolumeIsClampedAndGlobal) {
  media::AudioListener::SetVolume(0.0f);
  EXPECT_EQ(media::AudioListener::volume(), 0.0f);
  // Above the range, so it is clamped to 1, which also leaves the shared volume at full.
  media::AudioListener::SetVolume(3.0f);
  EXPECT_EQ(media::AudioListener::volume(), 1.0f);
}

}  // namespace

namespace {

// Without a sound card the ALSA library would write its failed look-ups to stderr; they go to the log.
TEST(AudioDevice, AlsaMessagesGoToTheLogNotTheTerminal) {
  // Audio may still be open from earlier tests; it has to be closed for InitAudio to try the
  // driver set below.
  media::ShutdownAudio();
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied at once, because the setenv that follows may invalidate the pointer from getenv.
  const std::string driver = before ? before : "";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CARD", "zorvik-no-such-card", 1);  // no machine has it, so opening the device fails
  engine::Log::SetEcho(false);
  engine::Log::ClearCaptured();
  testing::internal::CaptureStderr();
  const bool open = media::InitAudio();
  const std::string terminal = testing::internal::GetCapturedStderr();
  // Read while audio is still open, before the shutdown below.
  const std::string opened = media::AudioDriverName();
  engine::Log::SetEcho(true);
  media::ShutdownAudio();
  unsetenv("ALSA_CARD");
  // The environment is put back before the checks, because GTEST_SKIP returns from the test and
  // would bypass any later cleanup.
  if (driver.empty()) unsetenv("SDL_AUDIODRIVER");
  else setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  EXPECT_TRUE(open);  // the dummy driver takes over
  EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
  // The check on the terminal output holds either way, so it comes first; the ones below apply
  // only when the device failed to open.
  if (opened == "alsa") GTEST_SKIP() << "ALSA opened a device here after all";
  EXPECT_EQ(opened, "dummy");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "ALSA lib "));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "No sound device"));
}

}  // namespace
