#pragma once

#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "runtime/SharedLibrary.h"

namespace qr {

// SDL, SDL_image and SDL_ttf, loaded on first use rather than linked: a headless run that draws nothing never pays
// for them or the many libraries they bring. Each list is every function the engine calls; the tables are filled
// once, all or nothing, by LoadSdlLibraries, and only code that has had it succeed calls through them.
#define QR_SDL_FUNCTIONS(X)                                                                                            \
  X(SDL_, CreateRGBSurfaceWithFormat) X(SDL_, CreateRGBSurfaceWithFormatFrom) X(SDL_, CreateRenderer)                 \
  X(SDL_, CreateSoftwareRenderer) X(SDL_, CreateTextureFromSurface) X(SDL_, CreateWindow) X(SDL_, DestroyRenderer)    \
  X(SDL_, DestroyTexture) X(SDL_, DestroyWindow) X(SDL_, DisableScreenSaver) X(SDL_, EnableScreenSaver)               \
  X(SDL_, FreeSurface) X(SDL_, GetError) X(SDL_, GetKeyName) X(SDL_, GetPerformanceCounter)                           \
  X(SDL_, GetPerformanceFrequency) X(SDL_, GetRendererOutputSize) X(SDL_, GetWindowSize) X(SDL_, InitSubSystem)       \
  X(SDL_, PollEvent) X(SDL_, QueryTexture) X(SDL_, QuitSubSystem) X(SDL_, RWFromConstMem) X(SDL_, RWclose)            \
  X(SDL_, RenderClear) X(SDL_, RenderCopyExF) X(SDL_, RenderCopyF) X(SDL_, RenderFillRectF) X(SDL_, RenderGeometry)   \
  X(SDL_, RenderPresent) X(SDL_, RenderReadPixels) X(SDL_, RenderSetClipRect) X(SDL_, SetRenderDrawBlendMode)         \
  X(SDL_, SetRenderDrawColor) X(SDL_, SetTextureAlphaMod) X(SDL_, SetTextureBlendMode) X(SDL_, SetTextureColorMod)    \
  X(SDL_, SetWindowFullscreen) X(SDL_, StartTextInput) X(SDL_, StopTextInput) X(SDL_, GetClipboardText)               \
  X(SDL_, SetClipboardText) X(SDL_, free) X(SDL_, SetHint) X(SDL_, GetWindowSurface) X(SDL_, UpdateWindowSurface)     \
  X(SDL_, UpdateWindowSurfaceRects) X(SDL_, ShowWindow) X(SDL_, CreateTexture) X(SDL_, SetRenderTarget)                \
  X(SDL_, GetRendererInfo) X(SDL_, GL_GetProcAddress) X(SDL_, GetWindowDisplayMode) X(SDL_, RenderCopy)          \
  X(SDL_, GetRenderTarget) X(SDL_, RenderFlush) X(SDL_, SetMemoryFunctions)
#define QR_IMG_FUNCTIONS(X) X(IMG_, LoadSizedSVG_RW) X(IMG_, SavePNG_RW)
#define QR_TTF_FUNCTIONS(X)                                                                                            \
  X(TTF_, CloseFont) X(TTF_, Init) X(TTF_, OpenFont) X(TTF_, RenderUTF8_Blended) X(TTF_, RenderUTF8_Blended_Wrapped)                    \
  X(TTF_, SetFontOutline) X(TTF_, SetFontWrappedAlign) X(TTF_, SizeUTF8) X(TTF_, WasInit)

struct SdlFunctions {
  QR_SDL_FUNCTIONS(QR_DECLARE_FUNCTION)
};
struct SdlImageFunctions {
  QR_IMG_FUNCTIONS(QR_DECLARE_FUNCTION)
};
struct SdlTtfFunctions {
  QR_TTF_FUNCTIONS(QR_DECLARE_FUNCTION)
};

// Called as sdl.CreateWindow(...), img.SavePNG(...), ttf.OpenFont(...). (SDL_image and SDL_ttf report their
// errors through SDL_GetError.)
extern SdlFunctions sdl;
extern SdlImageFunctions img;
extern SdlTtfFunctions ttf;

// Loads the three libraries and fills the tables, once per process; later calls give the first call's answer. On
// failure `error` says which library or function is missing.
bool LoadSdlLibraries(std::string& error);

}  // namespace qr
