#pragma once
// Start-up options of the game program. Each service setting is taken from its flag, else its environment
// variable, else the settings file in the data folder (settings.json), else its default. The resolved
// values are handed to the client libraries as values (zorvik_service_settings.h).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvik::app {

struct SettingSpec {
  const char* key;       // settings-file key
  const char* flag;      // command-line flag
  const char* env;       // environment variable
  const char* fallback;  // "" leaves the library's own default in force
};
const std::vector<SettingSpec>& SettingSpecs();

struct Options {
  bool headless = false;
  bool help = false;
  bool verbose = false;  // every log line on the terminal, not only warnings and errors
  std::string dataDir;
  int frames = -1;         // stop after this many frames (tests)
  double quitAfter = -1;   // stop after this many seconds (tests)
  std::string screenshot;  // write the last frame here as PNG at exit
  std::map<std::string, std::string> flagValues;  // setting key -> value given on the command line
};

// Fills `out` from the command line; false and `error` on an unknown flag or a bad value.
bool ParseArgs(const std::vector<std::string>& args, Options& out, std::string& error);
std::string Usage();

struct Resolved {
  std::string value;
  std::string source;  // "flag", "environment", "settings file", "default"
};
// Settings by key. `getenv` is injectable for tests; `fileText` is the settings file ("" when absent).
// Values that do not pass their check are skipped with a line in `warnings`.
std::map<std::string, Resolved> ResolveSettings(const Options& options,
                                                const std::function<std::optional<std::string>(const char*)>& getenv,
                                                const std::string& fileText, std::vector<std::string>& warnings);

// The settings of a game started on `dataDir`: ResolveSettings over the process environment and
// <dataDir>/settings.json. The game program and the end-to-end driver both start this way.
std::map<std::string, Resolved> LoadSettings(const Options& options, const std::string& dataDir,
                                             std::vector<std::string>& warnings);

// Checks and normalises one value (ports, time scale, content host without its trailing "/").
std::optional<std::string> CheckSetting(const std::string& key, const std::string& value);

}  // namespace zorvik::app
