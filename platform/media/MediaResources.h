#pragma once
// Built-in pictures and sounds by resource name, without extension: "DefaultData/Categories/1" finds
// <resources>/DefaultData/Categories/1.png (or .jpg, .tga); "Sounds/jump" finds Sounds/jump.wav (or .ogg).
// Null when there is no such resource or it does not decode (logged).
#include <memory>
#include <string_view>

#include "media/AudioClip.h"
#include "media/Texture.h"

namespace media {

std::shared_ptr<Texture2D> LoadTextureResource(std::string_view name);
// The whole picture, centre pivot, named after the resource's last path part.
std::shared_ptr<Sprite> LoadSpriteResource(std::string_view name);
std::shared_ptr<AudioClip> LoadClipResource(std::string_view name);

}  // namespace media
