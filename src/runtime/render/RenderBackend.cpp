#include "runtime/render/RenderBackend.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>

#include "runtime/Log.h"
#include "runtime/render/SdlLibraries.h"
#include "runtime/render/TextMetrics.h"

namespace qr {
namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

bool EnsureTtf() {
  static bool ok = ttf.WasInit() > 0 || ttf.Init() == 0;
  return ok;
}

// Fonts live beside the game's data when it brings its own, else in the system's DejaVu folder.
std::string FontFile(bool bold) {
  const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"}) {
    std::string f = std::string(dir) + name;
    if (std::filesystem::exists(f)) return f;
  }
  return name;
}

// The few text styles a game uses, kept open.
TTF_Font* Font(int size, bool bold, int outline) {
  static std::map<std::tuple<int, bool, int>, TTF_Font*> fonts;
  auto key = std::make_tuple(size, bold, outline);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  if (!EnsureTtf()) return nullptr;
  TTF_Font* f = ttf.OpenFont(FontFile(bold).c_str(), size);
  if (!f) {
    static bool told = false;
    if (!told) Log::Warning(std::string("text: cannot open the DejaVu font: ") + sdl.GetError());
    told = true;
  } else if (outline > 0) {
    ttf.SetFontOutline(f, outline);
  }
  fonts[key] = f;
  return f;
}

}  // namespace

SDL_Surface* RasteriseSvg(const std::string& svg, int width, int height, std::string& error) {
  if (!LoadSdlLibraries(error)) return nullptr;
  SDL_RWops* rw = sdl.RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (!rw) {
    error = sdl.GetError();
    return nullptr;
  }
  SDL_Surface* s = img.LoadSizedSVG_RW(rw, width, height);
  sdl.RWclose(rw);
  if (!s) error = std::string("not a drawable SVG picture (") + sdl.GetError() + ")";
  return s;
}

struct SdlRenderBackend::Cache {
  struct Entry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::list<std::string>::iterator lru;
  };
  // Keys: sprite address and size, or text and style. Least recently used textures go first past the limit.
  std::unordered_map<std::string, Entry> entries;
  std::list<std::string> lru;
  std::unordered_map<const Sprite*, bool> broken;  // told once per sprite
  static constexpr size_t kLimit = 768;

  Entry* Find(const std::string& key) {
    auto it = entries.find(key);
    if (it == entries.end()) return nullptr;
    lru.splice(lru.begin(), lru, it->second.lru);
    return &it->second;
  }
  Entry* Add(const std::string& key, SDL_Texture* t, int w, int h) {
    lru.push_front(key);
    Entry& e = entries[key];
    e = {t, w, h, lru.begin()};
    while (entries.size() > kLimit) {
      auto last = entries.find(lru.back());
      if (last->second.texture) sdl.DestroyTexture(last->second.texture);
      entries.erase(last);
      lru.pop_back();
    }
    return &entries[key];
  }
  void Clear() {
    for (auto& [k, e] : entries)
      if (e.texture) sdl.DestroyTexture(e.texture);
    entries.clear();
    lru.clear();
  }
};

SdlRenderBackend::~SdlRenderBackend() { ReleaseTextures(); }

void SdlRenderBackend::Attach(SDL_Renderer* renderer) {
  renderer_ = renderer;
  if (!cache_) cache_ = std::make_unique<Cache>();
}

void SdlRenderBackend::ReleaseTextures() {
  if (cache_) cache_->Clear();
}

size_t SdlRenderBackend::cachedTextures() const { return cache_ ? cache_->entries.size() : 0; }

