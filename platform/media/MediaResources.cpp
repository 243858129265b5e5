/*
 * Finds built-in pictures and sounds by a name without extension and loads them through the image
 * codec or AudioClip. A name with no matching file returns null without a log line here, while a
 * file that fails to load is logged with its reason.
 */
#include "media/MediaResources.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "media/ImageCodec.h"

namespace media {
namespace {

// Extensions are tried in the order given and the first hit wins, so a .png hides a .jpg of the
// same name.
std::optional<std::string> Find(std::string_view name, std::initializer_list<const char*> extensions) {
  for (const char* ext : extensions)
    if (auto path = engine::Resources::FindFile(std::string(name) + ext)) return path;
  return std::nullopt;
}

// "Sounds/jump" gives "jump"; a name without a slash comes back whole.
std::string LastPart(std::string_view name) {
  const auto slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace

std::shared_ptr<Texture2D> LoadTextureResource(std::string_view name) {
  const auto path = Find(name, {".png", ".jpg", ".jpeg", ".tga"});
  if (!path) return nullptr;
  std::string why;
  auto tex = LoadImageFile(*path, &why);
  if (!tex) {
    engine::Log::Error("Resource picture " + std::string(name) + ": " + why);
    return nullptr;
  }
  tex->name = LastPart(name);
  return tex;
}

std::shared_ptr<Sprite> LoadSpriteResource(std::string_view name) {
  auto sprite = Sprite::FromTexture(LoadTextureResource(name));
  if (sprite) sprite->name = LastPart(name);
  return sprite;
}

std::shared_ptr<AudioClip> LoadClipResource(std::string_view name) {
  const auto path = Find(name, {".wav", ".ogg"});
  if (!path) return nullptr;
  std::string why;
  auto clip = AudioClip::LoadFile(*path, &why);
  if (!clip) {
    engine::Log::Error("Resource sound " + std::string(name) + ": " + why);
    return nullptr;
  }
  clip->name = LastPart(name);
  return clip;
}

}  // namespace media
