#pragma once
// SDL_mixer and SDL_image, opened at their first use: linked, each would map a tree of codec libraries
// (synthesizers, sound servers, TIFF, WebP...) into every start, windowed or headless.
// Internal to platform/: only the functions the game's media code calls.
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <string>

namespace media::detail {

struct MixerLib {
  decltype(&::Mix_Init) Init = nullptr;
  decltype(&::Mix_Quit) Quit = nullptr;
  decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_Volume) Volume = nullptr;
  decltype(&::Mix_Pause) Pause = nullptr;
  decltype(&::Mix_Resume) Resume = nullptr;
  decltype(&::Mix_HookMusic) HookMusic = nullptr;
};

struct ImageLib {
  decltype(&::IMG_Init) Init = nullptr;
  decltype(&::IMG_Load_RW) Load_RW = nullptr;
  decltype(&::IMG_LoadTyped_RW) LoadTyped_RW = nullptr;
  decltype(&::IMG_SavePNG_RW) SavePNG_RW = nullptr;
};

// Loaded once, on the first call (thread-safe); null when the library or one of its functions is missing,
// with the reason in `error` when given.
const MixerLib* Mixer(std::string* error = nullptr);
const ImageLib* Images(std::string* error = nullptr);

}  // namespace media::detail
