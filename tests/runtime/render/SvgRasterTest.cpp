#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/render/RenderBackend.h"
#include "runtime/render/SdlLibraries.h"
#include "support/TestSupport.h"

namespace {

// SDL_image's raster of the picture in one piece: what a banded raster must equal.
SDL_Surface* InOnePiece(const std::string& svg, int w, int h) {
  SDL_RWops* rw = qr::sdl.RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* s = qr::img.LoadSizedSVG_RW(rw, w, h);
  qr::sdl.RWclose(rw);
  return s;
}

std::string ReadData(const std::string& relative) {
  std::ifstream in(testing_support::DataDir() / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Difference {
  int largest = 0;      // on any channel, alpha included
  long long pixels = 0;  // that differ by more than a rounding step
};

Difference Compare(const SDL_Surface* a, const SDL_Surface* b) {
  Difference d;
  for (int y = 0; y < a->h; ++y) {
    const auto* ra = static_cast<const unsigned char*>(a->pixels) + static_cast<size_t>(y) * a->pitch;
    const auto* rb = static_cast<const unsigned char*>(b->pixels) + static_cast<size_t>(y) * b->pitch;
    for (int x = 0; x < a->w; ++x) {
      int most = 0;
      for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(ra[4 * x + c] - rb[4 * x + c]));
      d.largest = std::max(d.largest, most);
      d.pixels += most > 2;
    }
  }
  return d;
}

// The picture made by RasteriseSvg against SDL_image's in one piece: how far apart they are, or nothing (with the
// failure told) when either is missing or they differ in size or format.
std::optional<Difference> AgainstOnePiece(const std::string& svg, int w, int h) {
  std::string error;
  SDL_Surface* made = qr::RasteriseSvg(svg, w, h, error);
  SDL_Surface* whole = InOnePiece(svg, w, h);
  std::optional<Difference> d;
  if (!made || !whole) ADD_FAILURE() << "no picture: " << error;
  else if (made->w != whole->w || made->h != whole->h || made->format->format != whole->format->format)
    ADD_FAILURE() << made->w << "x" << made->h << " against " << whole->w << "x" << whole->h << " in one piece";
  else d = Compare(made, whole);
  if (made) qr::sdl.FreeSurface(made);
  if (whole) qr::sdl.FreeSurface(whole);
  return d;
}

const char* const kStrokesAndGradient = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="400" viewBox="0 0 320 200">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="200" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#203040"/><stop offset="1" stop-color="#F0E0A0"/></linearGradient></defs>
  <rect width="320" height="200" fill="url(#g)"/>
  <circle cx="160" cy="100" r="90" fill="none" stroke="#FF8000" stroke-width="7"/>
  <path d="M0 3 L320 197 M320 3 L0 197" stroke="#102030" stroke-width="2.5" stroke-dasharray="9 4"/>
  <ellipse cx="60" cy="150" rx="50" ry="30" fill="#40A060" fill-opacity="0.6"/>
</svg>)svg";

TEST(SvgRaster, ALargePictureInBandsIsThePictureInOnePiece) {
  std::string loading;
  ASSERT_TRUE(qr::LoadSdlLibraries(loading)) << loading;
  const std::string menu = ReadData("sprites/menu/background.svg");
  const std::string tall = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="500" viewBox="0 0 100 500">
    <rect x="10" y="10" width="80" height="480" rx="20" fill="#3366CC" stroke="#000" stroke-width="4"/>
    <circle cx="50" cy="250" r="45" fill="#FFCC00"/></svg>)";
  // A band is the picture moved by the band's start in its own units. At a whole scale that move is exact and the
  // bands are the picture to a rounding step; at any other scale an edge that falls exactly on one of the
  // rasteriser's five samples a pixel row can land on either side of it, so one row of such an edge may differ
  // by a fifth of a pixel's cover (51 of 255). A band misplaced by even a pixel differs everywhere.
  constexpr int kRounding = 2, kOneSample = 52;  // the largest difference on any channel
  struct Case {
    const char* name;
    std::string svg;
    int w, h;
    int largest;
  } cases[] = {
      {"the menu's background at the screen's size (cut in rows)", menu, 1280, 720, kRounding},
      {"the menu's background in a wider box (its height decides: cut in columns)", menu, 2000, 720, kRounding},
      {"the menu's background in a square box", menu, 1000, 1000, kOneSample},
      {"strokes, dashes and a gradient across every band, at an odd size", kStrokesAndGradient, 1111, 697, kOneSample},
      {"a tall picture (cut in columns)", tall, 600, 1800, kOneSample},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (const std::optional<Difference> d = AgainstOnePiece(c.svg, c.w, c.h)) {
      EXPECT_LE(d->largest, c.largest);
      // A few lines of such edges at most, where a misplaced band would be a hundred lines or more.
      EXPECT_LE(d->pixels, 4LL * std::max(c.w, c.h));
    }
  }
}