void SdlRenderBackend::Draw(const DrawList& list) {
  if (!renderer_) return;
  sdl.RenderSetClipRect(renderer_, nullptr);
  sdl.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl.RenderClear(renderer_);
  sdl.SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  auto spriteTexture = [&](const Sprite* sp, int w, int h) -> Cache::Entry* {
    std::string key = "s" + std::to_string(reinterpret_cast<uintptr_t>(sp)) + ":" + std::to_string(w) + "x" +
                      std::to_string(h);
    if (auto* e = cache_->Find(key)) return e;
    std::string error;
    SDL_Surface* s = RasteriseSvg(sp->svg, w, h, error);
    SDL_Texture* t = s ? sdl.CreateTextureFromSurface(renderer_, s) : nullptr;
    if (s) sdl.FreeSurface(s);
    if (!t && !cache_->broken[sp]) {
      cache_->broken[sp] = true;
      Log::Warning("sprite " + sp->path + ": " + (error.empty() ? sdl.GetError() : error));
    }
    if (t) sdl.SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    int tw = 0, th = 0;
    if (t) sdl.QueryTexture(t, nullptr, nullptr, &tw, &th);
    return cache_->Add(key, t, tw, th);
  };

  auto textTexture = [&](const DrawText& dt, int wrapWidth, bool outline) -> Cache::Entry* {
    std::string key = std::string(outline ? "o" : "t") + std::to_string(dt.fontSize) + (dt.bold ? "b" : "r") +
                      std::to_string(outline ? dt.outlineWidth : 0) + "w" + std::to_string(wrapWidth) + "a" +
                      std::to_string(static_cast<int>(dt.alignment)) + ":" + dt.text;
    if (auto* e = cache_->Find(key)) return e;
    TTF_Font* f = Font(dt.fontSize, dt.bold, outline ? dt.outlineWidth : 0);
    SDL_Texture* t = nullptr;
    int tw = 0, th = 0;
    if (f && !dt.text.empty()) {
      int col = static_cast<int>(dt.alignment) % 3;
      ttf.SetFontWrappedAlign(f, col == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                          : (col == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT));
      // Text is drawn white and tinted as it is copied, so a colour change needs no new texture.
      SDL_Surface* s = wrapWidth > 0 ? ttf.RenderUTF8_Blended_Wrapped(f, dt.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                                      static_cast<Uint32>(wrapWidth))
                                     : ttf.RenderUTF8_Blended(f, dt.text.c_str(), SDL_Color{255, 255, 255, 255});
      if (s) {
        t = sdl.CreateTextureFromSurface(renderer_, s);
        sdl.FreeSurface(s);
      }
      if (t) {
        sdl.SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        sdl.QueryTexture(t, nullptr, nullptr, &tw, &th);
      }
    }
    return cache_->Add(key, t, tw, th);
  };

  std::vector<SDL_Vertex> verts;
  for (const DrawCommand& c : list.commands) {
    switch (c.kind) {
      case DrawCommand::Kind::Clip: {
        if (c.w <= 0 || c.h <= 0) {
          sdl.RenderSetClipRect(renderer_, nullptr);
        } else {
          // Edges rounded, not sizes: a viewport ending at 2129.6 ends at the same pixel however it starts.
          const int left = static_cast<int>(std::lround(c.x)), top = static_cast<int>(std::lround(c.y));
          SDL_Rect r{left, top, static_cast<int>(std::lround(c.x + c.w)) - left,
                     static_cast<int>(std::lround(c.y + c.h)) - top};
          sdl.RenderSetClipRect(renderer_, &r);
        }
        break;
      }
      case DrawCommand::Kind::Fill: {
        sdl.SetRenderDrawColor(renderer_, Byte(c.color.r), Byte(c.color.g), Byte(c.color.b), Byte(c.color.a));
        SDL_FRect r{c.x, c.y, c.w, c.h};
        sdl.RenderFillRectF(renderer_, &r);
        break;
      }
      case DrawCommand::Kind::Sprite: {
        if (!c.sprite || c.w <= 0 || c.h <= 0) break;
        Cache::Entry* e = spriteTexture(c.sprite, c.rasterW, c.rasterH);
        if (!e->texture) {
          // A picture that cannot be drawn shows as a magenta box, so it is seen and not silently missing.
          sdl.SetRenderDrawColor(renderer_, 255, 0, 255, 255);
          SDL_FRect r{c.x, c.y, c.w, c.h};
          sdl.RenderFillRectF(renderer_, &r);
          break;
        }
        sdl.SetTextureColorMod(e->texture, Byte(c.color.r), Byte(c.color.g), Byte(c.color.b));
        sdl.SetTextureAlphaMod(e->texture, Byte(c.color.a));
        SDL_Rect src{static_cast<int>(std::lround(c.u0 * e->w)), static_cast<int>(std::lround(c.v0 * e->h)),
                     static_cast<int>(std::lround((c.u1 - c.u0) * e->w)),
                     static_cast<int>(std::lround((c.v1 - c.v0) * e->h))};
        if (src.w <= 0 || src.h <= 0) break;
        SDL_FRect dst{c.x, c.y, c.w, c.h};
        int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
        sdl.RenderCopyExF(renderer_, e->texture, &src, &dst, c.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        break;
      }
      case DrawCommand::Kind::Geometry: {
        if (c.count <= 0) break;
        SDL_Texture* tex = nullptr;
        if (c.sprite) tex = spriteTexture(c.sprite, c.rasterW, c.rasterH)->texture;
        verts.resize(static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
          const DrawVertex& v = list.vertices[static_cast<size_t>(c.first + i)];
          verts[static_cast<size_t>(i)] = SDL_Vertex{SDL_FPoint{v.x, v.y},
                                                     SDL_Color{Byte(v.color.r), Byte(v.color.g), Byte(v.color.b),
                                                               Byte(v.color.a)},
                                                     SDL_FPoint{v.u, v.v}};
        }
        sdl.RenderGeometry(renderer_, tex, verts.data(), c.count, nullptr, 0);
        break;
      }
      case DrawCommand::Kind::Text: {
        if (c.text < 0 || c.text >= static_cast<int>(list.texts.size())) break;
        const DrawText& dt = list.texts[static_cast<size_t>(c.text)];
        int wrap = dt.wrap ? std::max(1, static_cast<int>(c.w)) : 0;
        // A text that fits on one line is drawn unwrapped: tight textures keep the outline centred on the glyphs.
        if (wrap > 0)
          if (TTF_Font* f = Font(dt.fontSize, dt.bold, 0)) {
            int tw = 0, th = 0;
            if (ttf.SizeUTF8(f, dt.text.c_str(), &tw, &th) == 0 && tw <= wrap && dt.text.find('\n') == std::string::npos)
              wrap = 0;
          }
        Cache::Entry* main = textTexture(dt, wrap, false);
        if (!main->texture) break;
        int col = static_cast<int>(dt.alignment) % 3, row = static_cast<int>(dt.alignment) / 3;
        float x = col == 0 ? c.x : (col == 1 ? c.x + (c.w - main->w) * 0.5f : c.x + c.w - main->w);
        float y = row == 0 ? c.y : (row == 1 ? c.y + (c.h - main->h) * 0.5f : c.y + c.h - main->h);
        x = std::round(x);
        y = std::round(y);
        if (dt.outlineWidth > 0 && dt.outlineColor.a > 0) {
          Cache::Entry* o = textTexture(dt, wrap, true);
          if (o->texture) {
            sdl.SetTextureColorMod(o->texture, Byte(dt.outlineColor.r), Byte(dt.outlineColor.g), Byte(dt.outlineColor.b));
            sdl.SetTextureAlphaMod(o->texture, Byte(dt.outlineColor.a * c.color.a));
            SDL_FRect od{x - dt.outlineWidth, y - dt.outlineWidth, static_cast<float>(o->w), static_cast<float>(o->h)};
            sdl.RenderCopyF(renderer_, o->texture, nullptr, &od);
          }
        }
        sdl.SetTextureColorMod(main->texture, Byte(dt.color.r), Byte(dt.color.g), Byte(dt.color.b));
        sdl.SetTextureAlphaMod(main->texture, Byte(dt.color.a * c.color.a));
        SDL_FRect d{x, y, static_cast<float>(main->w), static_cast<float>(main->h)};
        sdl.RenderCopyF(renderer_, main->texture, nullptr, &d);
        break;
      }
    }
  }
  sdl.RenderSetClipRect(renderer_, nullptr);
}

bool SdlRenderBackend::ReadPixels(std::vector<uint32_t>& out) {
  if (!renderer_) return false;
  out.assign(static_cast<size_t>(width()) * static_cast<size_t>(height()), 0);
  return sdl.RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width() * 4) == 0;
}

