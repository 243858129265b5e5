#pragma once
// Author check of a voice-over bundle ("voices": a zip with bundle.json and audio clips), through the game's
// own bundle reader: a bundle either passes whole or is refused with the reader's reason.

#include <map>
#include <string>
#include <vector>

namespace services {

struct BundleCheck {
  bool ok = false;
  std::string refusal;                              // why the reader refuses it (empty when ok)
  std::vector<std::string> warnings;                // entries that no list names
  std::map<std::string, std::vector<double>> lists; // clip list -> clip lengths in seconds (null clip: 0)
};

BundleCheck CheckBundle(const std::string& bytes);

}  // namespace services
