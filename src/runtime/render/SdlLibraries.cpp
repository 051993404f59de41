#include "runtime/render/SdlLibraries.h"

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
        if (!core.Open({"libSDL2-2.0.so.0", "libSDL2.so"}, failure) || !Bind(core, s, failure) ||
            !image.Open({"libSDL2_image-2.0.so.0", "libSDL2_image.so"}, failure) || !Bind(image, i, failure) ||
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
