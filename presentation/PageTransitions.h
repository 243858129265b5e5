#pragma once
// Fades a page: on the way in its texts and pictures are hidden at once and faded in one after another, on
// the way out they fade away and the page is switched off. The public operations are for scene buttons
// and events.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace zorvik {

class PageTransitions : public engine::Component {
 public:
  bool animateOnEnable = false;
  float childDelay = 0.0f;
  float fadeInDuration = 1.0f;
  float fadeOutDuration = 1.0f;
  bool autoFadeOut = false;
  bool autoFadeIn = true;
  float fadeInDelay = 0.0f;
  float fadeOutDelay = 0.0f;
  float autoFadeOutDelay = 2.0f;
  bool disableObjectAfterFadeOut = false;

  void Start() override;
  void OnEnable() override;

  void FadeIn();
  void FadeOut();
  void _AudoFadeOut();
  void OnDisableFadeOut();
  void SetAlphaZero();
  void FadeInFadeOut();

  Component* CloneOnto(engine::GameObject& t) const override;

 private:
  void AutoFades();
  // The own object and its active descendants, in hierarchy order, as they are now.
  std::vector<engine::Ref<engine::GameObject>> Elements() const;
  engine::Routine FadeInRoutine();
  engine::Routine StaggeredFadeIn();
  engine::Routine AutoFadeOutRoutine();
  engine::Routine ClosingFadeOut();
};

}  // namespace zorvik
