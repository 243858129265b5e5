/*
 * Turns encoded picture bytes into RGBA textures and back, through SDL_image functions fetched on
 * demand. DecodeImage checks the size in PeekSize before decoding and again in FromSurface, which
 * then copies the pixels into tightly packed rows. EncodePng wraps a texture in a surface and lets
 * SDL_image write into a vector through the Sink callbacks. LoadImageFile and SavePng add the file
 * handling around these two.
 */
#include "media/ImageCodec.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "media/LazyLibs.h"

namespace media {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Takes ownership of `raw`, which must not be null, and frees it on every path. The size is tested
// here too because PeekSize knows only PNG and JPEG headers.
std::shared_ptr<Texture2D> FromSurface(SDL_Surface* raw, std::string* error) {
  SurfacePtr src(raw);
  if (src->w <= 0 || src->h <= 0 || src->w > kMaxImageSide || src->h > kMaxImageSide) {
    SetError(error, "Picture size out of range");
    return nullptr;
  }
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(src.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) {
    SetError(error, std::string("Cannot convert picture: ") + SDL_GetError());
    return nullptr;
  }
  const int w = rgba->w, h = rgba->h;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
  // Surface rows can carry padding, so each is found by its pitch and copied without it: a picture
  // 3 pixels wide gives 12 bytes per row whatever the pitch.
  for (int y = 0; y < h; ++y)
    std::memcpy(&px[static_cast<std::size_t>(y) * w * 4], static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(w) * 4);
  if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
  return std::make_shared<Texture2D>(w, h, std::move(px));
}

// A growable in-memory write target for IMG_SavePNG_RW.
struct VectorSink {
  std::vector<std::uint8_t>* out;
  Sint64 pos = 0;
};

Sint64 SinkSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<VectorSink*>(rw->hidden.unknown.data1)->out->size()); }
// Any whence other than SET and CUR counts from the end: with 100 bytes held, offset -4 gives
// position 96.
Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  auto* s = static_cast<VectorSink*>(rw->hidden.unknown.data1);
  Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s->pos : static_cast<Sint64>(s->out->size());
  if (base + offset < 0) return -1;
  s->pos = base + offset;
  return s->pos;
}
size_t SinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t num) {
  auto* s = static_cast<VectorSink*>(rw->hidden.unknown.data1);
  const std::size_t n = size * num;
  // Grows only when the write ends past the current data, so patching earlier bytes keeps the
  // rest. With 10 bytes held and pos 8, writing 4 grows it to 12.
  if (s->out->size() < static_cast<std::size_t>(s->pos) + n) s->out->resize(static_cast<std::size_t>(s->pos) + n);
  std::memcpy(s->out->data() + s->pos, data, n);
  s->pos += static_cast<Sint64>(n);
  return num;
}
int SinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

// Reads the picture size from a PNG or JPEG header without decoding, so a header claiming a huge picture
// is refused before the decoder allocates for it. False when the size is not known from the header.
bool PeekSize(std::span<const std::uint8_t> b, long& w, long& h) {
  auto be16 = [&](std::size_t i) { return static_cast<long>(b[i]) << 8 | b[i + 1]; };
  auto be32 = [&](std::size_t i) { return be16(i) << 16 | be16(i + 2); };
  // The 8 signature bytes, a 4-byte length and the IHDR tag put the width at 16 and the height at
  // 20, so 24 bytes are enough. Both are big-endian: 00 00 04 00 reads as 1024.
  if (b.size() >= 24 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
    w = be32(16);
    h = be32(20);
    return true;
  }
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    std::size_t i = 2;
    // The bound keeps the furthest read, b[i + 8] for a frame header's width, inside the data.
    while (i + 9 < b.size()) {
      if (b[i] != 0xFF) return false;
      const std::uint8_t m = b[i + 1];
      if (m == 0xFF) {
        ++i;
        continue;
      }
      // C4, C8 and CC lie in the frame header range but carry no picture size.
      const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
      if (sof) {
        h = be16(i + 5);
        w = be16(i + 7);
        return true;
      }
      if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) {
        i += 2;
        continue;
      }
      // The length counts its own two bytes but not the marker's: FF E0 00 10 at i = 2 moves on to
      // 20.
      i += 2 + static_cast<std::size_t>(be16(i + 2));
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<Texture2D> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
  std::string missing;
  const detail::ImageLib* img = detail::Images(&missing);
  if (!img) {
    SetError(error, "Cannot decode picture: " + missing);
    return nullptr;
  }
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    SetError(error, "Picture data is empty");
    return nullptr;
  }
  long w = 0, h = 0;
  if (PeekSize(bytes, w, h) && (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)) {
    SetError(error, "Picture size out of range");
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 0 leaves the stream open, since a failed attempt is followed by a second one from the
  // start; SDL_RWclose below ends it for both.
  SDL_Surface* s = img->Load_RW(rw, 0);
  if (!s) {
    // TGA has no magic bytes, so it is only tried by name once the sniffing loaders gave up.
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    s = img->LoadTyped_RW(rw, 0, "TGA");
  }
  SDL_RWclose(rw);
  if (!s) {
    SetError(error, "Cannot decode picture");
    return nullptr;
  }
  return FromSurface(s, error);
}

std::shared_ptr<Texture2D> LoadImageFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetError(error, "Cannot open " + path);
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = DecodeImage(bytes, error);
  if (tex) tex->name = std::filesystem::path(path).stem().string();
  return tex;
}

std::vector<std::uint8_t> EncodePng(const Texture2D& texture, std::string* error) {
  std::vector<std::uint8_t> out;
  std::string missing;
  const detail::ImageLib* img = detail::Images(&missing);
  if (!img) {
    SetError(error, "Cannot encode PNG: " + missing);
    return out;
  }
  if (texture.empty()) {
    SetError(error, "Picture is empty");
    return out;
  }
  // The surface borrows the texture's pixels without copying, so the texture must stay unchanged
  // until encoding ends. Freeing the surface leaves them alone.
  SurfacePtr surf(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(texture.pixels().data()), texture.width(),
                                                     texture.height(), 32, texture.width() * 4, SDL_PIXELFORMAT_RGBA32));
  if (!surf) {
    SetError(error, std::string("Cannot wrap picture: ") + SDL_GetError());
    return out;
  }
  VectorSink sink{&out};
  SDL_RWops* rw = SDL_AllocRW();
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = SinkSize;
  rw->seek = SinkSeek;
  rw->read = SinkRead;
  rw->write = SinkWrite;
  rw->close = SinkClose;
  rw->hidden.unknown.data1 = &sink;
  // The 1 makes SDL_image close the stream, which runs SinkClose while `sink` is still alive.
  if (img->SavePNG_RW(surf.get(), rw, 1) != 0) {
    SetError(error, std::string("Cannot encode PNG: ") + SDL_GetError());
    // Partial output is dropped, because an empty vector is how callers such as SavePng detect
    // failure.
    out.clear();
  }
  return out;
}

bool SavePng(const Texture2D& texture, const std::string& path, std::string* error) {
  const auto bytes = EncodePng(texture, error);
  if (bytes.empty()) return false;
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      SetError(error, "Cannot write " + path);
      return false;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      SetError(error, "Cannot write " + path);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    SetError(error, "Cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace media