TEST(SvgRaster, APictureThatCannotBeFramedExactlyIsMadeInOnePiece) {
  std::string loading;
  ASSERT_TRUE(qr::LoadSdlLibraries(loading)) << loading;
  // Each of these frames its picture in a way a band would not keep (alignment, units, no view box, a view box of
  // another shape), or is too small to cut: the raster is SDL_image's own, pixel for pixel.
  const std::string body = R"(><rect width="300" height="200" fill="#336699"/><circle cx="150" cy="100" r="80" fill="#FFCC00" stroke="#000" stroke-width="3"/></svg>)";
  const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" )";
  struct Case {
    const char* name;
    std::string svg;
    int w, h;
  } cases[] = {
      {"an alignment of its own", open + R"(width="300" height="200" viewBox="0 0 300 200" preserveAspectRatio="xMinYMin slice")" + body, 1200, 800},
      {"a size in millimetres", open + R"(width="300mm" height="200mm" viewBox="0 0 300 200")" + body, 1200, 800},
      {"no view box", open + R"(width="300" height="200")" + body, 1200, 800},
      {"a view box of another shape", open + R"(width="300" height="200" viewBox="0 0 300 300")" + body, 1200, 800},
      {"no size", open + R"(viewBox="0 0 300 200")" + body, 1200, 800},
      {"small", open + R"(width="300" height="200" viewBox="0 0 300 200")" + body, 300, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (const std::optional<Difference> d = AgainstOnePiece(c.svg, c.w, c.h)) {
      EXPECT_EQ(d->largest, 0);
    }
  }
}

TEST(SvgRaster, ABrokenLargePictureIsRefusedWithItsReason) {
  std::string loading;
  ASSERT_TRUE(qr::LoadSdlLibraries(loading)) << loading;
  std::string error;
  EXPECT_EQ(qr::RasteriseSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100")", 1000, 1000, error), nullptr);
  EXPECT_NE(error.find("not a drawable SVG picture"), std::string::npos) << error;
}

TEST(SvgRaster, ADashedOutlineWithCurvesIsTheSameEveryTime) {
  std::string loading;
  ASSERT_TRUE(qr::LoadSdlLibraries(loading)) << loading;
  // SDL_image strokes each dash of a curved outline from memory it never wrote: left to the heap, the picture
  // changed from one call to the next (most calls, with other pictures made in between).
  const std::string dashed = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="160" viewBox="0 0 200 160">
    <rect x="20" y="30" width="70" height="110" rx="10" fill="#FFFFFF" fill-opacity="0.35" stroke="#FFFFFF"
          stroke-width="5" stroke-dasharray="12 8"/>
    <rect x="70" y="60" width="110" height="70" rx="10" fill="#FFFFFF" stroke="#2F3A4F" stroke-width="4"/>
    <path d="M55 22 C 85 4, 130 10, 150 40" fill="none" stroke="#F2A541" stroke-width="7" stroke-linecap="round"/>
  </svg>)";
  std::string error;
  SDL_Surface* first = qr::RasteriseSvg(dashed, 220, 176, error);
  ASSERT_TRUE(first) << error;
  int differing = 0;
  for (int i = 0; i < 60; ++i) {
    if (i % 10 == 0) qr::sdl.FreeSurface(qr::RasteriseSvg(kStrokesAndGradient, 1111, 697, error));
    SDL_Surface* again = qr::RasteriseSvg(dashed, 220, 176, error);
    ASSERT_TRUE(again) << error;
    differing += Compare(again, first).largest > 0;
    qr::sdl.FreeSurface(again);
  }
  qr::sdl.FreeSurface(first);
  EXPECT_EQ(differing, 0);
}

}  // namespace
