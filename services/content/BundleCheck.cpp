#include "services/content/BundleCheck.h"

#include <cstdint>
#include <span>

#include "media/ResourceBundle.h"

namespace services {

namespace {

// The holder's lists as the game registers them, so a typo in a list name is refused here as on the device.
const std::vector<std::string> kListNames = {
    "correctAnswerVoices", "wrongAnswerVoices", "scorredPerfectVoices", "scorredOkayVoices",
    "scorredBadlyVoices", "correctAnswerAfterSeveralWrongVoices", "startGameVoices"};

}  // namespace

// The game's own reader decides, so the check can never pass a bundle the device refuses (or the reverse).
BundleCheck CheckBundle(const std::string& bytes) {
  BundleCheck r;
  media::RegisterBundleComponent("VoicesHolder", kListNames);
  const auto bundle = media::ResourceBundle::LoadFromMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &r.refusal);
  if (!bundle) return r;
  const media::BundleTemplate* holder = bundle->FindTemplate("VoicesHolder");
  if (!holder) {
    // The reader accepts such a bundle, but the game would find nothing to play.
    r.refusal = "no \"VoicesHolder\" template";
    return r;
  }
  for (const auto& [list, clips] : holder->clipLists) {
    auto& lengths = r.lists[list];
    for (const auto& clip : clips) lengths.push_back(clip ? clip->length() : 0.0);
  }
  r.warnings = bundle->warnings();
  r.ok = true;
  return r;
}

}  // namespace services
