#include "runtime/render/RenderBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "runtime/Assets.h"
#include "runtime/Log.h"
#include "runtime/render/SdlLibraries.h"
#include "runtime/render/TextMetrics.h"
#include "runtime/render/Workers.h"

namespace qr {
namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

bool EnsureTtf() {
  static bool ok = ttf.WasInit() > 0 || ttf.Init() == 0;
  return ok;
}

const char* FontName(bool bold) { return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"; }

// SDL_ttf makes every font in one FreeType library: fonts may be drawn with on several threads at once, one thread
// per font, but are opened and closed one at a time.
std::mutex& FontOpening() {
  static std::mutex m;
  return m;
}
TTF_Font* OpenTtf(const std::filesystem::path& file, int size, int outline) {
  std::lock_guard<std::mutex> lock(FontOpening());
  TTF_Font* f = ttf.OpenFont(file.c_str(), size);
  if (f && outline > 0) ttf.SetFontOutline(f, outline);
  return f;
}
void CloseTtf(TTF_Font* f) {
  std::lock_guard<std::mutex> lock(FontOpening());
  ttf.CloseFont(f);
}

// Looked up once per data folder and weight: text is measured every frame, so finding it again allocates nothing.
const std::filesystem::path& FontFileFor(const std::filesystem::path& dataDir, bool bold) {
  struct Known {
    std::filesystem::path dir;
    bool bold;
    std::filesystem::path file;
  };
  static std::deque<Known> files;  // (a deque: the files' addresses stay, fonts are looked up by them)
  for (const Known& k : files)
    if (k.bold == bold && k.dir == dataDir) return k.file;
  files.push_back({dataDir, bold, FindFontFile(dataDir, bold, SystemFontFolders())});
  return files.back().file;
}

// Glyphs larger than this are drawn at this size: a label scaled up by a tiny camera would otherwise ask SDL_ttf
// for surfaces of gigabytes.
constexpr int kMaxFontPixels = 1024;
int FontPixels(int size) { return std::clamp(size, 1, kMaxFontPixels); }
int OutlinePixels(int outline) { return std::clamp(outline, 0, kMaxFontPixels / 4); }

// Open fonts at most. Each size is a font of its own (a FreeType face and a glyph cache, a few hundred kilobytes),
// and a label that pops through sizes would otherwise keep every one of them open.
constexpr size_t kMostOpenFonts = 12;

struct OpenFont {
  TTF_Font* font;
  unsigned long long used;
};
// By font file, size, weight and outline.
std::map<std::tuple<const std::filesystem::path*, int, bool, int>, OpenFont>& OpenFonts() {
  static std::map<std::tuple<const std::filesystem::path*, int, bool, int>, OpenFont> fonts;
  return fonts;
}

// The font Font() keeps open for the style, if it does; nothing opened or counted as used.
TTF_Font* FontIfOpen(const std::filesystem::path& file, int size, bool bold, int outline) {
  const auto it = OpenFonts().find(std::make_tuple(&file, FontPixels(size), bold, OutlinePixels(outline)));
  return it != OpenFonts().end() ? it->second.font : nullptr;
}

// The text styles in use, kept open, the least recently used closed past kMostOpenFonts. A font that cannot be had
// is told once, as an error: without it no text shows at all.
TTF_Font* Font(const std::filesystem::path& dataDir, int size, bool bold, int outline) {
  size = FontPixels(size);
  outline = OutlinePixels(outline);
  auto& fonts = OpenFonts();
  static unsigned long long uses = 0;
  static size_t open = 0;
  const std::filesystem::path& file = FontFileFor(dataDir, bold);
  const auto key = std::make_tuple(&file, size, bold, outline);
  auto it = fonts.find(key);
  if (it != fonts.end()) {
    it->second.used = ++uses;
    return it->second.font;
  }
  static bool told = false;
  if (file.empty()) {
    if (!told)
      Log::Error(std::string("text: no font: ") + FontName(bold) + " is neither in fonts/ of the data folder nor in " +
                 "the system's DejaVu folder (install fonts-dejavu-core); text is not drawn");
    told = true;
    fonts[key] = {nullptr, ++uses};
    return nullptr;
  }
  if (!EnsureTtf()) return nullptr;
  if (open >= kMostOpenFonts) {
    auto oldest = fonts.end();
    for (auto o = fonts.begin(); o != fonts.end(); ++o)
      if (o->second.font && (oldest == fonts.end() || o->second.used < oldest->second.used)) oldest = o;
    if (oldest != fonts.end()) {
      CloseTtf(oldest->second.font);
      fonts.erase(oldest);
      --open;
    }
  }
  TTF_Font* f = OpenTtf(file, size, outline);
  if (!f) {
    if (!told) Log::Error("text: cannot open the font " + file.string() + ": " + sdl.GetError() + "; text is not drawn");
    told = true;
  } else {
    ++open;
  }
  fonts[key] = {f, ++uses};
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
    TTF_Font* f = OpenTtf(file, 16, 0);
    if (!f) {
      errors.push_back(shown + ": not a font SDL_ttf can open (" + sdl.GetError() + ")");
      continue;
    }
    CloseTtf(f);
  }
}

void CheckTextFonts(const std::filesystem::path& dataDir, std::vector<std::string>& errors) {
  CheckTextFonts(dataDir, SystemFontFolders(), errors);
}

bool BlendFill(SDL_Surface* surface, SDL_Rect rect, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (!surface || !surface->pixels) return false;
  const Uint32 format = surface->format->format;
  const bool alpha = format == SDL_PIXELFORMAT_ARGB8888;
  if (!alpha && format != SDL_PIXELFORMAT_RGB888) return false;
  const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(rect.x) + rect.w, surface->w));
  const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(rect.y) + rect.h, surface->h));
  if (x0 >= x1 || y0 >= y1) return true;
  // SDL's arithmetic, byte by byte (blue, green, red, then alpha in memory): what is below kept by 255 - a, the
  // colour premultiplied by a, each product divided by 255 and cut, which (v + 1 + v / 256) / 256 is exactly for
  // every product of two bytes, in 16 bits. The alpha byte is blended alike (ARGB) or left 0 (RGB888); the sum
  // never passes 255.
  const uint16_t keep = static_cast<uint16_t>(255u - a);
  const uint16_t keeps[4] = {keep, keep, keep, static_cast<uint16_t>(alpha ? keep : 0)};
  const uint8_t adds[4] = {static_cast<uint8_t>(b * a / 255u), static_cast<uint8_t>(g * a / 255u),
                           static_cast<uint8_t>(r * a / 255u), static_cast<uint8_t>(alpha ? a : 0)};
  auto blendByte = [](uint8_t below, uint16_t k, uint8_t add) {
    const uint16_t v = static_cast<uint16_t>(below * k);
    return static_cast<uint8_t>(((v + 1u + (v >> 8)) >> 8) + add);
  };
#ifdef __SSE2__
  const __m128i keepLanes = _mm_setr_epi16(keeps[0], keeps[1], keeps[2], keeps[3], keeps[0], keeps[1], keeps[2], keeps[3]);
  const __m128i addLanes = _mm_set1_epi32(static_cast<int>(adds[0] | adds[1] << 8 | adds[2] << 16 |
                                                           static_cast<uint32_t>(adds[3]) << 24));
  const __m128i one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
#endif
  const size_t from = static_cast<size_t>(x0) * 4, to = static_cast<size_t>(x1) * 4;
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    size_t i = from;
#ifdef __SSE2__
    // Four pixels at a time: each byte widened to 16 bits, multiplied, divided, narrowed again.
    for (; i + 16 <= to; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), keepLanes);
      __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), keepLanes);
      lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
      hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(_mm_packus_epi16(lo, hi), addLanes));
    }
#endif
    for (; i < to; ++i) row[i] = blendByte(row[i], keeps[i % 4], adds[i % 4]);
  }
  return true;
}

// ---- the texture cache, the frame's operations and incremental drawing --------------------------------------

