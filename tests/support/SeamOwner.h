#pragma once
// The object tests bind the seams of unbuilt parts to, standing in for the component that will serve them.
// It survives scene loads and dies with engine::Reset(), which empties every seam bound to it.
#include "engine/Engine.h"

namespace support {

class SeamOwnerComponent : public engine::Component {};

inline engine::Component* SeamOwner() {
  static engine::Ref<SeamOwnerComponent> owner;
  if (!owner) {
    auto* go = engine::GameObject::Create("SeamOwner");
    go->DontDestroyOnLoad();
    owner = go->AddComponent<SeamOwnerComponent>();
  }
  return owner.get();
}

}  // namespace support