bool SdlRenderBackend::SavePng(const std::string& file, std::string& error) {
  std::vector<uint32_t> px;
  if (!ReadPixels(px)) {
    error = std::string("cannot read the picture back: ") + sdl.GetError();
    return false;
  }
  SDL_Surface* s = sdl.CreateRGBSurfaceWithFormatFrom(px.data(), width(), height(), 32, width() * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    error = sdl.GetError();
    return false;
  }
  int rc = img.SavePNG(s, file.c_str());
  sdl.FreeSurface(s);
  if (rc != 0) {
    error = "cannot write " + file + ": " + sdl.GetError();
    return false;
  }
  return true;
}

// ---- offscreen ----

OffscreenRenderBackend::OffscreenRenderBackend(int width, int height) : width_(width), height_(height) {
  if (!LoadSdlLibraries(error_)) return;
  surface_ = sdl.CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) {
    error_ = std::string("cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
             " picture: " + sdl.GetError();
    return;
  }
  SDL_Renderer* r = sdl.CreateSoftwareRenderer(surface_);
  if (!r) {
    error_ = std::string("no software renderer: ") + sdl.GetError();
    return;
  }
  Attach(r);
}

OffscreenRenderBackend::~OffscreenRenderBackend() {
  ReleaseTextures();
  if (renderer_) sdl.DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_) sdl.FreeSurface(surface_);
}