namespace {

// One SDL call of a frame, worked out from the draw list: what it draws, where, with which texture, and every pixel
// it can touch. Two frames' operations are compared to find what changed.
struct Op {
  enum class Kind : uint8_t { Fill, Copy, Geometry };
  Kind kind = Kind::Fill;
  bool ex = false;         // drawn with RenderCopyExF (sprites), else RenderCopyF (text)
  bool hasCentre = false;  // RenderCopyExF's centre given (a sprite cut to the output)
  bool clipped = false;
  // Drawn from a copy of its texture made beforehand at the pixel size it covers, tinted: unscaled and untinted,
  // the software renderer blends it by its fast blitter and clips it exactly.
  bool prepare = false;
  Uint8 r = 255, g = 255, b = 255, a = 255;  // the fill's colour, or the texture's colour and alpha modulation
  int flip = SDL_FLIP_NONE;
  uint32_t texture = 0;  // serial of the texture (0: none), never reused, so a texture made again is a change
  SDL_Texture* tex = nullptr;
  SDL_Rect clip{};
  SDL_Rect src{};
  SDL_FRect dst{};
  double angle = 0;
  SDL_FPoint centre{};
  int first = 0, count = 0;  // vertices of a geometry operation
  SDL_Rect bounds{};         // every pixel it can touch, inside its clip and the output
  // The sprite raster drawn (none for text and fills): a large raster only the static layer used is let go, and
  // made again should it be drawn.
  const Sprite* sprite = nullptr;
  int rasterW = 0, rasterH = 0;
};

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

bool SameOp(const Op& p, const SDL_Vertex* pv, const Op& q, const SDL_Vertex* qv) {
  if (p.kind != q.kind || p.texture != q.texture || p.clipped != q.clipped || p.r != q.r || p.g != q.g ||
      p.b != q.b || p.a != q.a || !SameRect(p.bounds, q.bounds) || (p.clipped && !SameRect(p.clip, q.clip)))
    return false;
  switch (p.kind) {
    case Op::Kind::Fill: return SameFRect(p.dst, q.dst);
    case Op::Kind::Copy:
      return p.ex == q.ex && p.hasCentre == q.hasCentre && p.flip == q.flip && p.angle == q.angle &&
             SameRect(p.src, q.src) && SameFRect(p.dst, q.dst) &&
             (!p.hasCentre || (p.centre.x == q.centre.x && p.centre.y == q.centre.y));
    case Op::Kind::Geometry:
      return p.count == q.count &&
             std::memcmp(pv + p.first, qv + q.first, sizeof(SDL_Vertex) * static_cast<size_t>(p.count)) == 0;
  }
  return false;
}

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlaps(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

long long Area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

// Whole pixels around a box of floats, `margin` more on every side; far coordinates are held to a range where the
// integer arithmetic cannot overflow (everything is cut to the output afterwards).
SDL_Rect Around(double x0, double y0, double x1, double y1, int margin) {
  auto hold = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -268435456.0, 268435456.0); };
  const int left = static_cast<int>(std::floor(hold(x0))) - margin;
  const int top = static_cast<int>(std::floor(hold(y0))) - margin;
  const int right = static_cast<int>(std::ceil(hold(x1))) + margin;
  const int bottom = static_cast<int>(std::ceil(hold(y1))) + margin;
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The pixels of a box turned `angle` degrees clockwise about `pivot` (absolute), with a margin for the renderers'
// own rounding (SDL's software rotation makes its picture a pixel or two larger than the exact turned box).
SDL_Rect TurnedBox(const SDL_FRect& box, double angle, double px, double py) {
  if (angle == 0) return Around(box.x, box.y, static_cast<double>(box.x) + box.w, static_cast<double>(box.y) + box.h, 1);
  const double a = angle * 3.14159265358979323846 / 180.0, cs = std::cos(a), sn = std::sin(a);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto [cx, cy] : {std::pair<double, double>{box.x, box.y}, {box.x + box.w, box.y}, {box.x, box.y + box.h},
                        {box.x + box.w, box.y + box.h}}) {
    const double dx = cx - px, dy = cy - py;
    const double x = px + dx * cs - dy * sn, y = py + dx * sn + dy * cs;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  return Around(x0, y0, x1, y1, 3);
}

// The pixels a solid fill of the box surely paints in both renderers: the software renderer truncates the corner
// and the size, the GPU renderer paints the pixels whose centres are inside.
SDL_Rect FillCovers(const SDL_FRect& f) {
  if (!(f.w > 0 && f.h > 0) || !(std::abs(f.x) < 1e8f && std::abs(f.y) < 1e8f && f.w < 1e8f && f.h < 1e8f)) return {};
  const int x0 = static_cast<int>(std::ceil(f.x)), y0 = static_cast<int>(std::ceil(f.y));
  const int x1 = std::min(static_cast<int>(std::floor(f.x + f.w)),
                          static_cast<int>(std::trunc(f.x)) + static_cast<int>(std::trunc(f.w)));
  const int y1 = std::min(static_cast<int>(std::floor(f.y + f.h)),
                          static_cast<int>(std::trunc(f.y)) + static_cast<int>(std::trunc(f.h)));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Whether the software renderer paints every pixel of the operation the same with a clip as without, so that it can be
// drawn again inside the changed rectangles only: fills, unscaled copies (a blit clipped by whole pixels), turned or
// mirrored copies (made whole in a picture of their own, then blitted unscaled) and triangles (each pixel worked out
// from the corners). A scaled copy is not: SDL works the clipped part's scale out again, and its pixels shift.
bool CutsExactly(const Op& op) {
  if (op.kind != Op::Kind::Copy || op.prepare) return true;
  if (op.angle != 0 || op.flip != SDL_FLIP_NONE) return true;
  return op.src.w == static_cast<int>(op.dst.w) && op.src.h == static_cast<int>(op.dst.h);
}

// Whether a copy (in whole pixels, unturned) is better drawn from a prepared texture: it is scaled or tinted, and not
// larger than the output.
bool Prepares(const Op& op, int outW, int outH) {
  if (op.kind != Op::Kind::Copy || op.hasCentre || op.angle != 0 || op.flip != SDL_FLIP_NONE) return false;
  const int w = static_cast<int>(op.dst.w), h = static_cast<int>(op.dst.h);
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > static_cast<long long>(outW) * outH) return false;
  return w != op.src.w || h != op.src.h || op.r != 255 || op.g != 255 || op.b != 255 || op.a != 255;
}

// A few rectangles that together hold every changed pixel. Rectangles that meet are joined; past the limit all
// are joined into one.
class RectSet {
 public:
  static constexpr size_t kMost = 16;
  void Clear() { n_ = 0; }
  size_t size() const { return n_; }
  const SDL_Rect* data() const { return rects_; }
  const SDL_Rect& operator[](size_t i) const { return rects_[i]; }
  bool Touches(const SDL_Rect& r) const {
    for (size_t i = 0; i < n_; ++i)
      if (Overlaps(rects_[i], r)) return true;
    return false;
  }
  bool Holds(const SDL_Rect& r) const {
    for (size_t i = 0; i < n_; ++i)
      if (Inside(r, rects_[i])) return true;
    return false;
  }
  long long TotalArea() const {
    long long a = 0;
    for (size_t i = 0; i < n_; ++i) a += Area(rects_[i]);
    return a;
  }
  void Add(SDL_Rect r) {
    if (Empty(r) || Holds(r)) return;
    // Joined with every rectangle it meets, again and again, so that no two kept rectangles overlap.
    for (bool joined = true; joined;) {
      joined = false;
      for (size_t i = 0; i < n_; ++i) {
        if (!Overlaps(rects_[i], r)) continue;
        r = Union(r, rects_[i]);
        rects_[i] = rects_[--n_];
        joined = true;
        break;
      }
    }
    if (n_ == kMost) {
      for (size_t i = 0; i < n_; ++i) r = Union(r, rects_[i]);
      n_ = 0;
    }
    rects_[n_++] = r;
  }

 private:
  SDL_Rect rects_[kMost];
  size_t n_ = 0;
};

struct TextureEntry {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  uint32_t serial = 0;
  long long used = 0;     // the draw that last used it
  bool released = false;  // let go while the static layer holds its picture; made again, same serial, if drawn
};

// A raster of a sprite at a size. Told apart by the sprite's serial: the pointer is only for reaching the sprite
// while a frame draws it.
struct SpriteKey {
  const Sprite* sprite;
  uint64_t serial;
  int w, h;
  SpriteKey(const Sprite* s, int w, int h) : sprite(s), serial(s->serial.value()), w(w), h(h) {}
  bool operator==(const SpriteKey& o) const { return serial == o.serial && w == o.w && h == o.h; }
};
struct SpriteKeyHash {
  size_t operator()(const SpriteKey& k) const {
    return std::hash<uint64_t>()(k.serial) ^ (static_cast<size_t>(k.w) * 0x9E3779B97F4A7C15ull) ^
           (static_cast<size_t>(k.h) << 32);
  }
};

// A text's look: the string and everything that changes its glyphs (not its colours, which tint a white texture).
struct TextLook {
  std::string_view text;
  int size, outline, wrapBox, align;
  bool bold;
  bool operator==(const TextLook&) const = default;
};
// The look a text command asks for, in a box `wrapBox` wide (0: no box).
TextLook LookOf(const DrawText& dt, int wrapBox) {
  return {dt.text, dt.fontSize, dt.outlineWidth, wrapBox, static_cast<int>(dt.alignment), dt.bold};
}
// The box a text command wraps in (0: it does not), and whether it has an outline to draw.
int WrapBoxOf(const DrawText& dt, const DrawCommand& c) { return dt.wrap ? std::max(1, static_cast<int>(c.w)) : 0; }
bool Outlined(const DrawText& dt) { return dt.outlineWidth > 0 && dt.outlineColor.a > 0; }
struct TextKey {
  std::string text;
  int size, outline, wrapBox, align;
  bool bold;
  TextLook look() const { return {text, size, outline, wrapBox, align, bold}; }
  static TextKey Of(const TextLook& l) { return {std::string(l.text), l.size, l.outline, l.wrapBox, l.align, l.bold}; }
};
struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(const TextLook& k) const {
    size_t h = std::hash<std::string_view>()(k.text);
    for (int v : {k.size, k.outline, k.wrapBox, k.align, k.bold ? 1 : 0}) h = h * 1000003u ^ static_cast<size_t>(v);
    return h;
  }
  size_t operator()(const TextKey& k) const { return (*this)(k.look()); }
};
struct TextKeyEq {
  using is_transparent = void;
  bool operator()(const TextKey& a, const TextKey& b) const { return a.look() == b.look(); }
  bool operator()(const TextLook& a, const TextKey& b) const { return a == b.look(); }
  bool operator()(const TextKey& a, const TextLook& b) const { return a.look() == b; }
};
struct TextEntry {
  TextureEntry main, outline;
  int wrap = 0;  // the wrap width the texture was made with (0: one line)
  bool outlineMade = false;
};

