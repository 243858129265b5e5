#include "media/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace media {
namespace {

void EnsureImageInit() {
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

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
  if (s->out->size() < static_cast<std::size_t>(s->pos) + n) s->out->resize(static_cast<std::size_t>(s->pos) + n);
  std::memcpy(s->out->data() + s->pos, data, n);
  s->pos += static_cast<Sint64>(n);
  return num;
}
int SinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

std::shared_ptr<Texture2D> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
  EnsureImageInit();
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    SetError(error, "Picture data is empty");
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* s = IMG_Load_RW(rw, 0);
  if (!s) {
    // TGA has no magic bytes, so it is only tried by name once the sniffing loaders gave up.
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    s = IMG_LoadTyped_RW(rw, 0, "TGA");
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
  EnsureImageInit();
  std::vector<std::uint8_t> out;
  if (texture.empty()) {
    SetError(error, "Picture is empty");
    return out;
  }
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
  if (IMG_SavePNG_RW(surf.get(), rw, 1) != 0) {
    SetError(error, std::string("Cannot encode PNG: ") + IMG_GetError());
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
