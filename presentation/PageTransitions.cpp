/*
 * Fades the texts and images of an object and its active descendants through timed routines.
 * Fading in hides the elements, waits, starts the staggered fades and then makes the buttons
 * interactable; the closing fade ends by switching the object off. Each routine gathers the
 * elements when it needs them, after its delay, so it works on the hierarchy as it stands then.
 */
#include "presentation/PageTransitions.h"

#include "ui/Graphic.h"
#include "ui/Button.h"
#include "ui/Text.h"

namespace zorvik {

namespace {

enum Kinds : unsigned { kText = 1, kPictures = 2 };

// Fades an element's text and/or its image and raw image; elements destroyed meanwhile are skipped.
void FadeElement(engine::GameObject* go, unsigned kinds, float alpha, float duration, bool unscaled) {
  if (!go) return;
  if (kinds & kText)
    if (auto* t = go->GetComponent<ui::Text>()) t->CrossFadeAlpha(alpha, duration, unscaled);
  if (kinds & kPictures) {
    if (auto* i = go->GetComponent<ui::Image>()) i->CrossFadeAlpha(alpha, duration, unscaled);
    if (auto* r = go->GetComponent<ui::RawImage>()) r->CrossFadeAlpha(alpha, duration, unscaled);
  }
}

}  // namespace

// The flag picks one hook: Start, which runs once, or OnEnable, which runs at each switch-on.
// Without the opposite tests, the first switch-on would start the fades twice.
void PageTransitions::Start() {
  if (!animateOnEnable) AutoFades();
}

void PageTransitions::OnEnable() {
  if (animateOnEnable) AutoFades();
}

void PageTransitions::AutoFades() {
  // Both fades may be on, and they run as separate routines timed from the same moment. With the
  // default times the fade-in is over after 1 second and the fade-out begins after 2.
  if (autoFadeIn) FadeIn();
  if (autoFadeOut) FadeOut();
}

void PageTransitions::FadeIn() { StartRoutine(FadeInRoutine()); }
void PageTransitions::FadeOut() { StartRoutine(AutoFadeOutRoutine()); }
void PageTransitions::_AudoFadeOut() { FadeOut(); }
void PageTransitions::OnDisableFadeOut() { StartRoutine(ClosingFadeOut()); }
void PageTransitions::FadeInFadeOut() {}

std::vector<engine::Ref<engine::GameObject>> PageTransitions::Elements() const {
  std::vector<engine::Ref<engine::GameObject>> out;
  gameObject()->VisitSubtree(false, [&](const engine::GameObject& go) {
    out.emplace_back(const_cast<engine::GameObject*>(&go));
    return true;
  });
  return out;
}

void PageTransitions::SetAlphaZero() {
  for (auto& e : Elements()) {
    if (auto* t = e->GetComponent<ui::Text>()) t->SetAlpha(0);
    // Unscaled time lets the pictures vanish even while game time is stopped.
    FadeElement(e.get(), kPictures, 0, 0.01f, true);
  }
}

engine::Routine PageTransitions::FadeInRoutine() {
  SetAlphaZero();
  co_await engine::Seconds(fadeInDelay);
  // Started without being awaited, so the buttons wait for one fade duration however many elements
  // the stagger has to go through.
  StartRoutine(StaggeredFadeIn());
  co_await engine::Seconds(fadeInDuration);
  for (auto& e : Elements())
    for (auto* b : e->GetComponents<ui::Button>()) b->interactable = true;
}

engine::Routine PageTransitions::StaggeredFadeIn() {
  for (auto& e : Elements()) {
    FadeElement(e.get(), kText | kPictures, 1, fadeInDuration, false);
    // The pause spaces the starts, not the ends: with a delay of 0.2 the third element begins 0.4
    // seconds after the first.
    co_await engine::Seconds(childDelay);
  }
}

engine::Routine PageTransitions::AutoFadeOutRoutine() {
  co_await engine::Seconds(autoFadeOutDelay);
  // Only pictures fade here; texts keep their alpha, unlike in ClosingFadeOut.
  for (auto& e : Elements()) FadeElement(e.get(), kPictures, 0, fadeOutDuration, false);
  co_await engine::Seconds(fadeOutDuration);
  if (disableObjectAfterFadeOut) gameObject()->SetActive(false);
}

engine::Routine PageTransitions::ClosingFadeOut() {
  co_await engine::Seconds(fadeOutDelay);
  for (auto& e : Elements()) FadeElement(e.get(), kText | kPictures, 0, fadeOutDuration, false);
  // The extra tenth of a second lets the fades finish before the object goes off.
  co_await engine::Seconds(fadeOutDuration + 0.1f);
  gameObject()->SetActive(false);
}

engine::Component* PageTransitions::CloneOnto(engine::GameObject& t) const {
  // Settings are copied one by one, so a new one has to be added here too or clones will keep its
  // default.
  auto* c = t.AddComponent<PageTransitions>();
  c->animateOnEnable = animateOnEnable;
  c->childDelay = childDelay;
  c->fadeInDuration = fadeInDuration;
  c->fadeOutDuration = fadeOutDuration;
  c->autoFadeOut = autoFadeOut;
  c->autoFadeIn = autoFadeIn;
  c->fadeInDelay = fadeInDelay;
  c->fadeOutDelay = fadeOutDelay;
  c->autoFadeOutDelay = autoFadeOutDelay;
  c->disableObjectAfterFadeOut = disableObjectAfterFadeOut;
  return c;
}

}  // namespace zorvik
