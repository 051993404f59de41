#include "runtime/render/SdlLibraries.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace qr {

SdlFunctions sdl;
SdlImageFunctions img;
SdlTtfFunctions ttf;

namespace {

bool Bind(const SharedLibrary& library, SdlFunctions& table, std::string& error) {
  return true QR_SDL_FUNCTIONS(QR_BIND_FUNCTION);
}
bool Bind(const SharedLibrary& library, SdlImageFunctions& table, std::string& error) {
  return true QR_IMG_FUNCTIONS(QR_BIND_FUNCTION);
}
bool Bind(const SharedLibrary& library, SdlTtfFunctions& table, std::string& error) {
  return true QR_TTF_FUNCTIONS(QR_BIND_FUNCTION);
}

// SDL's allocations handed out zeroed. SDL_image's SVG rasteriser reads memory it never wrote when it strokes a
// dashed outline with curves in it (the joins of the points it makes for each dash), so such a picture came out
// differently from one call to the next, now and then with stray spikes. Zeroed, it is the same every time and
// draws as it should. Plain malloc-family blocks either way, so memory may pass between SDL and the C library.
void* ZeroedMalloc(size_t size) { return std::calloc(1, size ? size : 1); }
void* ZeroedCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* ZeroedRealloc(void* block, size_t size) {
  const size_t before = block ? malloc_usable_size(block) : 0;
  void* grown = std::realloc(block, size);
  if (grown) {
    const size_t now = malloc_usable_size(grown);
    if (now > before) std::memset(static_cast<char*>(grown) + before, 0, now - before);
  }
  return grown;
}
void Free(void* block) { std::free(block); }

}  // namespace

bool LoadSdlLibraries(std::string& error) {
  static LoadOnce once;
  return once.Run(
      [](std::string& failure) {
        static SharedLibrary core, image, font;
        SdlFunctions s;
        SdlImageFunctions i;
        SdlTtfFunctions t;
        // SDL_image and SDL_ttf find SDL through their own dependencies, so the order only decides which error
        // shows.
        if (!core.Open({"libSDL2-2.0.so.0", "libSDL2.so"}, failure) || !Bind(core, s, failure)) return false;
        // Before anything is allocated through SDL, SDL_image's and SDL_ttf's allocations included.
        s.SetMemoryFunctions(ZeroedMalloc, ZeroedCalloc, ZeroedRealloc, Free);
        if (!image.Open({"libSDL2_image-2.0.so.0", "libSDL2_image.so"}, failure) || !Bind(image, i, failure) ||
            !font.Open({"libSDL2_ttf-2.0.so.0", "libSDL2_ttf.so"}, failure) || !Bind(font, t, failure))
          return false;
        sdl = s;
        img = i;
        ttf = t;
        return true;
      },
      error);
}

}  // namespace qr
