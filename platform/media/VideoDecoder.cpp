/*
 * Forwards video calls to a backend created by a module that is loaded with dlopen at the first
 * Open. Open replaces the backend, hands it the remembered audio rate and then the address;
 * AdvanceTo puts a newly decoded picture into the caller's texture. Without a backend, AdvanceTo
 * and SeekToStart report an error, while Finished answers true and TakeAudio gives nothing.
 */
#include "media/VideoDecoder.h"

#include <dlfcn.h>

#include <mutex>

namespace media {
namespace {

// The module is loaded once, from where the build put it (a fixed path, never one taken from input).
CreateVideoBackendFn LoadModule(std::string& error) {
  static std::once_flag once;
  static CreateVideoBackendFn create = nullptr;
  static std::string failure;
  // A failed load is remembered as well: later calls skip the lambda and get the same text, with
  // no second try. The module is not closed, since its code must outlive the backends it made.
  std::call_once(once, [] {
    void* module = dlopen(ZORVIK_VIDEO_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      failure = std::string("video decoding is not available: ") + (why ? why : ZORVIK_VIDEO_MODULE);
      return;
    }
    create = reinterpret_cast<CreateVideoBackendFn>(dlsym(module, kCreateVideoBackendSymbol));
    if (!create) failure = std::string("video decoding is not available: no entry point in ") + ZORVIK_VIDEO_MODULE;
  });
  if (!create) error = failure;
  return create;
}

}  // namespace

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(const std::string& url, std::string& error) {
  backend_.reset();
  auto create = LoadModule(error);
  if (!create) return false;
  backend_.reset(create());
  if (!backend_) {
    error = "cannot create a video decoder";
    return false;
  }
  if (pendingRate_ > 0) backend_->SetAudioOutput(pendingRate_);
  return backend_->Open(url, error);
}

bool VideoDecoder::AdvanceTo(double seconds, Texture2D& target, std::string& error) {
  if (!backend_) {
    error = "no video open";
    return false;
  }
  bool shown = false;
  if (!backend_->AdvanceTo(seconds, frame_, &shown, error)) return false;
  if (!shown) return true;
  // On a size change the pixels are copied and frame_ keeps its buffer; at equal size the swap
  // hands them over with no copy, and mutablePixels raises the version.
  if (target.width() != frame_.width || target.height() != frame_.height)
    target.Reinitialize(frame_.width, frame_.height, frame_.rgba);
  else
    target.mutablePixels().swap(frame_.rgba);  // the old picture's buffer is reused for the next one
  return true;
}

bool VideoDecoder::SeekToStart(std::string& error) {
  if (!backend_) {
    error = "no video open";
    return false;
  }
  return backend_->SeekToStart(error);
}

bool VideoDecoder::Finished(double seconds) const { return !backend_ || backend_->Finished(seconds); }

void VideoDecoder::SetAudioOutput(int rate) {
  pendingRate_ = rate;
  if (backend_) backend_->SetAudioOutput(rate);
}

std::vector<std::int16_t> VideoDecoder::TakeAudio() { return backend_ ? backend_->TakeAudio() : std::vector<std::int16_t>{}; }

}  // namespace media
