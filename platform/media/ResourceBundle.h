#pragma once
// Resource bundles: a zip holding a bundle.json manifest and audio clips. Data only: the manifest names
// templates, each with the component that will hold it and that component's clip lists. The whole bundle is
// checked before anything is handed out; a bundle that breaks any rule is refused as a whole.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/AsyncOperation.h"
#include "media/AudioClip.h"

namespace media {

struct BundleLimits {
  std::size_t maxArchiveBytes = 16u << 20;
  std::size_t maxEntries = 256;
  std::size_t maxEntryBytes = 8u << 20;   // inflated
  std::size_t maxTotalBytes = 32u << 20;  // inflated, all entries
  std::size_t maxManifestBytes = 64u << 10;
  double maxClipSeconds = 30.0;
  std::size_t maxClipReferences = 256;
};

struct BundleTemplate {
  std::string name;
  std::string component;
  // List name -> clips in manifest order; a null entry is a null clip. Lists the manifest leaves out are empty.
  std::map<std::string, std::vector<std::shared_ptr<AudioClip>>> clipLists;
  const std::vector<std::shared_ptr<AudioClip>>& List(const std::string& listName) const;
};

// The components a bundle template may name, with the clip lists each one has. A manifest naming anything
// else is refused (this is the typo guard). The game registers its holders at start.
void RegisterBundleComponent(const std::string& component, std::vector<std::string> clipListNames);
bool IsBundleComponentRegistered(const std::string& component);

class ResourceBundle;

// What LoadTemplateAsync hands back: done at once (the bundle is already checked and in memory); `asset` is
// null when the bundle has no template of that name. Holds the bundle, so the asset stays valid.
struct BundleTemplateRequest : engine::AsyncOperation {
  bool IsDone() const override { return true; }
  std::shared_ptr<const ResourceBundle> bundle;
  const BundleTemplate* asset = nullptr;
};

class ResourceBundle : public std::enable_shared_from_this<ResourceBundle> {
 public:
  // Null and the reason in `error` on any broken rule. Works on memory only; nothing is written to disk.
  static std::shared_ptr<ResourceBundle> LoadFromMemory(std::span<const std::uint8_t> bytes, std::string* error,
                                                        const BundleLimits& limits = {});
  // Reads the file (refusing one over the archive cap before reading it) and logs a refusal with its reason.
  static std::shared_ptr<ResourceBundle> LoadFromFile(const std::string& path, std::string* error = nullptr,
                                                      const BundleLimits& limits = {});

  const BundleTemplate* FindTemplate(const std::string& name) const;
  // For `co_await bundle->LoadTemplateAsync("VoicesHolder")` in a routine.
  std::shared_ptr<BundleTemplateRequest> LoadTemplateAsync(const std::string& name) const;
  const std::vector<BundleTemplate>& templates() const { return templates_; }
  // Archive entries no clip list names (allowed; a checker reports them).
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  std::vector<BundleTemplate> templates_;
  std::vector<std::string> warnings_;
};

}  // namespace media
