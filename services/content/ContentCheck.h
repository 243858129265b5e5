#pragma once
// Author checks of a content folder ("--check-content DIR"): the rules A1-A15 the game's algorithms assume.
// Each finding names its rule, so a broken folder says exactly what to fix.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace services {

struct ContentFinding {
  int rule = 0;          // the A-number
  std::string where;     // e.g. campaigns[1] "Glimmerkin Quest" questions[3]
  std::string message;
  bool warning = false;  // reported, but the folder still passes
};

std::vector<ContentFinding> CheckContentFolder(const std::filesystem::path& dir);

// Interface-text identifiers every campaign must provide (the screens look them up).
const std::vector<std::string>& RequiredUiIdentifiers();
// The scene's interface-text slots, from the source tree's resources/Quiz/UITextSlots.txt when it is there.
std::vector<std::string> SceneSlotIdentifiers();

// Prints one line per finding ("A6 <where>: <message>") and returns the exit code: 0 clean, 1 otherwise.
int RunContentCheck(const std::filesystem::path& dir, std::ostream& out);

}  // namespace services