// The wrap width a text is made with in a box `wrapBox` wide (0: no box): none when it fits on one line, so that
// tight textures keep the outline centred on the glyphs. The plain font is measured with only when there is a box.
int WrapFor(const std::filesystem::path& dataDir, const DrawText& dt, int wrapBox) {
  if (wrapBox <= 0) return 0;
  TTF_Font* plain = Font(dataDir, dt.fontSize, dt.bold, 0);
  if (!plain) return wrapBox;
  int tw = 0, th = 0;
  if (ttf.SizeUTF8(plain, dt.text.c_str(), &tw, &th) == 0 && tw <= wrapBox && dt.text.find('\n') == std::string::npos)
    return 0;
  return wrapBox;
}

// The text in white (tinted as it is copied, so a colour change needs no new picture); none if it cannot be made.
// Any thread, with a font no other thread draws with meanwhile.
SDL_Surface* TextSurface(TTF_Font* f, const DrawText& dt, int wrap) {
  if (!f || dt.text.empty()) return nullptr;
  const int col = static_cast<int>(dt.alignment) % 3;
  ttf.SetFontWrappedAlign(f, col == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                      : (col == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT));
  return wrap > 0 ? ttf.RenderUTF8_Blended_Wrapped(f, dt.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                   static_cast<Uint32>(wrap))
                  : ttf.RenderUTF8_Blended(f, dt.text.c_str(), SDL_Color{255, 255, 255, 255});
}

// A texture's part scaled to the whole pixels a copy of it covers and tinted (the software renderer's): drawn from
// there, unscaled and untinted, the copy blends by SDL's fast blitter and can be clipped to a changed rectangle
// exactly.
struct ScaledKey {
  uint32_t serial;  // of the texture
  int sx, sy, sw, sh;
  int w, h;
  uint32_t tint;  // 0xRRGGBBAA
  bool operator==(const ScaledKey&) const = default;
};
struct ScaledKeyHash {
  size_t operator()(const ScaledKey& k) const {
    size_t h = k.serial;
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = h * 1000003u ^ static_cast<size_t>(v);
    return h * 1000003u ^ k.tint;
  }
};

// A sprite raster wanted by the frame and not yet cached: made on worker threads when a frame needs several.
struct RasterJob {
  SpriteKey key;
  SDL_Surface* surface = nullptr;
  std::string error;
  std::string svg;  // a copy, for rasters made in the background: the sprite may go meanwhile
};

// Rasters made on worker threads while the frames go on: what a closed fade hides, ready when it opens.
struct BackgroundRasters {
  std::vector<RasterJob> jobs;
  std::vector<std::thread> threads;
  std::atomic<size_t> next{0}, done{0};
  bool running = false;
  void Start() {
    next = 0;
    done = 0;
    running = true;
    for (size_t t = 0, n = WorkerThreads(jobs.size()); t < n; ++t)
      threads.emplace_back([this] {
        for (size_t k; (k = next.fetch_add(1)) < jobs.size(); ++done) {
          RasterJob& j = jobs[k];
          j.surface = RasteriseSvg(j.svg, j.key.w, j.key.h, j.error);
        }
      });
  }
  bool Finished() const { return done.load() >= jobs.size(); }
  void Join() {
    for (std::thread& t : threads) t.join();
    threads.clear();
    running = false;
  }
  bool Has(const SpriteKey& key) const {
    return running && std::any_of(jobs.begin(), jobs.end(), [&](const RasterJob& j) { return j.key == key; });
  }
  // Joined, the surfaces freed.
  void Drop() {
    Join();
    for (RasterJob& j : jobs)
      if (j.surface) sdl.FreeSurface(j.surface);
    jobs.clear();
  }
  ~BackgroundRasters() { Drop(); }
};

}  // namespace

struct SdlRenderBackend::Impl {
  std::filesystem::path dataDir;
  bool incremental = false;
  bool keepsPicture = false;
  bool layers = false;  // the renderer draws into textures
  bool software = false;  // SDL's software renderer: whole pixels, and scaled copies made beforehand
  Uint32 pixelFormat = SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* output = nullptr;  // the software renderer's own pixels, when known

  // Textures. Past the limit the least recently used go; one not used for a long while goes anyway, so what the
  // menu rasterised is not kept through a level.
  static constexpr size_t kLimit = 768;
  static constexpr long long kForgetAfter = 1800;     // draws, for sprite rasters
  static constexpr long long kForgetTextAfter = 120;  // texts: a counter that pops through sizes leaves many
  // Rasters at least this large (in pixels) that only the static layer uses are let go once it holds them.
  static constexpr long long kReleaseArea = 512 * 512;
  size_t freedSince = 0;  // bytes of textures let go since the allocator was last asked to give memory back
  std::unordered_map<SpriteKey, TextureEntry, SpriteKeyHash> sprites;
  std::unordered_map<TextKey, TextEntry, TextKeyHash, TextKeyEq> texts;
  std::unordered_map<ScaledKey, TextureEntry, ScaledKeyHash> scaled;
  static constexpr long long kForgetScaledAfter = 60;  // a sprite that keeps changing size leaves one a frame
  std::unordered_set<uint64_t> broken;  // serials of the sprites told of, once each
  uint32_t serials = 0;
  long long draws = 0;

  // This frame's operations and the last drawn frame's, each with its vertices.
  std::vector<Op> ops, lastOps;
  std::vector<SDL_Vertex> verts, lastVerts;
  DrawList lastList;
  // The serials of the sprites lastList drew, one per command (0: none): a sprite made where a freed one was has
  // the same pointer in an equal list.
  std::vector<uint64_t> lastSerials, serialsNow;
  bool pictureValid = false;
  int pictureW = 0, pictureH = 0;

  // Per command of the list being resolved.
  std::vector<SDL_Rect> cmdClip;
  std::vector<char> cmdClipped, cmdHidden;
  std::vector<SDL_Rect> cmdBounds;
  std::vector<RasterJob> jobs;
  BackgroundRasters background;

  // The static layer: the first `layerOps` operations drawn into a texture of the output's size.
  SDL_Texture* layer = nullptr;
  int layerW = 0, layerH = 0;
  int layerOps = 0;
  bool layerValid = false;
  long long layerBuiltAt = 0;
  // How many frames an operation must have stayed the same to go into the layer; doubled while layers keep being
  // made again soon after they were made (something in them changes now and then).
  int layerPatience = 8;
  static constexpr int kMostPatience = 240;
  std::vector<int> prefixHistory = std::vector<int>(kMostPatience, 0);  // ring: equal operations at the start
  int historyAt = 0, historyCount = 0;

  // What changed in the last Draw.
  RectSet changed;
  std::vector<SDL_Rect> changedList;
  bool changedWhole = true;
  std::vector<char> drawMark;
  FrameDrawStats stats;

  // The clip the renderer has now (none known after a change of target).
  bool clipKnown = false, clipOn = false;
  SDL_Rect clipNow{};

  SDL_Renderer* renderer = nullptr;
  SDL_BlendMode drawBlend = SDL_BLENDMODE_INVALID;  // the renderer's draw blend mode now (invalid: not known)

