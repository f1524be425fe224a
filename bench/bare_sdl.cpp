// The floor for the real-window figures: the least a program can do for
// the game's job. The same window (380 x 390, borderless, drawn through its
// own surface with no GPU), sixteen 64 x 64 tiles blitted into it and
// presented at 20 Hz, and an event wait between frames.
//
// usage: kel-bare-sdl [SECONDS]   (default: until the window is closed)
//
// Built a second time as kel-bare-sdl-nocompose, which leaves out the X
// compose table as the game does: SDL's start parses it otherwise, about
// ten of the bare program's milliseconds that the game does not spend.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kW = 380, kH = 390, kTile = 64, kPeriodMs = 50;

// A picture with many colours, so the first frame is easy to tell from an
// empty window.
SDL_Surface* MakePicture() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4 * kTile, 4 * kTile, 32, SDL_PIXELFORMAT_RGB888);
  if (!s) return nullptr;
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      row[x] = (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | ((x ^ y) & 0xFF);
  }
  return s;
}

// The tiles dealt over the window, shifted by one place each frame.
void Draw(SDL_Window* win, SDL_Surface* picture, int frame) {
  SDL_Surface* dst = SDL_GetWindowSurface(win);
  if (!dst) return;
  for (int i = 0; i < 16; ++i) {
    const int place = (i + frame) % 16;
    SDL_Rect from{kTile * (i % 4), kTile * (i / 4), kTile, kTile};
    SDL_Rect to{9 + kTile * (place % 4), 12 + kTile * (place / 4), kTile, kTile};
    SDL_BlitSurface(picture, &from, dst, &to);
  }
  SDL_UpdateWindowSurface(win);
}

}  // namespace

int main(int argc, char** argv) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#ifdef KEL_BARE_NO_COMPOSE
  setenv("XCOMPOSEFILE", "/dev/null", 1);
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("kel-bare-sdl: %s", SDL_GetError());
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  SDL_Surface* picture = MakePicture();
  if (!win || !picture) {
    SDL_Log("kel-bare-sdl: %s", SDL_GetError());
    return 1;
  }
  // Drawn first, shown after, as the game does: the window maps once with
  // its first frame.
  SDL_Surface* surface = SDL_GetWindowSurface(win);
  if (surface) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
  Draw(win, picture, 0);
  SDL_ShowWindow(win);
  Draw(win, picture, 0);

  const uint64_t start = SDL_GetTicks64();
  uint64_t next = start + kPeriodMs;
  int frame = 0;
  for (bool running = true; running;) {
    const uint64_t now = SDL_GetTicks64();
    if (seconds > 0 && now - start >= static_cast<uint64_t>(seconds) * 1000) break;
    SDL_Event e;
    const int wait = next > now ? static_cast<int>(next - now) : 0;
    if (SDL_WaitEventTimeout(&e, wait)) {
      do {
        if (e.type == SDL_QUIT) running = false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
          SDL_UpdateWindowSurface(win);
      } while (SDL_PollEvent(&e));
    }
    if (SDL_GetTicks64() >= next) {
      Draw(win, picture, ++frame);
      next += kPeriodMs;
    }
  }
  SDL_FreeSurface(picture);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
