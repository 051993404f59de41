#include "runtime/render/RenderBackend.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>

#include "runtime/Assets.h"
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

const char* FontName(bool bold) { return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"; }

// Looked up once per data folder and weight: text is measured every frame.
const std::filesystem::path& FontFileFor(const std::filesystem::path& dataDir, bool bold) {
  static std::map<std::pair<std::string, bool>, std::filesystem::path> files;
  auto key = std::make_pair(dataDir.string(), bold);
  auto it = files.find(key);
  if (it == files.end()) it = files.emplace(key, FindFontFile(dataDir, bold, SystemFontFolders())).first;
  return it->second;
}

// Glyphs larger than this are drawn at this size: a label scaled up by a tiny camera would otherwise ask SDL_ttf
// for surfaces of gigabytes.
constexpr int kMaxFontPixels = 1024;

// The few text styles a game uses, kept open. A font that cannot be had is told once, as an error: without it no
// text shows at all.
TTF_Font* Font(const std::filesystem::path& dataDir, int size, bool bold, int outline) {
  size = std::clamp(size, 1, kMaxFontPixels);
  outline = std::clamp(outline, 0, kMaxFontPixels / 4);
  static std::map<std::tuple<std::string, int, bool, int>, TTF_Font*> fonts;
  const std::filesystem::path& file = FontFileFor(dataDir, bold);
  auto key = std::make_tuple(file.string(), size, bold, outline);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  static bool told = false;
  if (file.empty()) {
    if (!told)
      Log::Error(std::string("text: no font: ") + FontName(bold) + " is neither in fonts/ of the data folder nor in " +
                 "the system's DejaVu folder (install fonts-dejavu-core); text is not drawn");
    told = true;
    fonts[key] = nullptr;
    return nullptr;
  }
  if (!EnsureTtf()) return nullptr;
  TTF_Font* f = ttf.OpenFont(file.c_str(), size);
  if (!f) {
    if (!told) Log::Error("text: cannot open the font " + file.string() + ": " + sdl.GetError() + "; text is not drawn");
    told = true;
  } else if (outline > 0) {
    ttf.SetFontOutline(f, outline);
  }
  fonts[key] = f;
  return f;
}

// The part of a sprite's box (drawn rotated by `angle` degrees clockwise about its centre) that can show on an
// output of w x h pixels, and the part of the texture that goes there. SDL's software renderer makes a buffer the size
// of the whole box before it copies: gigabytes for a sky scaled 30 times. False when none of it shows.
bool CutToOutput(const SDL_FRect& dst, const SDL_Rect& src, double angle, bool flipX, bool flipY, float w, float h,
                 SDL_FRect& cutDst, SDL_Rect& cutSrc, SDL_FPoint& centre) {
  const double cx = dst.x + dst.w * 0.5, cy = dst.y + dst.h * 0.5;
  const double a = angle * 3.14159265358979323846 / 180.0, cs = std::cos(a), sn = std::sin(a);
  // The output's corners in the box's own unrotated frame.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto [ox, oy] : {std::pair<double, double>{0, 0}, {w, 0}, {0, h}, {w, h}}) {
    const double dx = ox - cx, dy = oy - cy;
    const double lx = cx + cs * dx + sn * dy, ly = cy - sn * dx + cs * dy;
    x0 = std::min(x0, lx), x1 = std::max(x1, lx), y0 = std::min(y0, ly), y1 = std::max(y1, ly);
  }
  // As fractions of the box, then whole texture pixels (mirrored when flipped), then back to the exact box part.
  auto cut = [](double lo, double hi, double start, double size, int texStart, int texSize, bool flipped, int& outStart,
                int& outSize, double& f0, double& f1) {
    double a0 = std::clamp((lo - start) / size, 0.0, 1.0), a1 = std::clamp((hi - start) / size, 0.0, 1.0);
    if (a1 <= a0) return false;
    if (flipped) std::tie(a0, a1) = std::make_pair(1 - a1, 1 - a0);
    const int t0 = static_cast<int>(std::floor(a0 * texSize)), t1 = static_cast<int>(std::ceil(a1 * texSize));
    outStart = texStart + t0;
    outSize = std::max(1, t1 - t0);
    f0 = static_cast<double>(t0) / texSize;
    f1 = static_cast<double>(t0 + outSize) / texSize;
    if (flipped) std::tie(f0, f1) = std::make_pair(1 - f1, 1 - f0);
    return true;
  };
  double fx0, fx1, fy0, fy1;
  if (!cut(x0, x1, dst.x, dst.w, src.x, src.w, flipX, cutSrc.x, cutSrc.w, fx0, fx1)) return false;
  if (!cut(y0, y1, dst.y, dst.h, src.y, src.h, flipY, cutSrc.y, cutSrc.h, fy0, fy1)) return false;
  double left = dst.x + fx0 * dst.w, right = dst.x + fx1 * dst.w, top = dst.y + fy0 * dst.h, bottom = dst.y + fy1 * dst.h;
  // A texture pixel can itself be larger than the output (a picture 1e8 wide has a raster of a few pixels): the cut
  // is then still huge, so it is narrowed to what shows, the few texture pixels stretched over it.
  if (right - left > 4 * (x1 - x0)) left = std::max(left, x0 - 1), right = std::min(right, x1 + 1);
  if (bottom - top > 4 * (y1 - y0)) top = std::max(top, y0 - 1), bottom = std::min(bottom, y1 + 1);
  cutDst = SDL_FRect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                     static_cast<float>(bottom - top)};
  centre = SDL_FPoint{static_cast<float>(cx - left), static_cast<float>(cy - top)};
  return true;
}

