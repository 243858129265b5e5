#pragma once
// Streaming JSON validation (no tree is built): well-formedness, valid UTF-8, one value, nesting depth,
// the kind of the top value and duplicate object keys.

#include <cstddef>
#include <string>

namespace services {

struct JsonShape {
  bool valid = false;
  bool topIsObject = false;
  bool duplicateKeys = false;
  size_t maxDepth = 0;
  std::string error;  // parser message when not valid
};

// Stops with valid = false once nesting passes depthLimit.
JsonShape InspectJson(const std::string& text, size_t depthLimit);

}  // namespace services