  // The raster of the sprite at the size, made if missing; one let go comes back only when `restore`.
  TextureEntry* SpriteTexture(const Sprite* sprite, int w, int h, bool restore = true);
  std::unordered_map<SpriteKey, TextureEntry, SpriteKeyHash>::iterator AddSprite(const SpriteKey& key, SDL_Surface* s,
                                                                                  const std::string& error);
  TextEntry* TextTexture(const DrawText& dt, int wrapBox, bool wantOutline);
  // The operation's texture part scaled to its size and tinted, made if missing; null when it cannot be.
  TextureEntry* PreparedTexture(const Op& op);
  TextureEntry MakeText(const DrawText& dt, int wrap, bool outline);
  // The texture of a text's picture (which it frees); empty without one.
  TextureEntry TextTextureOf(SDL_Surface* s);
  // The texts the list shows that have no texture yet, their pictures made on several threads at once.
  void MakeTextsAhead(const DrawList& list);
  void Resolve(const DrawList& list, int w, int h);
  void RasteriseAhead(const DrawList& list);
  // Takes the background's rasters the list still draws, waiting for them when `wait`.
  void CollectBackground(const DrawList& list, bool wait);
  void SetClip(const Op& op);
  void NoClip();
  // Draws the operation; inside `within` only, when given (with its own clip too).
  void Exec(Op& op, const SDL_Vertex* v, const SDL_Rect* within = nullptr);
  void ReleaseLayerOnly(int count);
  void DrawWhole(int w, int h);
  bool BuildLayer(int count, int w, int h);
  bool PlanChanges(int w, int h);
  void DrawChanges();
  void Forget();
};

namespace {

uint32_t NextSerial(uint32_t& serials) {
  if (++serials == 0) ++serials;
  return serials;
}

}  // namespace

SdlRenderBackend::SdlRenderBackend() : impl_(std::make_unique<Impl>()) {}

SdlRenderBackend::~SdlRenderBackend() { ReleaseTextures(); }

void SdlRenderBackend::SetDataFolder(std::filesystem::path dataDir) { impl_->dataDir = std::move(dataDir); }
void SdlRenderBackend::SetIncremental(bool on) {
  impl_->incremental = on;
  impl_->pictureValid = false;
}
bool SdlRenderBackend::incremental() const { return impl_->incremental; }
void SdlRenderBackend::Invalidate() { impl_->pictureValid = false; }
const FrameDrawStats& SdlRenderBackend::lastFrame() const { return impl_->stats; }

const std::vector<SDL_Rect>& SdlRenderBackend::changedRects(bool& whole) const {
  whole = impl_->changedWhole;
  return impl_->changedList;
}

void SdlRenderBackend::Attach(SDL_Renderer* renderer, bool keepsPicture, uint32_t pixelFormat, SDL_Surface* output) {
  renderer_ = renderer;
  Impl& m = *impl_;
  m.output = output && !SDL_MUSTLOCK(output) ? output : nullptr;
  m.keepsPicture = keepsPicture;
  m.pictureValid = false;
  m.layerValid = false;
  m.clipKnown = false;
  m.drawBlend = SDL_BLENDMODE_INVALID;
  SDL_RendererInfo info{};
  const bool known = renderer && sdl.GetRendererInfo(renderer, &info) == 0;
  m.layers = known && (info.flags & SDL_RENDERER_TARGETTEXTURE);
  m.software = known && info.name && std::strcmp(info.name, "software") == 0;
  // The layer is made in the output's own pixel format, so that drawing into it gives the bytes drawing into the
  // output would.
  m.pixelFormat = pixelFormat;
}

void SdlRenderBackend::ReleaseTextures() {
  Impl& m = *impl_;
  m.background.Drop();
  for (auto& [k, e] : m.sprites)
    if (e.texture) sdl.DestroyTexture(e.texture);
  for (auto& [k, e] : m.texts) {
    if (e.main.texture) sdl.DestroyTexture(e.main.texture);
    if (e.outline.texture) sdl.DestroyTexture(e.outline.texture);
  }
  for (auto& [k, e] : m.scaled)
    if (e.texture) sdl.DestroyTexture(e.texture);
  m.sprites.clear();
  m.texts.clear();
  m.scaled.clear();
  if (m.layer) sdl.DestroyTexture(m.layer);
  m.layer = nullptr;
  m.layerValid = false;
  m.pictureValid = false;
  m.ops.clear();
  m.lastOps.clear();
  m.lastList.Clear();
  m.lastSerials.clear();
}

size_t SdlRenderBackend::cachedTextures() const {
  size_t n = 0;
  for (auto& [k, e] : impl_->sprites) n += e.texture ? 1 : 0;
  for (auto& [k, e] : impl_->texts) n += (e.main.texture ? 1 : 0) + (e.outline.texture ? 1 : 0);
  for (auto& [k, e] : impl_->scaled) n += e.texture ? 1 : 0;
  return n;
}

// ---- textures ----

TextureEntry* SdlRenderBackend::Impl::SpriteTexture(const Sprite* sprite, int w, int h, bool restore) {
  const SpriteKey key{sprite, w, h};
  auto it = sprites.find(key);
  if (it == sprites.end()) {
    std::string error;
    SDL_Surface* s = RasteriseSvg(sprite->svg, w, h, error);
    it = AddSprite(key, s, error);
  } else if (it->second.released && restore) {
    std::string error;
    const uint32_t serial = it->second.serial;
    SDL_Surface* s = RasteriseSvg(sprite->svg, w, h, error);
    it = AddSprite(key, s, error);
    if (it->second.texture) it->second.serial = serial;
  }
  it->second.used = draws;
  return &it->second;
}


std::unordered_map<SpriteKey, TextureEntry, SpriteKeyHash>::iterator SdlRenderBackend::Impl::AddSprite(
    const SpriteKey& key, SDL_Surface* s, const std::string& error) {
  SDL_Texture* t = s ? sdl.CreateTextureFromSurface(renderer, s) : nullptr;
  if (s) sdl.FreeSurface(s);
  if (!t && broken.insert(key.serial).second)
    Log::Warning("sprite " + key.sprite->path + ": " + (error.empty() ? std::string(sdl.GetError()) : error));
  TextureEntry e;
  if (t) {
    sdl.SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    sdl.QueryTexture(t, nullptr, nullptr, &e.w, &e.h);
    e.texture = t;
    e.serial = NextSerial(serials);
  }
  e.used = draws;
  ++stats.rasterised;
  return sprites.insert_or_assign(key, e).first;
}

TextureEntry SdlRenderBackend::Impl::MakeText(const DrawText& dt, int wrap, bool outline) {
  if (dt.text.empty()) return {};
  return TextTextureOf(TextSurface(Font(dataDir, dt.fontSize, dt.bold, outline ? dt.outlineWidth : 0), dt, wrap));
}

TextureEntry SdlRenderBackend::Impl::TextTextureOf(SDL_Surface* s) {
  TextureEntry e;
  if (!s) return e;
  SDL_Texture* t = sdl.CreateTextureFromSurface(renderer, s);
  sdl.FreeSurface(s);
  if (!t) return e;
  sdl.SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  sdl.QueryTexture(t, nullptr, nullptr, &e.w, &e.h);
  e.texture = t;
  e.serial = NextSerial(serials);
  e.used = draws;
  return e;
}

TextEntry* SdlRenderBackend::Impl::TextTexture(const DrawText& dt, int wrapBox, bool wantOutline) {
  const TextLook look = LookOf(dt, wrapBox);
  auto it = texts.find(look);
  if (it == texts.end()) {
    TextEntry e;
    const int wrap = WrapFor(dataDir, dt, wrapBox);
    e.wrap = wrap;
    e.main = MakeText(dt, wrap, false);
    it = texts.emplace(TextKey::Of(look), e).first;
  }
  TextEntry& e = it->second;
  if (wantOutline && !e.outlineMade) {
    e.outline = MakeText(dt, e.wrap, true);
    e.outlineMade = true;
  }
  e.main.used = draws;
  return &e;
}

constexpr size_t kTextsWorthThreads = 6;

