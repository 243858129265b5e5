#pragma once
// Records the triggers and flags the game sets on an animated object; what is shown comes from the sprites
// the game sets itself, so nothing here moves anything.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace ui {

class Animator : public engine::Component {
 public:
  void SetTrigger(std::string_view name) { triggers_.emplace_back(name); }
  void ResetTrigger(std::string_view name) { std::erase(triggers_, std::string(name)); }
  // Every trigger set so far, oldest first.
  const std::vector<std::string>& triggers() const { return triggers_; }
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<Animator>(); }

 private:
  std::vector<std::string> triggers_;
};

}  // namespace ui
