#pragma once
// Switches the voice chat object on 3 s after the scene starts.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace zorvik {

class VoiceChatActivator : public engine::Component {
 public:
  engine::Ref<engine::GameObject> voiceChatGO;
  void Start() override;

 private:
  engine::Routine ActivateLater();
};

}  // namespace zorvik
