#pragma once
// Voice-over after each answer: per-language clip bundles fetched from the selected campaign's link, kept
// under VoicesStorage/, loaded into the scene as the "VoicesHolder" object, played by streak state.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/quiz/PlayerAnswersOngoingStatistics.h"
#include "media/Audio.h"
#include "media/AudioClip.h"
#include "media/ResourceBundle.h"

namespace zorvik {

using AudioClipList = std::vector<std::shared_ptr<media::AudioClip>>;

// The object made from a bundle's "VoicesHolder" template.
class VoicesHolder : public engine::Component {
 public:
  static engine::Ref<VoicesHolder> Instance;
  AudioClipList correctAnswerVoices, wrongAnswerVoices, scorredPerfectVoices, scorredOkayVoices, scorredBadlyVoices,
      correctAnswerAfterSeveralWrongVoices, startGameVoices;

  void Awake() override { Instance = this; }
  // The seven list names, as a bundle manifest spells them.
  static const std::vector<std::string>& ListNames();
  AudioClipList* List(const std::string& name);
};

class VoicesCtrl : public engine::Component {
 public:
  static engine::Ref<VoicesCtrl> Instance;
  static engine::Event<float> onPlayVoiceStarted;
  static engine::Event<> onPlayVoiceFinished;

  engine::Ref<media::AudioSource> audioSource;
  std::string voicesBundlesStorageFolderPath;
  std::shared_ptr<const media::ResourceBundle> voicesAssetBundle;
  std::string voicesBundleFileName = "voices";

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnAnswerStateChanged(AnswersStatOngoingStates newState, int numAnswersInRow);
  void VoicesDownloadDemandAfterCampaignUpdate(bool updateSuccesful, const std::string& resultCampaignJson);
  void UpdateVoicesOnLangChanged(const std::string& newLang);
  engine::Routine DownloadVoicesBundle();
  void LoadAssedBundleFromLocalStorage();
  void PlayStartGameVoice();

  // <storage>/<CurVoicesBundleLang>/voices; nullopt when no usable language is saved.
  std::optional<std::string> CurrentBundlePath() const;
  std::string DefaultBundlePath() const;
  // "<lang>/voices" resolved against an absolute link (RFC 3986); "" when the link is not absolute.
  static std::string ResolveBundleAddress(const std::string& link, const std::string& lang);

 private:
  engine::Routine StartRoutineBody();
  engine::Routine LoadBundle(std::string path);
  engine::Routine RaiseFinishedAfter(float seconds);
  void PlayFrom(const AudioClipList* list);
  // Writes the body beside `path` and renames it into place; throws on failure.
  void StoreBundle(const std::string& lang, const std::string& body, const std::string& path);
  int loadGeneration_ = 0;
};

}  // namespace zorvik