void SdlRenderBackend::Impl::MakeTextsAhead(const DrawList& list) {
  // A scene's first frame shows a dozen texts or more, each a millisecond or two of glyphs drawn by SDL_ttf; made
  // one after another they held the first picture back by some 20 ms.
  struct Job {
    const DrawText* dt;
    TextLook look;
    bool main, outline;
    int wrap;
    const std::filesystem::path* file;  // the font file, looked up here: the lookup is not for other threads
    SDL_Surface* mainSurface = nullptr;
    SDL_Surface* outlineSurface = nullptr;
  };
  std::vector<Job> todo;
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const DrawCommand& c = list.commands[i];
    if (cmdHidden[i] || c.kind != DrawCommand::Kind::Text || c.text < 0 || c.text >= static_cast<int>(list.texts.size()))
      continue;
    const DrawText& dt = list.texts[static_cast<size_t>(c.text)];
    const TextLook look = LookOf(dt, WrapBoxOf(dt, c));
    const auto it = texts.find(look);
    const bool main = it == texts.end(), outline = Outlined(dt) && (main || !it->second.outlineMade);
    if ((!main && !outline) || dt.text.empty()) continue;
    const auto same = std::find_if(todo.begin(), todo.end(), [&](const Job& j) { return j.look == look; });
    if (same != todo.end()) {
      same->outline = same->outline || outline;
      continue;
    }
    const std::filesystem::path& file = FontFileFor(dataDir, dt.bold);
    if (file.empty()) return;  // said once, by the drawing below
    todo.push_back({&dt, look, main, outline, main ? 0 : it->second.wrap, &file});
  }
  // A few (a counter and a score changing in play) are made one after another: starting threads would cost more
  // than it saves, every such frame.
  size_t pictures = 0;
  for (const Job& j : todo) pictures += (j.main ? 1 : 0) + (j.outline ? 1 : 0);
  if (pictures < kTextsWorthThreads || !EnsureTtf()) return;
  // The wrap widths as the drawing works them out, here, where fonts are had.
  for (Job& j : todo)
    if (j.main)
      j.wrap = WrapFor(dataDir, *j.dt, j.look.wrapBox);

  // Every picture to make, grouped by the font it is made with: a group is one thread's, so a font is never drawn
  // with by two threads at once, and one the drawing keeps open is used as it is (opening a font takes a lock and
  // about as long as drawing a label).
  struct Group {
    const std::filesystem::path* file;
    int size, outline;
    bool bold;
    TTF_Font* font;
    std::vector<std::pair<Job*, bool>> pictures;  // the job, and whether it is its outline
  };
  std::vector<Group> groups;
  for (Job& j : todo)
    for (bool outline : {false, true}) {
      if (!(outline ? j.outline : j.main)) continue;
      const int size = FontPixels(j.dt->fontSize), width = outline ? OutlinePixels(j.dt->outlineWidth) : 0;
      auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
        return x.file == j.file && x.size == size && x.outline == width && x.bold == j.dt->bold;
      });
      if (g == groups.end())
        g = groups.insert(groups.end(), {j.file, size, width, j.dt->bold, FontIfOpen(*j.file, size, j.dt->bold, width), {}});
      g->pictures.emplace_back(&j, outline);
    }
  ForEachOnThreads(groups.size(), [&groups](size_t k) {
    Group& g = groups[k];
    TTF_Font* own = g.font ? nullptr : OpenTtf(*g.file, g.size, g.outline);
    TTF_Font* f = g.font ? g.font : own;
    for (auto& [j, outline] : g.pictures) (outline ? j->outlineSurface : j->mainSurface) = TextSurface(f, *j->dt, j->wrap);
    if (own) CloseTtf(own);
  });

  // The textures, as the drawing would have made them one by one. A picture that could not be made is left to the
  // drawing, which tries once more and says why.
  for (Job& j : todo) {
    auto it = texts.end();
    if (j.main) {
      if (!j.mainSurface) {
        if (j.outlineSurface) sdl.FreeSurface(j.outlineSurface);
        continue;
      }
      TextEntry e;
      e.wrap = j.wrap;
      e.main = TextTextureOf(j.mainSurface);
      it = texts.emplace(TextKey::Of(j.look), e).first;
    } else {
      it = texts.find(j.look);
    }
    if (j.outline && j.outlineSurface) {
      it->second.outline = TextTextureOf(j.outlineSurface);
      it->second.outlineMade = true;
    }
  }
}

TextureEntry* SdlRenderBackend::Impl::PreparedTexture(const Op& op) {
  const int w = static_cast<int>(op.dst.w), h = static_cast<int>(op.dst.h);
  const uint32_t tint = static_cast<uint32_t>(op.r) << 24 | static_cast<uint32_t>(op.g) << 16 |
                        static_cast<uint32_t>(op.b) << 8 | op.a;
  const ScaledKey key{op.texture, op.src.x, op.src.y, op.src.w, op.src.h, w, h, tint};
  auto it = scaled.find(key);
  if (it == scaled.end()) {
    TextureEntry e;
    SDL_Texture* t = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_Texture* target = sdl.GetRenderTarget(renderer);
    if (t && sdl.SetRenderTarget(renderer, t) == 0) {
      // Copied, not blended: the prepared picture keeps the texture's own alpha, times the tint's.
      sdl.SetTextureBlendMode(op.tex, SDL_BLENDMODE_NONE);
      sdl.SetTextureColorMod(op.tex, op.r, op.g, op.b);
      sdl.SetTextureAlphaMod(op.tex, op.a);
      sdl.RenderSetClipRect(renderer, nullptr);
      sdl.RenderCopy(renderer, op.tex, &op.src, nullptr);
      sdl.SetRenderTarget(renderer, target);
      sdl.SetTextureBlendMode(op.tex, SDL_BLENDMODE_BLEND);
      sdl.SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      clipKnown = false;
      e.texture = t;
      e.w = w, e.h = h;
      e.serial = NextSerial(serials);
    } else if (t) {
      sdl.DestroyTexture(t);
    }
    it = scaled.emplace(key, e).first;
  }
  it->second.used = draws;
  return it->second.texture ? &it->second : nullptr;
}

void SdlRenderBackend::Impl::Forget() {
  const size_t total = sprites.size() + texts.size();
  const bool aging = draws % 32 == 0;
  if (total > kLimit || aging) {
    // Oldest first; what this draw used stays.
    std::vector<std::pair<long long, int>> order;  // (last use, which: sprites from 0 up, texts from -1 down)
    std::vector<const SpriteKey*> spriteKeys;
    std::vector<const TextKey*> textKeys;
    for (auto& [k, e] : sprites)
      if (e.used < draws) {
        order.push_back({e.used, static_cast<int>(spriteKeys.size())});
        spriteKeys.push_back(&k);
      }
    for (auto& [k, e] : texts)
      if (e.main.used < draws) {
        order.push_back({e.main.used, -1 - static_cast<int>(textKeys.size())});
        textKeys.push_back(&k);
      }
    std::sort(order.begin(), order.end());
    size_t left = total;
    std::vector<SpriteKey> goSprites;
    std::vector<TextKey> goTexts;
    for (auto [used, which] : order) {
      const long long age = draws - used;
      if (left <= kLimit && age <= (which >= 0 ? kForgetAfter : kForgetTextAfter)) continue;
      if (which >= 0) goSprites.push_back(*spriteKeys[static_cast<size_t>(which)]);
      else goTexts.push_back(*textKeys[static_cast<size_t>(-1 - which)]);
      --left;
    }
    auto drop = [this](TextureEntry& e) {
      if (!e.texture) return;
      sdl.DestroyTexture(e.texture);
      freedSince += static_cast<size_t>(e.w) * static_cast<size_t>(e.h) * 4;
    };
    for (const SpriteKey& k : goSprites) {
      auto it = sprites.find(k);
      drop(it->second);
      sprites.erase(it);
    }
    for (const TextKey& k : goTexts) {
      auto it = texts.find(k.look());
      drop(it->second.main);
      drop(it->second.outline);
      texts.erase(it);
    }
  }
  for (auto it = scaled.begin(); it != scaled.end();) {
    if (draws - it->second.used <= kForgetScaledAfter) {
      ++it;
      continue;
    }
    if (it->second.texture) {
      sdl.DestroyTexture(it->second.texture);
      freedSince += static_cast<size_t>(it->second.w) * static_cast<size_t>(it->second.h) * 4;
    }
    it = scaled.erase(it);
  }
#ifdef __GLIBC__
  // Pictures are freed in the middle of the heap, where the allocator keeps them: given back to the system.
  if (freedSince >= 256 * 1024) {
    malloc_trim(0);
    freedSince = 0;
  }
#endif
}

void SdlRenderBackend::Impl::ReleaseLayerOnly(int count) {
  for (auto& [k, e] : sprites) {
    if (!e.texture || static_cast<long long>(e.w) * e.h < kReleaseArea) continue;
    bool inLayer = false, after = false;
    for (size_t i = 0; i < ops.size() && !after; ++i) {
      if (ops[i].tex != e.texture) continue;
      if (static_cast<int>(i) < count) inLayer = true;
      else after = true;
    }
    if (!inLayer || after) continue;
    for (Op& op : ops)
      if (op.tex == e.texture) op.tex = nullptr;
    sdl.DestroyTexture(e.texture);
    freedSince += static_cast<size_t>(e.w) * static_cast<size_t>(e.h) * 4;
    e.texture = nullptr;
    e.released = true;
  }
}

// ---- the frame's operations ----

void SdlRenderBackend::Impl::CollectBackground(const DrawList& list, bool wait) {
  if (!background.running || (!wait && !background.Finished())) return;
  background.Join();
  // Only what this list draws is known to be alive: a raster of a sprite that went is let go.
  for (RasterJob& j : background.jobs) {
    const bool wanted = !sprites.count(j.key) && std::any_of(list.commands.begin(), list.commands.end(),
                                                             [&](const DrawCommand& c) {
                                                               return c.sprite && c.sprite->serial.value() == j.key.serial &&
                                                                      c.rasterW == j.key.w && c.rasterH == j.key.h;
                                                             });
    if (wanted) AddSprite(j.key, j.surface, j.error);
    else if (j.surface) sdl.FreeSurface(j.surface);
    j.surface = nullptr;
  }
  background.jobs.clear();
}