// PNG bytes collected in memory, so that the file is written (and every write checked) in one place.
size_t PngWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
  return count;
}
Sint64 PngSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  const auto end = static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
  // Only "where am I" is answered: the bytes are only ever appended.
  if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return end;
  return -1;
}
Sint64 PngSize(SDL_RWops* rw) { return PngSeek(rw, 0, RW_SEEK_END); }
size_t PngRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int PngClose(SDL_RWops*) { return 0; }

}  // namespace

const std::vector<std::filesystem::path>& SystemFontFolders() {
  static const std::vector<std::filesystem::path> folders{"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                                                          "/usr/share/fonts/TTF", "/usr/local/share/fonts"};
  return folders;
}

std::filesystem::path FindFontFile(const std::filesystem::path& dataDir, bool bold,
                                   const std::vector<std::filesystem::path>& systemFolders) {
  std::vector<std::filesystem::path> folders;
  if (!dataDir.empty()) folders.push_back(dataDir / "fonts");
  folders.insert(folders.end(), systemFolders.begin(), systemFolders.end());
  for (const std::filesystem::path& dir : folders) {
    std::error_code ec;
    std::filesystem::path f = dir / FontName(bold);
    if (std::filesystem::is_regular_file(f, ec)) return f;
  }
  return {};
}

void CheckTextFonts(const std::filesystem::path& dataDir, const std::vector<std::filesystem::path>& systemFolders,
                    std::vector<std::string>& errors) {
  for (bool bold : {false, true}) {
    std::filesystem::path file = FindFontFile(dataDir, bold, systemFolders);
    if (file.empty()) {
      std::string looked = "fonts/ of the data folder";
      for (auto& dir : systemFolders) looked += ", " + dir.string();
      errors.push_back(std::string("text: no font ") + FontName(bold) + " in " + looked +
                       ": no text would show (install fonts-dejavu-core, or put the font in fonts/)");
      continue;
    }
    std::filesystem::path rel = file.lexically_relative(dataDir);
    const bool inData = !dataDir.empty() && !rel.empty() && *rel.begin() != "..";
    const std::string shown = inData ? rel.generic_string() : file.string();
    std::string error;
    if (!LoadSdlLibraries(error) || !EnsureTtf()) {
      errors.push_back(shown + ": the font cannot be checked: " + (error.empty() ? sdl.GetError() : error));
      continue;
    }
    TTF_Font* f = ttf.OpenFont(file.c_str(), 16);
    if (!f) {
      errors.push_back(shown + ": not a font SDL_ttf can open (" + sdl.GetError() + ")");
      continue;
    }
    ttf.CloseFont(f);
  }
}

void CheckTextFonts(const std::filesystem::path& dataDir, std::vector<std::string>& errors) {
  CheckTextFonts(dataDir, SystemFontFolders(), errors);
}

SDL_Surface* RasteriseSvg(const std::string& svg, int width, int height, std::string& error) {
  if (width < 1 || height < 1 || width > kMaxRasterSide || height > kMaxRasterSide) {
    error = "cannot rasterise at " + std::to_string(width) + "x" + std::to_string(height) + " pixels (1 to " +
            std::to_string(kMaxRasterSide) + " a side)";
    return nullptr;
  }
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
    TTF_Font* f = Font(dataDir_, dt.fontSize, dt.bold, outline ? dt.outlineWidth : 0);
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
        // A box that is not a finite size (a camera of size 0) or too far out for SDL's integer pixels is skipped.
        constexpr float kFar = 1 << 24;
        if (!c.sprite || !(c.w > 0 && c.h > 0 && c.w < kFar && c.h < kFar && std::abs(c.x) < kFar && std::abs(c.y) < kFar))
          break;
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
        const float outW = static_cast<float>(width()), outH = static_cast<float>(height());
        if (dst.w > 2 * outW || dst.h > 2 * outH) {
          SDL_FRect cutDst;
          SDL_Rect cutSrc;
          SDL_FPoint centre;
          if (CutToOutput(dst, src, c.angle, c.flipX, c.flipY, outW, outH, cutDst, cutSrc, centre))
            sdl.RenderCopyExF(renderer_, e->texture, &cutSrc, &cutDst, c.angle, &centre,
                              static_cast<SDL_RendererFlip>(flip));
          break;
        }
        sdl.RenderCopyExF(renderer_, e->texture, &src, &dst, c.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        break;
      }
      case DrawCommand::Kind::Geometry: {
        if (c.count <= 0) break;
        SDL_Texture* tex = nullptr;
        if (c.sprite) tex = spriteTexture(c.sprite, c.rasterW, c.rasterH)->texture;
        // The vertices carry the tint; a simple sprite drawn earlier from the same raster left its own in the
        // texture's modulation.
        if (tex) {
          sdl.SetTextureColorMod(tex, 255, 255, 255);
          sdl.SetTextureAlphaMod(tex, 255);
        }
        const bool broken = c.sprite && !tex;  // magenta, as a simple sprite that cannot be drawn
        verts.resize(static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
          const DrawVertex& v = list.vertices[static_cast<size_t>(c.first + i)];
          SDL_Color col = broken ? SDL_Color{255, 0, 255, 255}
                                 : SDL_Color{Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a)};
          verts[static_cast<size_t>(i)] = SDL_Vertex{SDL_FPoint{v.x, v.y}, col, SDL_FPoint{v.u, v.v}};
        }
        sdl.RenderGeometry(renderer_, tex, verts.data(), c.count, nullptr, 0);
        break;
      }
      case DrawCommand::Kind::Text: {
        if (c.text < 0 || c.text >= static_cast<int>(list.texts.size())) break;
        // A label laid out by a camera of size 0 has no finite box to wrap in or place by.
        if (!(std::abs(c.x) < 1e9f && std::abs(c.y) < 1e9f && std::abs(c.w) < 1e9f && std::abs(c.h) < 1e9f)) break;
        const DrawText& dt = list.texts[static_cast<size_t>(c.text)];
        int wrap = dt.wrap ? std::max(1, static_cast<int>(c.w)) : 0;
        // A text that fits on one line is drawn unwrapped: tight textures keep the outline centred on the glyphs.
        if (wrap > 0)
          if (TTF_Font* f = Font(dataDir_, dt.fontSize, dt.bold, 0)) {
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
  // Encoded in memory and written by WriteFileText: SDL_image does not check its writes, so a full disk would
  // pass for a saved picture.
  std::string png;
  SDL_RWops rw{};
  rw.size = PngSize;
  rw.seek = PngSeek;
  rw.read = PngRead;
  rw.write = PngWrite;
  rw.close = PngClose;
  rw.type = SDL_RWOPS_UNKNOWN;
  rw.hidden.unknown.data1 = &png;
  int rc = img.SavePNG_RW(s, &rw, 0);
  sdl.FreeSurface(s);
  if (rc != 0 || png.empty()) {
    error = std::string("cannot encode the picture: ") + sdl.GetError();
    return false;
  }
  std::string reason;
  if (!WriteFileText(file, png, reason)) {
    error = "cannot write " + file + ": " + reason;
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

TTF_Font* MetricsFont(const std::filesystem::path& dataDir, int pixelSize, bool bold) {
  static bool usable = [] {
    std::string error;
    return LoadSdlLibraries(error);
  }();
  if (!usable || pixelSize <= 0) return nullptr;
  return Font(dataDir, pixelSize, bold, 0);
}

}  // namespace

float TextMetrics::Width(const std::filesystem::path& dataDir, std::string_view utf8, int pixelSize, bool bold) {
  if (utf8.empty()) return 0;
  if (TTF_Font* f = MetricsFont(dataDir, pixelSize, bold)) {
    std::string text(utf8);  // SDL_ttf wants the terminating zero
    int w = 0, h = 0;
    if (ttf.SizeUTF8(f, text.c_str(), &w, &h) == 0) return static_cast<float>(w);
  }
  return EstimateWidth(utf8, pixelSize);
}

float TextMetrics::LineHeight(const std::filesystem::path& dataDir, int pixelSize, bool bold) {
  if (TTF_Font* f = MetricsFont(dataDir, pixelSize, bold)) {
    int w = 0, h = 0;
    if (ttf.SizeUTF8(f, "Ag", &w, &h) == 0) return static_cast<float>(h);
  }
  return 1.17f * static_cast<float>(pixelSize);
}

}  // namespace qr
