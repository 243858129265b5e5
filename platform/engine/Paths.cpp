// Data and resources folders.
#include "engine/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace {

// Chooses the data and resources folders from an override, then the environment, then a built-in
// default. The choice is made again on each call, so a changed override takes effect at once, and
// an empty variable counts as unset.
std::string gDataDirOverride;
std::string gResourcesOverride;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Callers append "/name" to the result. "/data//" becomes "/data", while "/" alone is kept.
std::string StripTrailingSeparators(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string ChooseDataDir() {
  if (!gDataDirOverride.empty()) return gDataDirOverride;
  if (auto d = Env("ZORVIK_DATA_DIR"); !d.empty()) return d;
  // Relative XDG values are invalid and ignored.
  if (auto x = Env("XDG_DATA_HOME"); !x.empty() && x.front() == '/') return x + "/zorvik";
  if (auto h = Env("HOME"); !h.empty()) return h + "/.local/share/zorvik";
  return "zorvik-data";
}

}  // namespace

std::string Paths::PersistentDataPath() {
  static std::string ensured;  // the folder last created or found, so repeated calls cost no file system work
  std::string dir = StripTrailingSeparators(ChooseDataDir());
  if (dir == ensured) return dir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A failure is logged but the path is still returned. ensured stays as it was, so the next call
  // tries again; a folder that already exists is no error.
  if (ec) Log::Error("Cannot create the data folder " + dir + ": " + ec.message());
  else ensured = dir;
  return dir;
}

void Paths::SetDataDir(std::string dir) { gDataDirOverride = std::move(dir); }

std::string Paths::ResourcesPath() {
  if (!gResourcesOverride.empty()) return StripTrailingSeparators(gResourcesOverride);
  if (auto d = Env("ZORVIK_RESOURCES_DIR"); !d.empty()) return StripTrailingSeparators(d);
#ifdef ZORVIK_RESOURCES_DIR
  return StripTrailingSeparators(ZORVIK_RESOURCES_DIR);
#else
  return "resources";
#endif
}

void Paths::SetResourcesDir(std::string dir) { gResourcesOverride = std::move(dir); }

}  // namespace engine