void SdlRenderBackend::Impl::RasteriseAhead(const DrawList& list) {
  CollectBackground(list, false);
  jobs.clear();
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const DrawCommand& c = list.commands[i];
    if (cmdHidden[i] == 1 || !c.sprite || (c.kind != DrawCommand::Kind::Sprite && c.kind != DrawCommand::Kind::Geometry))
      continue;
    const SpriteKey key{c.sprite, c.rasterW, c.rasterH};
    if (sprites.count(key)) continue;
    if (background.Has(key)) {
      if (!cmdHidden[i]) CollectBackground(list, true);  // shown now: waited for
      continue;
    }
    std::vector<RasterJob>& queue = cmdHidden[i] ? background.jobs : jobs;
    // Covered by an opaque fill (a closed fade): made in the background, once no batch runs there.
    if (cmdHidden[i] && background.running) continue;
    if (std::any_of(queue.begin(), queue.end(), [&](const RasterJob& j) { return j.key == key; })) continue;
    queue.push_back({key, nullptr, {}, cmdHidden[i] ? c.sprite->svg : std::string()});
  }
  // One picture is made here and now; several (a scene's first frame) on as many threads as help, each rasterising
  // on its own, the textures then made on this thread.
  if (jobs.size() < 2) return;
  ForEachOnThreads(jobs.size(), [this](size_t k) {
    RasterJob& j = jobs[k];
    j.surface = RasteriseSvg(j.key.sprite->svg, j.key.w, j.key.h, j.error);
  });
  for (RasterJob& j : jobs) AddSprite(j.key, j.surface, j.error);
  jobs.clear();
}

void SdlRenderBackend::Impl::Resolve(const DrawList& list, int w, int h) {
  ops.clear();
  verts.clear();
  const size_t n = list.commands.size();
  cmdClip.resize(n);
  cmdClipped.assign(n, 0);
  cmdHidden.assign(n, 0);
  cmdBounds.resize(n);
  const SDL_Rect output{0, 0, w, h};
  const float outW = static_cast<float>(w), outH = static_cast<float>(h);
  constexpr float kFar = 1 << 24;

  // Every command's clip and the pixels it can touch; what touches none is left out.
  bool clipped = false;
  SDL_Rect clip = output;
  for (size_t i = 0; i < n; ++i) {
    const DrawCommand& c = list.commands[i];
    if (c.kind == DrawCommand::Kind::Clip) {
      cmdHidden[i] = 1;
      if (c.w <= 0 || c.h <= 0) {
        clipped = false;
        clip = output;
      } else {
        // Edges rounded, not sizes: a viewport ending at 2129.6 ends at the same pixel however it starts.
        const int left = static_cast<int>(std::lround(c.x)), top = static_cast<int>(std::lround(c.y));
        clip = {left, top, static_cast<int>(std::lround(c.x + c.w)) - left,
                static_cast<int>(std::lround(c.y + c.h)) - top};
        clipped = true;
      }
      continue;
    }
    cmdClipped[i] = clipped;
    cmdClip[i] = clip;
    const SDL_Rect area = clipped ? Intersect(clip, output) : output;
    SDL_Rect b{};
    switch (c.kind) {
      case DrawCommand::Kind::Fill:
        b = Around(c.x, c.y, static_cast<double>(c.x) + c.w, static_cast<double>(c.y) + c.h, 1);
        break;
      case DrawCommand::Kind::Sprite:
        // A box that is not a finite size (a camera of size 0) or too far out for SDL's integer pixels is skipped.
        if (c.sprite && c.w > 0 && c.h > 0 && c.w < kFar && c.h < kFar && std::abs(c.x) < kFar && std::abs(c.y) < kFar)
          b = TurnedBox({c.x, c.y, c.w, c.h}, c.angle, c.x + c.w * 0.5, c.y + c.h * 0.5);
        break;
      case DrawCommand::Kind::Geometry: {
        if (c.count <= 0 || c.first < 0 || static_cast<size_t>(c.first) + static_cast<size_t>(c.count) > list.vertices.size())
          break;
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (int k = 0; k < c.count; ++k) {
          const DrawVertex& v = list.vertices[static_cast<size_t>(c.first + k)];
          x0 = std::min<double>(x0, v.x), x1 = std::max<double>(x1, v.x);
          y0 = std::min<double>(y0, v.y), y1 = std::max<double>(y1, v.y);
        }
        b = Around(x0, y0, x1, y1, 2);
        break;
      }
      case DrawCommand::Kind::Text:
        // Where the glyphs go is known once they are made: until then anywhere the clip allows.
        if (c.text >= 0 && c.text < static_cast<int>(list.texts.size()) && std::abs(c.x) < 1e9f &&
            std::abs(c.y) < 1e9f && std::abs(c.w) < 1e9f && std::abs(c.h) < 1e9f)
          b = area;
        break;
      case DrawCommand::Kind::Clip: break;
    }
    cmdBounds[i] = Intersect(b, area);
    if (Empty(cmdBounds[i])) cmdHidden[i] = 1;
  }

  // What a later opaque fill paints over is not drawn at all (nor rasterised): the scene under a closed fade.
  SDL_Rect covers[4];
  int coverCount = 0;
  for (size_t i = n; i-- > 0;) {
    if (cmdHidden[i]) continue;
    for (int k = 0; k < coverCount; ++k)
      if (Inside(cmdBounds[i], covers[k])) {
        cmdHidden[i] = 2;  // covered: not drawn, but shown once the cover goes
        break;
      }
    if (cmdHidden[i]) continue;
    const DrawCommand& c = list.commands[i];
    if (c.kind != DrawCommand::Kind::Fill || Byte(c.color.a) != 255) continue;
    const SDL_Rect cover = Intersect(FillCovers({c.x, c.y, c.w, c.h}), cmdClipped[i] ? Intersect(cmdClip[i], output) : output);
    if (Empty(cover)) continue;
    if (coverCount < 4) {
      covers[coverCount++] = cover;
    } else {
      int smallest = 0;
      for (int k = 1; k < 4; ++k)
        if (Area(covers[k]) < Area(covers[smallest])) smallest = k;
      if (Area(cover) > Area(covers[smallest])) covers[smallest] = cover;
    }
  }

  RasteriseAhead(list);
  MakeTextsAhead(list);

  for (size_t i = 0; i < n; ++i) {
    if (cmdHidden[i]) continue;
    const DrawCommand& c = list.commands[i];
    const SDL_Rect area = cmdClipped[i] ? Intersect(cmdClip[i], output) : output;
    Op op;
    op.clipped = cmdClipped[i];
    op.clip = cmdClip[i];
    op.bounds = cmdBounds[i];
    switch (c.kind) {
      case DrawCommand::Kind::Clip: break;
      case DrawCommand::Kind::Fill:
        op.kind = Op::Kind::Fill;
        op.r = Byte(c.color.r), op.g = Byte(c.color.g), op.b = Byte(c.color.b), op.a = Byte(c.color.a);
        op.dst = {c.x, c.y, c.w, c.h};
        if (software) op.dst = {std::trunc(c.x), std::trunc(c.y), std::trunc(c.w), std::trunc(c.h)};
        ops.push_back(op);
        break;
      case DrawCommand::Kind::Sprite: {
        TextureEntry* e = SpriteTexture(c.sprite, c.rasterW, c.rasterH, false);
        op.dst = {c.x, c.y, c.w, c.h};
        if (!e->texture && !e->released) {
          // A picture that cannot be drawn shows as a magenta box, so it is seen and not silently missing.
          op.kind = Op::Kind::Fill;
          op.r = 255, op.g = 0, op.b = 255, op.a = 255;
          ops.push_back(op);
          break;
        }
        op.kind = Op::Kind::Copy;
        op.ex = true;
        op.tex = e->texture;
        op.texture = e->serial;
        op.sprite = c.sprite;
        op.rasterW = c.rasterW, op.rasterH = c.rasterH;
        op.r = Byte(c.color.r), op.g = Byte(c.color.g), op.b = Byte(c.color.b), op.a = Byte(c.color.a);
        op.src = {static_cast<int>(std::lround(c.u0 * e->w)), static_cast<int>(std::lround(c.v0 * e->h)),
                  static_cast<int>(std::lround((c.u1 - c.u0) * e->w)),
                  static_cast<int>(std::lround((c.v1 - c.v0) * e->h))};
        if (op.src.w <= 0 || op.src.h <= 0) break;
        op.angle = c.angle;
        op.flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
        if (op.dst.w > 2 * outW || op.dst.h > 2 * outH) {
          SDL_FRect cutDst;
          SDL_Rect cutSrc;
          SDL_FPoint centre;
          if (!CutToOutput(op.dst, op.src, c.angle, c.flipX, c.flipY, outW, outH, cutDst, cutSrc, centre)) break;
          op.dst = cutDst;
          op.src = cutSrc;
          op.centre = centre;
          op.hasCentre = true;
          op.bounds = Intersect(TurnedBox(cutDst, c.angle, cutDst.x + centre.x, cutDst.y + centre.y), area);
          if (Empty(op.bounds)) break;
        }
        if (software && !op.hasCentre && op.angle == 0 && op.flip == SDL_FLIP_NONE) {
          // In whole pixels, as the software renderer copies anyway: a sprite that moved less than a pixel is no change.
          op.dst = {std::trunc(op.dst.x), std::trunc(op.dst.y), std::trunc(op.dst.w), std::trunc(op.dst.h)};
          const int dw = static_cast<int>(op.dst.w), dh = static_cast<int>(op.dst.h);
          if (dw <= 0 || dh <= 0) break;
          op.prepare = Prepares(op, w, h);
          op.bounds = Intersect(Around(op.dst.x, op.dst.y, op.dst.x + op.dst.w, op.dst.y + op.dst.h, 1), area);
          if (Empty(op.bounds)) break;
        }
        ops.push_back(op);
        break;
      }
      case DrawCommand::Kind::Geometry: {
        TextureEntry* e = c.sprite ? SpriteTexture(c.sprite, c.rasterW, c.rasterH, false) : nullptr;
        const bool broken = e && !e->texture && !e->released;  // magenta, as a simple sprite that cannot be drawn
        op.kind = Op::Kind::Geometry;
        if (e && (e->texture || e->released)) {
          op.tex = e->texture;
          op.texture = e->serial;
          op.sprite = c.sprite;
          op.rasterW = c.rasterW, op.rasterH = c.rasterH;
        }
        op.first = static_cast<int>(verts.size());
        op.count = c.count;
        for (int k = 0; k < c.count; ++k) {
          const DrawVertex& v = list.vertices[static_cast<size_t>(c.first + k)];
          const SDL_Color col = broken ? SDL_Color{255, 0, 255, 255}
                                       : SDL_Color{Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a)};
          verts.push_back(SDL_Vertex{SDL_FPoint{v.x, v.y}, col, SDL_FPoint{v.u, v.v}});
        }
        ops.push_back(op);
        break;
      }
      case DrawCommand::Kind::Text: {
        const DrawText& dt = list.texts[static_cast<size_t>(c.text)];
        const int wrapBox = WrapBoxOf(dt, c);
        const bool outlined = Outlined(dt);
        TextEntry* t = TextTexture(dt, wrapBox, outlined);
        const TextureEntry& main = t->main;
        if (!main.texture) break;
        const int col = static_cast<int>(dt.alignment) % 3, row = static_cast<int>(dt.alignment) / 3;
        float x = col == 0 ? c.x : (col == 1 ? c.x + (c.w - main.w) * 0.5f : c.x + c.w - main.w);
        float y = row == 0 ? c.y : (row == 1 ? c.y + (c.h - main.h) * 0.5f : c.y + c.h - main.h);
        x = std::round(x);
        y = std::round(y);
        op.kind = Op::Kind::Copy;
        if (outlined && t->outline.texture) {
          Op o = op;
          o.tex = t->outline.texture;
          o.texture = t->outline.serial;
          o.r = Byte(dt.outlineColor.r), o.g = Byte(dt.outlineColor.g), o.b = Byte(dt.outlineColor.b);
          o.a = Byte(dt.outlineColor.a * c.color.a);
          o.src = {0, 0, t->outline.w, t->outline.h};
          o.dst = {x - dt.outlineWidth, y - dt.outlineWidth, static_cast<float>(t->outline.w),
                   static_cast<float>(t->outline.h)};
          o.bounds = Intersect(Around(o.dst.x, o.dst.y, o.dst.x + o.dst.w, o.dst.y + o.dst.h, 1), area);
          o.prepare = software && Prepares(o, w, h);
          if (!Empty(o.bounds)) ops.push_back(o);
        }
        op.tex = main.texture;
        op.texture = main.serial;
        op.r = Byte(dt.color.r), op.g = Byte(dt.color.g), op.b = Byte(dt.color.b);
        op.a = Byte(dt.color.a * c.color.a);
        op.src = {0, 0, main.w, main.h};
        op.dst = {x, y, static_cast<float>(main.w), static_cast<float>(main.h)};
        op.bounds = Intersect(Around(op.dst.x, op.dst.y, op.dst.x + op.dst.w, op.dst.y + op.dst.h, 1), area);
        op.prepare = software && Prepares(op, w, h);
        if (!Empty(op.bounds)) ops.push_back(op);
        break;
      }
    }
  }
}

