#include <string>

#include "runtime/Log.h"
#include "runtime/render/RenderBackend.h"
#include "runtime/render/SdlLibraries.h"

namespace qr {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// The GL renderer string of the context the GPU renderer made current; empty when GL does not say.
std::string GlRendererString() {
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
  const unsigned char* s = get ? get(kGlRenderer) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : std::string();
}

}  // namespace

WindowRenderBackend::WindowRenderBackend(const WindowSetup& setup) : fullscreen_(setup.fullscreen) {
  if (!LoadSdlLibraries(error_)) return;
  if (sdl.InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = std::string("no video: ") + sdl.GetError();
    return;
  }
  videoStarted_ = true;
  // The renderer is settled before the window is made: the GPU renderer needs a GL window, and SDL would replace a
  // window made without GL by another (a second window mapped and destroyed at start).
  bool gpu = setup.renderer == RendererRequest::Gpu;
  if (setup.renderer == RendererRequest::Automatic) {
    std::string why;
    gpu = !GlMustBeSoftware(ReadGraphicsFacts(), &why);
    if (!gpu) Log::Info("drawing with SDL's software renderer: GL here can only be a software rasteriser (" + why + ")");
  } else if (setup.renderer == RendererRequest::Software) {
    Log::Info("drawing with SDL's software renderer, as asked");
  }
  // Hidden until the first picture is ready, at its final size from the start: mapped once, never resized on the
  // way.
  const Uint32 flags = SDL_WINDOW_HIDDEN | (setup.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                       (setup.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (gpu) {
    window_ = sdl.CreateWindow(setup.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, setup.width,
                               setup.height, flags | SDL_WINDOW_OPENGL);
    if (!window_) {
      if (setup.renderer == RendererRequest::Gpu) {
        error_ = std::string("cannot open a GL window for the GPU renderer: ") + sdl.GetError();
        return;
      }
      Log::Info(std::string("drawing with SDL's software renderer: no GL window (") + sdl.GetError() + ")");
      gpu = false;
    }
  }
  if (!window_)
    window_ = sdl.CreateWindow(setup.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, setup.width,
                               setup.height, flags);
  if (!window_) {
    error_ = std::string("cannot open a window: ") + sdl.GetError();
    return;
  }
  if (gpu ? !MakeGpuRenderer(setup.renderer == RendererRequest::Automatic) : !MakeSoftwareRenderer()) return;
  SetIncremental(true);
  // A game is watched, not typed at: keep the screen awake while it runs.
  sdl.DisableScreenSaver();
}

bool WindowRenderBackend::MakeSoftwareRenderer() {
  // The window's own pixels in memory (shared with the X server), drawn into directly. Left to itself SDL would put
  // a GL texture between them and the screen, which on a software rasteriser is the cost this renderer avoids.
  sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = sdl.GetWindowSurface(window_);
  SDL_Renderer* r = surface ? sdl.CreateSoftwareRenderer(surface) : nullptr;
  if (!r) {
    error_ = std::string("cannot draw in the window: ") + sdl.GetError();
    return false;
  }
  software_ = true;
  vsynced_ = false;
  description_ = "software";
  width_ = surface->w;
  height_ = surface->h;
  Attach(r, true, surface->format->format, surface);
  return true;
}

bool WindowRenderBackend::MakeGpuRenderer(bool mayFallBack) {
  SDL_Renderer* r = sdl.CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) {
    if (!mayFallBack) {
      error_ = std::string("no GPU renderer: ") + sdl.GetError();
      return false;
    }
    Log::Info(std::string("drawing with SDL's software renderer: no GPU renderer (") + sdl.GetError() + ")");
    return MakeSoftwareRenderer();
  }
  description_ = GlRendererString();
  if (mayFallBack && IsSoftwareRasteriser(description_)) {
    // Asked only now because only a GL context can answer; Mesa stays loaded, drawing no longer goes through it.
    Log::Info("drawing with SDL's software renderer: the GL driver is a software rasteriser (" +
              (description_.empty() ? std::string("it does not say which") : description_) + ")");
    sdl.DestroyRenderer(r);
    return MakeSoftwareRenderer();
  }
  SDL_RendererInfo info{};
  sdl.GetRendererInfo(r, &info);
  software_ = false;
  vsynced_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  if (description_.empty()) description_ = info.name ? info.name : "";
  Log::Info("drawing with the GPU renderer (" + description_ + ")");
  renderer_ = r;
  ReadSize();
  Attach(r, false, SDL_PIXELFORMAT_ARGB8888);
  return true;
}

void WindowRenderBackend::ReadSize() {
  int w = 0, h = 0;
  if (renderer_) sdl.GetRendererOutputSize(renderer_, &w, &h);
  width_ = w;
  height_ = h;
}

WindowRenderBackend::~WindowRenderBackend() {
  ReleaseTextures();
  if (renderer_) sdl.DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) sdl.DestroyWindow(window_);
  if (!videoStarted_) return;
  sdl.EnableScreenSaver();
  sdl.QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowRenderBackend::Show() {
  if (shown_ || !window_) return;
  sdl.ShowWindow(window_);
  shown_ = true;
  presentWhole_ = true;
}

void WindowRenderBackend::SizeChanged() {
  if (!renderer_) return;
  presentWhole_ = true;
  if (!software_) {
    ReadSize();
    return;
  }
  // The window's pixels are made again at the new size; the renderer drew into the old ones, so it goes with them,
  // and its textures (the picture is rasterised at the new size anyway).
  ReleaseTextures();
  sdl.DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (!MakeSoftwareRenderer()) Log::Error("the window cannot be drawn at its new size: " + error_);
}

void WindowRenderBackend::Exposed() {
  presentWhole_ = true;
  // A GPU renderer's buffers hold nothing once the window was hidden or covered: drawn again.
  if (!software_) Invalidate();
}

void WindowRenderBackend::Present() {
  if (!renderer_) return;
  if (!software_) {
    sdl.RenderPresent(renderer_);
    presentWhole_ = false;
    return;
  }
  bool whole = false;
  const std::vector<SDL_Rect>& rects = changedRects(whole);
  if (whole || presentWhole_) sdl.UpdateWindowSurface(window_);
  else if (!rects.empty()) sdl.UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  presentWhole_ = false;
}

void WindowRenderBackend::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  sdl.SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace qr
