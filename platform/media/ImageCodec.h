#pragma once
// Picture files: PNG/JPEG/TGA in, PNG out, always RGBA8 with top-down rows.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/Texture.h"

namespace media {

// Largest side we accept from outside data; bigger pictures are refused instead of allocated.
inline constexpr int kMaxImageSide = 8192;

// Decodes by content (the bytes, not a file name). Null and a reason in `error` on failure.
std::shared_ptr<Texture2D> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::shared_ptr<Texture2D> LoadImageFile(const std::string& path, std::string* error = nullptr);

// Empty on failure.
std::vector<std::uint8_t> EncodePng(const Texture2D& texture, std::string* error = nullptr);
// Writes to a temporary file beside `path`, then renames it, so a reader never sees half a picture.
bool SavePng(const Texture2D& texture, const std::string& path, std::string* error = nullptr);

}  // namespace media