// ---- drawing ----

void SdlRenderBackend::Impl::SetClip(const Op& op) {
  if (clipKnown && clipOn == op.clipped && (!op.clipped || SameRect(clipNow, op.clip))) return;
  sdl.RenderSetClipRect(renderer, op.clipped ? &op.clip : nullptr);
  clipKnown = true;
  clipOn = op.clipped;
  clipNow = op.clip;
}

void SdlRenderBackend::Impl::NoClip() {
  sdl.RenderSetClipRect(renderer, nullptr);
  clipKnown = true;
  clipOn = false;
}

void SdlRenderBackend::Impl::Exec(Op& op, const SDL_Vertex* v, const SDL_Rect* within) {
  if (op.sprite && !op.tex) {
    // A raster let go while the static layer held it: made again at the same size, under the same serial.
    TextureEntry* e = SpriteTexture(op.sprite, op.rasterW, op.rasterH);
    if (!e->texture) return;
    op.tex = e->texture;
  }
  // Made before the clip is set: making it draws into a target of its own, which resets the clip.
  TextureEntry* prepared = op.kind == Op::Kind::Copy && op.prepare ? PreparedTexture(op) : nullptr;
  if (within) {
    const SDL_Rect clip = op.clipped ? Intersect(op.clip, *within) : *within;
    if (Empty(clip)) return;
    sdl.RenderSetClipRect(renderer, &clip);
    clipKnown = false;
  } else {
    SetClip(op);
  }
  switch (op.kind) {
    case Op::Kind::Fill: {
      if (op.a != 255 && output && !sdl.GetRenderTarget(renderer)) {
        // Blended into the output's pixels here, as SDL would, in a fraction of its time; the clip as SDL cuts it
        // (the box in whole pixels, at least one each way).
        auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1e9f, 1e9f)); };
        SDL_Rect box{whole(op.dst.x), whole(op.dst.y), std::max(whole(op.dst.w), 1), std::max(whole(op.dst.h), 1)};
        if (within) box = Intersect(box, op.clipped ? Intersect(op.clip, *within) : *within);
        else if (op.clipped) box = Intersect(box, op.clip);
        sdl.RenderFlush(renderer);
        if (Empty(box) || BlendFill(output, box, op.r, op.g, op.b, op.a)) break;
      }
      // An opaque fill paints its colour whatever is below, blended or not: unblended it is a plain fill, many times
      // faster in software.
      const SDL_BlendMode blend = op.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
      if (blend != drawBlend) sdl.SetRenderDrawBlendMode(renderer, blend);
      drawBlend = blend;
      sdl.SetRenderDrawColor(renderer, op.r, op.g, op.b, op.a);
      sdl.RenderFillRectF(renderer, &op.dst);
      break;
    }
    case Op::Kind::Copy:
      if (prepared) {
        sdl.RenderCopyF(renderer, prepared->texture, nullptr, &op.dst);
        break;
      }
      sdl.SetTextureColorMod(op.tex, op.r, op.g, op.b);
      sdl.SetTextureAlphaMod(op.tex, op.a);
      if (op.ex)
        sdl.RenderCopyExF(renderer, op.tex, &op.src, &op.dst, op.angle, op.hasCentre ? &op.centre : nullptr,
                          static_cast<SDL_RendererFlip>(op.flip));
      else
        sdl.RenderCopyF(renderer, op.tex, &op.src, &op.dst);
      break;
    case Op::Kind::Geometry:
      // The vertices carry the tint; a simple sprite drawn earlier from the same raster left its own in the
      // texture's modulation.
      if (op.tex) {
        sdl.SetTextureColorMod(op.tex, 255, 255, 255);
        sdl.SetTextureAlphaMod(op.tex, 255);
      } else if (drawBlend != SDL_BLENDMODE_BLEND) {
        // Untextured triangles blend by the renderer's draw mode, which an opaque fill before may have turned off.
        sdl.SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        drawBlend = SDL_BLENDMODE_BLEND;
      }
      sdl.RenderGeometry(renderer, op.tex, v + op.first, op.count, nullptr, 0);
      break;
  }
  ++stats.opsDrawn;
}

void SdlRenderBackend::Impl::DrawWhole(int w, int h) {
  NoClip();
  int from = 0;
  if (layerValid) {
    sdl.RenderCopy(renderer, layer, nullptr, nullptr);
    from = layerOps;
  } else if (ops.empty() || ops[0].kind != Op::Kind::Fill || ops[0].a != 255 || ops[0].clipped ||
             !Inside(SDL_Rect{0, 0, w, h}, FillCovers(ops[0].dst))) {
    // (Not when the first operation paints every pixel anyway: the frame's black.)
    sdl.SetRenderDrawColor(renderer, 0, 0, 0, 255);
    sdl.RenderClear(renderer);
  }
  sdl.SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  drawBlend = SDL_BLENDMODE_BLEND;
  for (size_t k = static_cast<size_t>(from); k < ops.size(); ++k) Exec(ops[k], verts.data());
  NoClip();
  changedWhole = true;
  stats.whole = true;
  stats.pixelsChanged = static_cast<long long>(w) * h;
  stats.rectangles = 1;
}

