#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/render/RenderBackend.h"
#include "runtime/render/SdlLibraries.h"
#include "runtime/render/Workers.h"

namespace qr {
namespace {

// SDL_image rasterises a picture on one thread, and its time grows with the area: a full-screen background takes
// some 45 ms, longer than everything else a first frame shows together. A picture this large is cut into bands,
// each rasterised on its own thread from the same picture framed to the band, and the bands put together.
constexpr long long kBandArea = 512 * 512;
// The cut depends on the size alone, never on the machine, so the picture is the same everywhere.
constexpr int kBandSide = 128;

SDL_Surface* RasteriseWhole(const std::string& svg, int width, int height, std::string& error) {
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

// The root element's frame: where its tag's attributes are, its size and its view box. Only a frame that
// re-framing keeps exact is read: a size in plain numbers or px and a view box of the same shape (so no alignment
// moves the picture), nothing that would fit it otherwise.
struct RootFrame {
  size_t tagStart = 0, attrsEnd = 0;  // "<svg" and the tag's closing ">" (or "/>")
  std::string otherAttributes;        // every attribute but the three re-written, as written
  double width = 0, height = 0;
  double vx = 0, vy = 0, vw = 0, vh = 0;
};

std::optional<double> PlainLength(const std::string& s) {
  const char* p = s.c_str();
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  if (end == p || !(v > 0) || !std::isfinite(v)) return std::nullopt;
  std::string rest(end);
  rest.erase(std::remove_if(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t'; }), rest.end());
  if (!rest.empty() && rest != "px") return std::nullopt;
  return v;
}

bool ViewBox(const std::string& s, RootFrame& f) {
  double v[4];
  const char* p = s.c_str();
  for (double& x : v) {
    while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    char* end = nullptr;
    x = std::strtod(p, &end);
    if (end == p || !std::isfinite(x)) return false;
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  if (*p) return false;
  f.vx = v[0], f.vy = v[1], f.vw = v[2], f.vh = v[3];
  return f.vw > 0 && f.vh > 0;
}

std::optional<RootFrame> ReadRoot(const std::string& svg) {
  RootFrame f;
  for (size_t at = svg.find("<svg"); at != std::string::npos; at = svg.find("<svg", at + 4)) {
    const char next = at + 4 < svg.size() ? svg[at + 4] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r') {
      f.tagStart = at;
      break;
    }
    if (next == '>' || next == '/') return std::nullopt;  // no size to read
  }
  if (svg.compare(f.tagStart, 4, "<svg") != 0) return std::nullopt;
  bool haveW = false, haveH = false, haveBox = false;
  size_t i = f.tagStart + 4;
  while (true) {
    while (i < svg.size() && std::strchr(" \t\r\n", svg[i])) ++i;
    if (i >= svg.size()) return std::nullopt;
    if (svg[i] == '>' || svg[i] == '/') {
      f.attrsEnd = i;
      break;
    }
    const size_t nameStart = i;
    while (i < svg.size() && !std::strchr(" \t\r\n=>/", svg[i])) ++i;
    const std::string name = svg.substr(nameStart, i - nameStart);
    while (i < svg.size() && std::strchr(" \t\r\n", svg[i])) ++i;
    if (i >= svg.size() || svg[i] != '=') return std::nullopt;
    ++i;
    while (i < svg.size() && std::strchr(" \t\r\n", svg[i])) ++i;
    if (i >= svg.size() || (svg[i] != '"' && svg[i] != '\'')) return std::nullopt;
    const char quote = svg[i++];
    const size_t close = svg.find(quote, i);
    if (close == std::string::npos) return std::nullopt;
    const std::string value = svg.substr(i, close - i);
    i = close + 1;
    if (name == "width") {
      const auto v = PlainLength(value);
      if (!v) return std::nullopt;
      f.width = *v, haveW = true;
    } else if (name == "height") {
      const auto v = PlainLength(value);
      if (!v) return std::nullopt;
      f.height = *v, haveH = true;
    } else if (name == "viewBox") {
      if (!ViewBox(value, f)) return std::nullopt;
      haveBox = true;
    } else if (name == "preserveAspectRatio" || name == "x" || name == "y" || name == "transform") {
      return std::nullopt;
    } else {
      f.otherAttributes += " " + svg.substr(nameStart, i - nameStart);
    }
  }
  if (!haveW || !haveH || !haveBox) return std::nullopt;
  // The same shape: the view box fills the size exactly, as it will fill each band's.
  if (std::abs(f.width / f.height - f.vw / f.vh) > 1e-9 * (f.width / f.height)) return std::nullopt;
  return f;
}

std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

SDL_Surface* RasteriseSvg(const std::string& svg, int width, int height, std::string& error) {
  if (width < 1 || height < 1 || width > kMaxRasterSide || height > kMaxRasterSide) {
    error = "cannot rasterise at " + std::to_string(width) + "x" + std::to_string(height) + " pixels (1 to " +
            std::to_string(kMaxRasterSide) + " a side)";
    return nullptr;
  }
  if (!LoadSdlLibraries(error)) return nullptr;
  if (static_cast<long long>(width) * height < kBandArea) return RasteriseWhole(svg, width, height, error);
  const std::optional<RootFrame> root = ReadRoot(svg);
  if (!root) return RasteriseWhole(svg, width, height, error);

  // SDL_image's own arithmetic (in float): one scale for both sides, the smaller, and each side rounded up. The
  // bands run across the side that decides the scale, so every band is asked the same way and scales the same.
  const float w = static_cast<float>(root->width), h = static_cast<float>(root->height);
  const float scaleX = static_cast<float>(width) / w, scaleY = static_cast<float>(height) / h;
  const bool rows = scaleX <= scaleY;
  const float scale = std::min(scaleX, scaleY);
  const int outW = static_cast<int>(std::ceil(w * scale)), outH = static_cast<int>(std::ceil(h * scale));
  const int across = rows ? outH : outW;  // the side cut into bands
  const int bands = (across + kBandSide - 1) / kBandSide;
  if (bands < 2) return RasteriseWhole(svg, width, height, error);

  struct Band {
    int from = 0, count = 0;
    SDL_Surface* surface = nullptr;
    std::string error;
  };
  std::vector<Band> parts(static_cast<size_t>(bands));
  for (int b = 0; b < bands; ++b) {
    parts[static_cast<size_t>(b)].from = b * kBandSide;
    parts[static_cast<size_t>(b)].count = std::min(kBandSide, across - b * kBandSide);
  }
  auto rasterise = [&](Band& band) {
    // The band's length in the picture's units, half a pixel short so that rounding up gives exactly its pixels;
    // what lies in that last half pixel is drawn all the same, as the rasteriser fills the whole surface.
    const double scaled = static_cast<double>(scale);
    const double from = band.from / scaled, length = (band.count - 0.5) / scaled;
    const double boxPerUnit = rows ? root->vh / root->height : root->vw / root->width;
    std::string frame = "<svg" + root->otherAttributes + " preserveAspectRatio=\"none\"";
    if (rows) {
      frame += " width=\"" + Number(root->width) + "\" height=\"" + Number(length) + "\" viewBox=\"" +
               Number(root->vx) + " " + Number(root->vy + from * boxPerUnit) + " " + Number(root->vw) + " " +
               Number(length * boxPerUnit) + "\"";
    } else {
      frame += " width=\"" + Number(length) + "\" height=\"" + Number(root->height) + "\" viewBox=\"" +
               Number(root->vx + from * boxPerUnit) + " " + Number(root->vy) + " " + Number(length * boxPerUnit) +
               " " + Number(root->vh) + "\"";
    }
    std::string text = svg.substr(0, root->tagStart) + frame + svg.substr(root->attrsEnd);
    // Asked one pixel longer across the band, so that the side the bands run along decides the scale, as it does
    // for the whole picture.
    band.surface = rows ? RasteriseWhole(text, width, band.count + 1, band.error)
                        : RasteriseWhole(text, band.count + 1, height, band.error);
  };
  ForEachOnThreads(parts.size(), [&](size_t k) { rasterise(parts[k]); });

  // Each band must be the piece of the whole it stands for; if any is not, the picture is made in one piece.
  SDL_Surface* whole = nullptr;
  bool fits = true;
  for (const Band& band : parts) {
    const SDL_Surface* s = band.surface;
    fits = fits && s && (rows ? s->w == outW && s->h == band.count : s->w == band.count && s->h == outH) &&
           s->format->BytesPerPixel == 4 && s->format->format == parts.front().surface->format->format;
  }
  if (fits) whole = sdl.CreateRGBSurfaceWithFormat(0, outW, outH, 32, parts.front().surface->format->format);
  if (whole) {
    auto* to = static_cast<unsigned char*>(whole->pixels);
    for (const Band& band : parts) {
      const SDL_Surface* s = band.surface;
      const auto* from = static_cast<const unsigned char*>(s->pixels);
      // A band of rows starts band.from rows down, a band of columns band.from pixels in.
      const size_t start = rows ? static_cast<size_t>(band.from) * whole->pitch : static_cast<size_t>(band.from) * 4;
      for (int y = 0; y < s->h; ++y)
        std::memcpy(to + start + static_cast<size_t>(y) * whole->pitch, from + static_cast<size_t>(y) * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    }
  }
  for (Band& band : parts)
    if (band.surface) sdl.FreeSurface(band.surface);
  return whole ? whole : RasteriseWhole(svg, width, height, error);
}

}  // namespace qr
