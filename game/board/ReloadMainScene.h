#pragma once
// The start-up scene's loader: on its first fixed step it loads the main scene, and never again.
#include "engine/Component.h"

namespace zorvik {

class ReloadMainScene : public engine::Component {
 public:
  void FixedUpdate() override;

 private:
  bool loaded_ = false;
};

}  // namespace zorvik