bool SdlRenderBackend::Impl::BuildLayer(int count, int w, int h) {
  if (!layer || layerW != w || layerH != h) {
    if (layer) sdl.DestroyTexture(layer);
    layer = sdl.CreateTexture(renderer, pixelFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    layerW = w, layerH = h;
    if (!layer) {
      layers = false;  // the renderer cannot: every frame is drawn whole
      return false;
    }
    sdl.SetTextureBlendMode(layer, SDL_BLENDMODE_NONE);
  }
  if (sdl.SetRenderTarget(renderer, layer) != 0) {
    layers = false;
    return false;
  }
  clipKnown = false;
  NoClip();
  sdl.SetRenderDrawColor(renderer, 0, 0, 0, 255);
  sdl.RenderClear(renderer);
  sdl.SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  drawBlend = SDL_BLENDMODE_BLEND;
  const int drawn = stats.opsDrawn;
  for (int k = 0; k < count; ++k) Exec(ops[static_cast<size_t>(k)], verts.data());
  stats.opsDrawn = drawn;
  sdl.SetRenderTarget(renderer, nullptr);
  clipKnown = false;
  layerValid = true;
  layerOps = count;
  layerBuiltAt = draws;
  stats.staticLayerBuilt = true;
  ReleaseLayerOnly(count);
  return true;
}

// The rectangles to draw again: where an operation after the layer came, went or changed since the last frame. The
// operations they touch are drawn again, cut to them; one that cannot be cut exactly is drawn whole, so the
// rectangles grow until they hold it (else the pixels it covers outside them would be painted twice). False when that
// is most of the picture.
bool SdlRenderBackend::Impl::PlanChanges(int w, int h) {
  changed.Clear();
  const int n = static_cast<int>(ops.size()), pn = static_cast<int>(lastOps.size());
  auto same = [&](int a, int b) { return SameOp(lastOps[static_cast<size_t>(a)], lastVerts.data(), ops[static_cast<size_t>(b)], verts.data()); };
  auto gone = [&](int a) { changed.Add(lastOps[static_cast<size_t>(a)].bounds); };
  auto came = [&](int b) { changed.Add(ops[static_cast<size_t>(b)].bounds); };
  // Operations matched in order (an idea released, another gone: the rest shift by one), looking a few ahead.
  constexpr int kLook = 8;
  int i = layerOps, j = layerOps;
  while (i < pn || j < n) {
    if (i < pn && j < n && same(i, j)) {
      ++i, ++j;
      continue;
    }
    if (i >= pn) {
      came(j++);
      continue;
    }
    if (j >= n) {
      gone(i++);
      continue;
    }
    int skipOld = 0, skipNew = 0;
    for (int d = 1; d <= kLook && i + d < pn; ++d)
      if (same(i + d, j)) {
        skipOld = d;
        break;
      }
    for (int d = 1; d <= kLook && j + d < n; ++d)
      if (same(i, j + d)) {
        skipNew = d;
        break;
      }
    if (skipOld > 0 && (skipNew == 0 || skipOld <= skipNew)) {
      for (int d = 0; d < skipOld; ++d) gone(i + d);
      i += skipOld;
    } else if (skipNew > 0) {
      for (int d = 0; d < skipNew; ++d) came(j + d);
      j += skipNew;
    } else {
      gone(i++);
      came(j++);
    }
  }
  drawMark.assign(static_cast<size_t>(n), 0);
  for (bool grew = true; grew;) {
    grew = false;
    for (int k = layerOps; k < n; ++k) {
      const Op& op = ops[static_cast<size_t>(k)];
      if (drawMark[static_cast<size_t>(k)] || !changed.Touches(op.bounds)) continue;
      drawMark[static_cast<size_t>(k)] = 1;
      if (!CutsExactly(op) && !changed.Holds(op.bounds)) {
        changed.Add(op.bounds);
        grew = true;
      }
    }
  }
  return changed.TotalArea() * 2 <= static_cast<long long>(w) * h;
}

void SdlRenderBackend::Impl::DrawChanges() {
  NoClip();
  for (size_t r = 0; r < changed.size(); ++r) sdl.RenderCopy(renderer, layer, &changed[r], &changed[r]);
  sdl.SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  drawBlend = SDL_BLENDMODE_BLEND;
  for (size_t k = static_cast<size_t>(layerOps); k < ops.size(); ++k) {
    if (!drawMark[k]) continue;
    if (!CutsExactly(ops[k])) {
      Exec(ops[k], verts.data());
      continue;
    }
    // The rectangles do not overlap, so no pixel is painted twice.
    for (size_t r = 0; r < changed.size(); ++r)
      if (Overlaps(changed[r], ops[k].bounds)) Exec(ops[k], verts.data(), &changed[r]);
  }
  NoClip();
  changedWhole = false;
  changedList.assign(changed.data(), changed.data() + changed.size());
  stats.whole = false;
  stats.pixelsChanged = changed.TotalArea();
  stats.rectangles = static_cast<int>(changed.size());
}

bool SdlRenderBackend::Draw(const DrawList& list) {
  Impl& m = *impl_;
  m.stats = {};
  m.changedList.clear();
  m.changedWhole = false;
  if (!renderer_) return false;
  m.renderer = renderer_;
  const int w = width(), h = height();
  const bool sameSize = m.pictureValid && w == m.pictureW && h == m.pictureH;
  if (m.incremental) {
    m.serialsNow.clear();
    for (const DrawCommand& c : list.commands) m.serialsNow.push_back(c.sprite ? c.sprite->serial.value() : 0);
    if (sameSize && list == m.lastList && m.serialsNow == m.lastSerials) return false;
  }
  ++m.draws;
  if (m.incremental) {
    m.lastList = list;
    std::swap(m.lastSerials, m.serialsNow);
  }
  m.Resolve(list, w, h);
  const int n = static_cast<int>(m.ops.size());
  m.stats.ops = n;
  int prefix = 0;
  if (sameSize)
    while (prefix < n && prefix < static_cast<int>(m.lastOps.size()) &&
           SameOp(m.ops[static_cast<size_t>(prefix)], m.verts.data(), m.lastOps[static_cast<size_t>(prefix)],
                  m.lastVerts.data()))
      ++prefix;
  auto finish = [&](bool changed) {
    // What the frame queued to be made in the background starts once the frame is drawn: started before, its
    // threads' allocations held up the frame's first touches of the output's fresh pixels.
    if (!m.background.running && !m.background.jobs.empty()) m.background.Start();
    if (changed) {
      m.pictureValid = true;
      m.pictureW = w, m.pictureH = h;
      std::swap(m.ops, m.lastOps);
      std::swap(m.verts, m.lastVerts);
    }
    m.stats.changed = changed;
    m.stats.staticOps = m.layerValid ? m.layerOps : 0;
    m.Forget();
    return changed;
  };
  if (!m.incremental) {
    m.layerValid = false;
    m.DrawWhole(w, h);
    return finish(true);
  }
  if (sameSize && prefix == n && static_cast<int>(m.lastOps.size()) == n) return finish(false);

  // The static layer: the operations that stayed the same at the start of the list for the last few frames.
  m.prefixHistory[static_cast<size_t>(m.historyAt)] = prefix;
  m.historyAt = (m.historyAt + 1) % Impl::kMostPatience;
  m.historyCount = std::min(m.historyCount + 1, Impl::kMostPatience);
  if (m.layerValid && (!sameSize || m.layerOps > prefix)) {
    m.layerValid = false;
    const long long lived = m.draws - m.layerBuiltAt;
    m.layerPatience = lived < 4 * m.layerPatience ? std::min(2 * m.layerPatience, Impl::kMostPatience) : 8;
  }
  if (m.layers && m.historyCount >= m.layerPatience) {
    int steady = n;
    for (int k = 1; k <= m.layerPatience; ++k)
      steady = std::min(steady, m.prefixHistory[static_cast<size_t>((m.historyAt - k + Impl::kMostPatience) % Impl::kMostPatience)]);
    // Made when there is none, and made again when more has stood still since.
    if (steady > 0 && (!m.layerValid || steady > m.layerOps)) m.BuildLayer(steady, w, h);
  }
  if (m.keepsPicture && sameSize && m.layerValid && m.PlanChanges(w, h)) m.DrawChanges();
  else m.DrawWhole(w, h);
  return finish(true);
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
  Attach(r, true, SDL_PIXELFORMAT_ARGB8888, surface_);
}

OffscreenRenderBackend::~OffscreenRenderBackend() {
  ReleaseTextures();
  if (renderer_) sdl.DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_) sdl.FreeSurface(surface_);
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
