#pragma once
// Author check of a voice-over bundle ("voices": a zip with bundle.json and audio clips), by the rules the
// game's reader applies: a bundle either passes whole or is refused with the reason.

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
