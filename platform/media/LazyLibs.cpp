/*
 * Opens SDL2_mixer and SDL2_image at run time and hands out tables of their functions. Mixer and
 * Images each fill a function-local static through a lambda, so one attempt is made per process
 * and its outcome, failure included, is kept. Result turns that outcome into a pointer or an error
 * text for each caller.
 */
#include "media/LazyLibs.h"

#include <string>

#include "engine/SharedLibrary.h"

namespace media::detail {
namespace {

template <class Lib>
struct Loaded {
  Lib lib;
  bool ok = false;
  std::string error;
};

template <class Lib>
const Lib* Result(const Loaded<Lib>& l, std::string* error) {
  if (!l.ok && error) *error = l.error;
  return l.ok ? &l.lib : nullptr;
}

}  // namespace

const MixerLib* Mixer(std::string* error) {
  static const Loaded<MixerLib> loaded = [] {
    Loaded<MixerLib> l;
    static engine::SharedLibrary so("libSDL2_mixer-2.0.so.0");
    MixerLib& m = l.lib;
    // The chain stops at the first function that fails to bind, leaving later pointers null;
    // Result never hands out such a table.
    l.ok = so.Bind(m.Init, "Mix_Init") && so.Bind(m.Quit, "Mix_Quit") && so.Bind(m.OpenAudio, "Mix_OpenAudio") &&
           so.Bind(m.CloseAudio, "Mix_CloseAudio") && so.Bind(m.QuerySpec, "Mix_QuerySpec") &&
           so.Bind(m.AllocateChannels, "Mix_AllocateChannels") && so.Bind(m.LoadWAV_RW, "Mix_LoadWAV_RW") &&
           so.Bind(m.FreeChunk, "Mix_FreeChunk") && so.Bind(m.PlayChannelTimed, "Mix_PlayChannelTimed") &&
           so.Bind(m.HaltChannel, "Mix_HaltChannel") && so.Bind(m.Volume, "Mix_Volume") &&
           so.Bind(m.Pause, "Mix_Pause") && so.Bind(m.Resume, "Mix_Resume") && so.Bind(m.HookMusic, "Mix_HookMusic");
    l.error = so.error();
    return l;
  }();
  return Result(loaded, error);
}

const ImageLib* Images(std::string* error) {
  static const Loaded<ImageLib> loaded = [] {
    Loaded<ImageLib> l;
    static engine::SharedLibrary so("libSDL2_image-2.0.so.0");
    ImageLib& m = l.lib;
    l.ok = so.Bind(m.Init, "IMG_Init") && so.Bind(m.Load_RW, "IMG_Load_RW") &&
           so.Bind(m.LoadTyped_RW, "IMG_LoadTyped_RW") && so.Bind(m.SavePNG_RW, "IMG_SavePNG_RW");
    // Runs only when each pointer is bound. IMG_Init has no flag for TGA.
    if (l.ok) m.Init(IMG_INIT_PNG | IMG_INIT_JPG);
    l.error = so.error();
    return l;
  }();
  return Result(loaded, error);
}

}  // namespace media::detail
