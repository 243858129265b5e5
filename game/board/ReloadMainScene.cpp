/*
 * Sets its flag before requesting the main scene, so later fixed steps return early.
 */
#include "game/board/ReloadMainScene.h"

#include "engine/SceneManager.h"

namespace zorvik {

void ReloadMainScene::FixedUpdate() {
  if (loaded_) return;
  loaded_ = true;
  engine::SceneManager::LoadScene("Torvane_MainGame");
}

}  // namespace zorvik
