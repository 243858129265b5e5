#pragma once
// The start-up splash, then the registration form; the spinning loading indicator; and a leftover loader.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/RectTransform.h"

namespace zorvik {

class SplashLoader : public engine::Component {
 public:
  engine::Ref<engine::GameObject> splashCanvas, registrationCanvas;
  float splashActiveDelay = 4.0f;
  void Start() override;
  engine::Routine SplashDelay();
};

class LoaderRotation : public engine::Component {
 public:
  engine::Ref<ui::RectTransform> loaderT;
  float speed = 1.0f;  // degrees per fixed step
  void Start() override;
  void FixedUpdate() override;
};

// Not used by the game: it would open a scene that the game does not have.
class Loading : public engine::Component {
 public:
  void ActivateTarnwellScene();
  void OnTouch();
};

}  // namespace zorvik