// ---- window ----

WindowRenderBackend::WindowRenderBackend(const std::string& title, int width, int height, bool fullscreen,
                                         bool resizable)
    : fullscreen_(fullscreen) {
  if (!LoadSdlLibraries(error_)) return;
  if (sdl.InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = std::string("no video: ") + sdl.GetError();
    return;
  }
  videoStarted_ = true;
  Uint32 flags = SDL_WINDOW_SHOWN | (resizable ? SDL_WINDOW_RESIZABLE : 0) |
                 (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = sdl.CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    error_ = std::string("cannot open a window: ") + sdl.GetError();
    return;
  }
  SDL_Renderer* r = sdl.CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = sdl.CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    error_ = std::string("cannot draw in the window: ") + sdl.GetError();
    return;
  }
  Attach(r);
  // A game is watched, not typed at: keep the screen awake while it runs.
  sdl.DisableScreenSaver();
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

int WindowRenderBackend::width() const {
  int w = 0, h = 0;
  if (renderer_) sdl.GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int WindowRenderBackend::height() const {
  int w = 0, h = 0;
  if (renderer_) sdl.GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

void WindowRenderBackend::Present() {
  if (renderer_) sdl.RenderPresent(renderer_);
}

void WindowRenderBackend::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  sdl.SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace qr

// ---- text metrics: beside drawing, so both use the same open fonts ------------------------------------------

namespace qr {
namespace {

float EstimateWidth(std::string_view utf8, int pixelSize) {
  int glyphs = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++glyphs;
  return 0.55f * static_cast<float>(pixelSize) * static_cast<float>(glyphs);
}

TTF_Font* MetricsFont(int pixelSize, bool bold) {
  static bool usable = [] {
    std::string error;
    return LoadSdlLibraries(error);
  }();
  if (!usable || pixelSize <= 0) return nullptr;
  return Font(pixelSize, bold, 0);
}

}  // namespace

float TextMetrics::Width(std::string_view utf8, int pixelSize, bool bold) {
  if (utf8.empty()) return 0;
  if (TTF_Font* f = MetricsFont(pixelSize, bold)) {
    std::string text(utf8);  // SDL_ttf wants the terminating zero
    int w = 0, h = 0;
    if (ttf.SizeUTF8(f, text.c_str(), &w, &h) == 0) return static_cast<float>(w);
  }
  return EstimateWidth(utf8, pixelSize);
}

float TextMetrics::LineHeight(int pixelSize, bool bold) {
  if (TTF_Font* f = MetricsFont(pixelSize, bold)) {
    int w = 0, h = 0;
    if (ttf.SizeUTF8(f, "Ag", &w, &h) == 0) return static_cast<float>(h);
  }
  return 1.17f * static_cast<float>(pixelSize);
}

}  // namespace qr
