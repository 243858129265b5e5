// The sound manager's saved switches and its answer to the voice chat.
#include <gtest/gtest.h>

#include "engine/Preferences.h"
#include "game/quiz/QuizTestEnv.h"
#include "game/quiz/SFXManager.h"
#include "chat/VoiceChatManager.h"
#include "media/AudioClip.h"

namespace {

using namespace zorvik;
using engine::Preferences;

// Runs an SFXManager on three audio sources and checks what can be heard when saved preferences,
// the music switch and the voice chat event meet. Build wires the component and keeps pointers to
// the sources and the switch image, through which the tests read the state the manager leaves.
// Saved values a test relies on are written before Build, and one frame runs after it, since the
// checks expect those values to be in force by then. Voice chat arrives through the static event
// changeBackgroundMusicState: false lowers the sound, true gives it back.
class Sound : public quiz_test::QuizEnv {
 protected:
  SFXManager* Build() {
    auto* go = engine::GameObject::Create("SFXManager");
    // This object lives until Build returns, so every field below is assigned while the scope is
    // still open.
    engine::BuildScope scope;
    sfx = go->AddComponent<SFXManager>();
    auto clip = [](const char* name, int samples) {
      // The samples are all zero, so the clips are silent; at 22050 samples a second, 22050 * 4
      // lasts four seconds and 2205 a tenth of a second.
      return media::AudioClip::FromPcm16(std::vector<std::int16_t>(static_cast<std::size_t>(samples)), 1, 22050, name);
    };
    sfx->quizbgSFX = clip("quiz", 22050 * 4);
    sfx->bonusbgSFX = clip("bonus", 22050 * 4);
    sfx->correctAnsSFX = clip("correct", 2205);
    bg = engine::GameObject::Create("bg", go)->AddComponent<media::AudioSource>();
    voices = engine::GameObject::Create("voices", go)->AddComponent<media::AudioSource>();
    effects = engine::GameObject::Create("effects", go)->AddComponent<media::AudioSource>();
    // Half volume differs both from the lowered 0.1 and from 1.0, so the voice chat test can tell
    // a restored volume from one merely set to full.
    effects->SetVolume(0.5f);
    sfx->bgAudioSource = bg;
    sfx->voicesAudioSource = voices;
    sfx->btnsAudioSource = effects;
    // The switch needs a parent of its own because ActivateMusicBtn is checked on the image's
    // parent; directly under go, hiding the button would mean switching off the manager's own
    // object.
    auto* sw = engine::GameObject::Create("switchHolder", go);
    switchImage = engine::GameObject::Create("switch", sw)->AddComponent<ui::Image>();
    sfx->bgMusicChangeBtn_Ingame = switchImage;
    // Two separate sprites, so that comparing pointers tells the on picture from the off one.
    sfx->musicOnSprite = media::Sprite::FromTexture(std::make_shared<media::Texture2D>(2, 2));
    sfx->musicOffSprite = media::Sprite::FromTexture(std::make_shared<media::Texture2D>(2, 2));
    return sfx;
  }
  SFXManager* sfx = nullptr;
  media::AudioSource *bg = nullptr, *voices = nullptr, *effects = nullptr;
  ui::Image* switchImage = nullptr;
};

TEST_F(Sound, FirstStartPlaysTheQuizMusicUnmuted) {
  Build();
  engine::RunFrames(1);
  EXPECT_EQ(Preferences::GetInt("PlayedFirstTime"), 1);
  EXPECT_EQ(Preferences::GetInt("CanPlayBG"), 1);
  EXPECT_TRUE(bg->isPlaying());
  EXPECT_EQ(bg->clip, sfx->quizbgSFX);
  EXPECT_FALSE(bg->mute());
  EXPECT_FLOAT_EQ(bg->volume(), 1.0f);
}

TEST_F(Sound, SavedMuteHoldsThroughARestartOfTheMusic) {
  // Marks this as a later start; the first start, as tested above, ends with CanPlayBG at 1.
  Preferences::SetInt("PlayedFirstTime", 1);
  Preferences::SetInt("CanPlayBG", 0);
  Build();
  engine::RunFrames(1);
  EXPECT_TRUE(bg->mute());
  sfx->PlayBGSFX(SFXManager::SoundTrack::QuizBG);  // what bus id 4 does
  EXPECT_TRUE(bg->mute());
}

// The voice chat lowers the music and gives it back; it never gives back music the player had switched off.
TEST_F(Sound, TheSavedMusicSwitchWinsOverTheVoiceChatEvent) {
  // Two settings can each silence the music: CanPlayBG acts on the source's mute flag,
  // BgMusicAudioSourceActive on whether the source is enabled.
  struct Case {
    const char* name;
    int canPlayBG;        // saved mute switch
    int savedSwitch;      // saved music switch: -1 never pressed
    bool pressInSession;  // the player switches the music off during the game
    bool heard;           // music audible after the voice chat ends
  };
  const Case cases[] = {
      {"nothing switched off", 1, -1, false, true},
      {"saved as muted", 0, -1, false, false},
      {"music switch pressed off", 1, -1, true, false},
      {"music switch saved off", 1, 0, false, false},
      {"music switch saved on", 1, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one test body, so scene and preferences are emptied first; a row with -1
    // needs the switch key to be absent.
    engine::Reset();
    Preferences::DeleteAll();
    Preferences::SetInt("PlayedFirstTime", 1);
    Preferences::SetInt("CanPlayBG", c.canPlayBG);
    if (c.savedSwitch >= 0) Preferences::SetInt("BgMusicAudioSourceActive", c.savedSwitch);
    Build();
    engine::RunFrames(1);
    if (c.pressInSession) sfx->BgMusicAudioSourceActivationBtn();
    auto heard = [&] { return bg->isActiveAndEnabled() && bg->isPlaying() && !bg->mute(); };
    if (c.savedSwitch == 0) {
      EXPECT_FALSE(heard()) << "a switch saved off holds from the start";
      EXPECT_EQ(switchImage->sprite, sfx->musicOffSprite);
    }
    // Raised for rows that are already silent too, so that the following true has something to
    // undo in each of them.
    VoiceChatManager::changeBackgroundMusicState.Raise(false);  // microphone on
    EXPECT_FALSE(heard());
    VoiceChatManager::changeBackgroundMusicState.Raise(true);  // both muted again
    EXPECT_EQ(heard(), c.heard);
    EXPECT_FALSE(voices->mute()) << "the voice-over comes back either way";
  }
}

TEST_F(Sound, TheMusicSwitchTurnedBackOnPlaysAgain) {
  Preferences::SetInt("PlayedFirstTime", 1);
  Preferences::SetInt("CanPlayBG", 1);
  Preferences::SetInt("BgMusicAudioSourceActive", 0);
  Build();
  engine::RunFrames(1);
  EXPECT_FALSE(bg->isPlaying());
  // One press has to enable the source and also start the quiz clip, as nothing was playing before
  // it.
  sfx->BgMusicAudioSourceActivationBtn();
  EXPECT_TRUE(bg->enabled());
  EXPECT_TRUE(bg->isPlaying());
  EXPECT_EQ(bg->clip, sfx->quizbgSFX);
  EXPECT_EQ(switchImage->sprite, sfx->musicOnSprite);
  sfx->BgMusicAudioSourceActivationBtn();
  sfx->BgMusicAudioSourceActivationBtn();
  EXPECT_TRUE(bg->isPlaying()) << "off and on again in one game";
}

TEST_F(Sound, VoiceChatLowersAndRestores) {
  Build();
  engine::RunFrames(1);
  VoiceChatManager::changeBackgroundMusicState.Raise(false);
  EXPECT_TRUE(bg->mute());
  EXPECT_TRUE(voices->mute());
  EXPECT_FLOAT_EQ(effects->volume(), 0.1f);
  EXPECT_TRUE(engine::Log::Contains("ChangeBackgroundMusicOnOff False"));
  VoiceChatManager::changeBackgroundMusicState.Raise(true);
  EXPECT_FALSE(bg->mute());
  EXPECT_FALSE(voices->mute());
  EXPECT_FLOAT_EQ(effects->volume(), 0.5f);
  EXPECT_TRUE(engine::Log::Contains("ChangeBackgroundMusicOnOff True"));
  // Switched off, it no longer listens.
  sfx->SetEnabled(false);
  VoiceChatManager::changeBackgroundMusicState.Raise(false);
  // The earlier true left mute at false, so a handler that still listened would turn it on here.
  EXPECT_FALSE(bg->mute());
}

TEST_F(Sound, OneShotsAndTheMusicSwitch) {
  Build();
  engine::RunFrames(1);
  // QuizBG has a clip but must not play as a one-shot; WrongAns was given none in Build. Neither
  // may raise the count.
  sfx->PlayOneShotSound(SFXManager::SoundTrack::QuizBG, false);
  sfx->PlayOneShotSound(SFXManager::SoundTrack::WrongAns, false);  // no clip set
  EXPECT_EQ(effects->oneShotCount(), 0);
  sfx->PlayOneShotSound(SFXManager::SoundTrack::CorrectAns, false);
  EXPECT_EQ(effects->oneShotCount(), 1);

  // With no saved key the switch counts as on, so the first press writes 0 and the second 1.
  ASSERT_FALSE(Preferences::HasKey("BgMusicAudioSourceActive"));
  sfx->BgMusicAudioSourceActivationBtn();
  EXPECT_EQ(Preferences::GetInt("BgMusicAudioSourceActive"), 0);
  EXPECT_FALSE(bg->enabled());
  EXPECT_EQ(switchImage->sprite, sfx->musicOffSprite);
  sfx->BgMusicAudioSourceActivationBtn();
  EXPECT_EQ(Preferences::GetInt("BgMusicAudioSourceActive"), 1);
  EXPECT_TRUE(bg->enabled());
  EXPECT_EQ(switchImage->sprite, sfx->musicOnSprite);

  sfx->ActivateMusicBtn(false);
  EXPECT_FALSE(switchImage->gameObject()->parent()->activeSelf());
  sfx->ActivateMusicBtn(true);
  EXPECT_TRUE(switchImage->gameObject()->parent()->activeSelf());
}

}  // namespace
