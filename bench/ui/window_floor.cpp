// The floor the game's own start-up and memory are measured against: SDL opens a hidden window with a
// renderer, presents one cleared frame and exits. Prints its peak resident memory in kB.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool software = argc > 1 && std::strcmp(argv[1], "--software") == 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("floor", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED) : nullptr;
  if (!r && w) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (r) {
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
  }
  long hwm = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld", &hwm) == 1) break;
    std::fclose(f);
  }
  std::printf("%ld\n", hwm);
  if (r) SDL_DestroyRenderer(r);
  if (w) SDL_DestroyWindow(w);
  SDL_Quit();
  return r ? 0 : 1;
}
