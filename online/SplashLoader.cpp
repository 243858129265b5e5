/*
 * Runs the start-up sequence as one routine: splash on, wait, splash off, form on, short wait,
 * then the lobby's check for stored user data. A separate component turns its own rectangle a
 * little at each fixed step.
 */
#include "online/SplashLoader.h"

#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "online/LobbyManager2.h"

namespace zorvik {

void SplashLoader::Start() { StartRoutine("SplashDelay", SplashDelay()); }

engine::Routine SplashLoader::SplashDelay() {
  if (splashCanvas) splashCanvas->SetActive(true);
  co_await engine::Seconds(splashActiveDelay);
  if (splashCanvas) splashCanvas->SetActive(false);
  if (registrationCanvas) registrationCanvas->SetActive(true);
  co_await engine::Seconds(0.5f);
  // Looked up only after both waits, 4.5 seconds with the default delay; without a lobby the check
  // is skipped.
  if (LobbyManager2* lobby = LobbyManager2::Instance.get()) lobby->CheckIfCanLoadUserRegData();
}

void LoaderRotation::Start() { loaderT = ui::RectTransform::Of(gameObject()); }

void LoaderRotation::FixedUpdate() {
  if (!loaderT) return;
  auto e = loaderT->localEulerAngles;
  e.z += speed;
  loaderT->localEulerAngles = e;
}

void Loading::ActivateTarnwellScene() { engine::SceneManager::LoadScene("Tarnwell"); }
void Loading::OnTouch() { engine::Log::Info("touch"); }

}  // namespace zorvik
