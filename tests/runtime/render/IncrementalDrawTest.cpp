// The window draws incrementally (frames equal to the last skipped, a static layer, only the changed rectangles
// drawn again); every frame must still come out pixel for pixel as drawing it whole does. Each case is a short
// animation of draw lists, drawn by an incremental and a whole backend side by side.
#include <cmath>
#include <cstring>
#include <random>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/render/RenderBackend.h"
#include "runtime/render/SdlLibraries.h"

using namespace qr;

namespace {

constexpr int kW = 320, kH = 180;

std::shared_ptr<Sprite> MakeSprite(const char* path, const char* svg) {
  auto s = std::make_shared<Sprite>();
  s->path = path;
  s->svg = svg;
  s->width = s->height = 1;
  return s;
}

// A square with a soft edge and a marked corner, so that turns, flips and blending all show in the pixels.
const Sprite* Marked() {
  static auto s = MakeSprite("test/marked.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">
    <rect width="40" height="40" fill="#3080F0" fill-opacity="0.8"/><rect width="14" height="14" fill="#F0D020"/>
    <circle cx="28" cy="28" r="9" fill="#202020" fill-opacity="0.5"/></svg>)");
  return s.get();
}

const Sprite* Sky() {
  static auto s = MakeSprite("test/sky.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180">
    <rect width="320" height="180" fill="#BFE3F5"/><ellipse cx="90" cy="150" rx="120" ry="50" fill="#B9DDC6"/>
    <circle cx="260" cy="40" r="30" fill="#FFF3B0" fill-opacity="0.6"/></svg>)");
  return s.get();
}

struct Frame {
  DrawList list;
  void Fill(float x, float y, float w, float h, Color c) {
    DrawCommand d;
    d.kind = DrawCommand::Kind::Fill;
    d.x = x, d.y = y, d.w = w, d.h = h;
    d.color = c;
    list.commands.push_back(d);
  }
  DrawCommand& Sprite(const qr::Sprite* s, float x, float y, float w, float h, Color c = Color::White()) {
    DrawCommand d;
    d.kind = DrawCommand::Kind::Sprite;
    d.sprite = s;
    d.x = x, d.y = y, d.w = w, d.h = h;
    d.rasterW = std::max(1, static_cast<int>(std::min(w, 4096.0f)));
    d.rasterH = std::max(1, static_cast<int>(std::min(h, 4096.0f)));
    d.color = c;
    list.commands.push_back(d);
    return list.commands.back();
  }
  void Clip(float x, float y, float w, float h) {
    DrawCommand d;
    d.kind = DrawCommand::Kind::Clip;
    d.x = x, d.y = y, d.w = w, d.h = h;
    list.commands.push_back(d);
  }
  void Text(const std::string& text, float x, float y, Color c) {
    DrawText t;
    t.text = text;
    t.fontSize = 16;
    t.color = c;
    t.outlineWidth = 1;
    t.outlineColor = Color::Black();
    DrawCommand d;
    d.kind = DrawCommand::Kind::Text;
    d.x = x, d.y = y, d.w = 200, d.h = 24;
    d.text = static_cast<int>(list.texts.size());
    list.texts.push_back(t);
    list.commands.push_back(d);
  }
  void Triangle(const qr::Sprite* s, float x, float y, float size, Color c) {
    DrawCommand d;
    d.kind = DrawCommand::Kind::Geometry;
    d.sprite = s;
    d.rasterW = d.rasterH = 40;
    d.first = static_cast<int>(list.vertices.size());
    d.count = 3;
    list.vertices.push_back({x, y, c, 0, 0});
    list.vertices.push_back({x + size, y, c, 1, 0});
    list.vertices.push_back({x, y + size, c, 0, 1});
    list.commands.push_back(d);
  }
  // The letterbox black, the sky picture and a few still things on it: what the static layer is for.
  void Still(Color ground = {0.36f, 0.42f, 0.56f, 1}) {
    Fill(0, 0, kW, kH, Color::Black());
    Sprite(Sky(), 0, 0, kW, kH);
    Fill(0, 150, kW, 30, ground);
    Sprite(Marked(), 30, 110, 40, 40);
    Sprite(Marked(), 250, 100, 50, 50, {1, 1, 1, 0.6f});
  }
};

struct Case {
  const char* name;
  std::function<void(int, Frame&)> make;
};

const Case kCases[] = {
    {"a sprite walks over a still picture",
     [](int f, Frame& d) {
       d.Still();
       d.Sprite(Marked(), 10 + 3.3f * static_cast<float>(f), 90, 40, 40);
     }},
    {"a sprite walks under still things of every kind",
     [](int f, Frame& d) {
       d.Still();
       d.Sprite(Marked(), 5 + 4.7f * static_cast<float>(f), 40 + static_cast<float>(f % 7), 36, 36);
       d.Text("over it", 30, 50, Color::White());
       d.Sprite(Marked(), 70.3f, 45.6f, 40, 40, {1, 1, 1, 0.7f});               // drawn at its raster's size
       d.Sprite(Marked(), 110.5f, 38.2f, 33, 47, {1, 0.5f, 0.5f, 0.8f});        // stretched
       d.Sprite(Marked(), 150, 40, 40, 40, {1, 1, 1, 0.6f}).angle = 30;         // turned
       d.Sprite(Marked(), 195, 44, 40, 40, {1, 1, 1, 0.6f}).flipX = true;       // mirrored
       d.Triangle(Marked(), 235, 35, 45, {1, 1, 1, 0.8f});
       d.Triangle(nullptr, 270, 40, 40, {0.1f, 0.8f, 0.2f, 0.5f});
       d.Fill(10, 70, 300, 8, {0.2f, 0.2f, 0.2f, 0.4f});
       d.Clip(100, 30, 60, 50);
       d.Sprite(Marked(), 90, 35, 90, 40, {1, 1, 1, 0.5f});
       d.Clip(0, 0, 0, 0);
     }},
    {"a sprite stands still for a while, then walks",
     [](int f, Frame& d) {
       d.Still();
       d.Sprite(Marked(), f < 25 ? 60.0f : 60.0f + 4.5f * static_cast<float>(f - 25), 95, 30, 30);
     }},
    {"things come and go, the rest shifting in the list",
     [](int f, Frame& d) {
       d.Still();
       for (int k = 0; k < 7; ++k)
         if ((f / 4 + k) % 3 != 0) d.Sprite(Marked(), 20.0f + 40.0f * k, 60.0f + (k % 2) * 20.0f, 24, 24);
       d.Sprite(Marked(), static_cast<float>(f % 30) * 9.0f, 20, 20, 20);
     }},
    {"a fade closes over everything and opens again",
     [](int f, Frame& d) {
       d.Still();
       d.Sprite(Marked(), 100 + static_cast<float>(f), 80, 40, 40);
       const float a = std::clamp(std::abs(static_cast<float>(f - 30)) / 15.0f - 0.5f, 0.0f, 1.0f);
       if (f < 12 || a < 1) d.Fill(0, 0, kW, kH, {0, 0, 0, f < 12 ? 1.0f : 1 - a});
     }},
    {"the still part changes now and then",
     [](int f, Frame& d) {
       d.Still(f < 20 ? Color{0.36f, 0.42f, 0.56f, 1} : (f < 34 ? Color{0.7f, 0.3f, 0.2f, 1} : Color{0.2f, 0.6f, 0.3f, 1}));
       if (f % 9 == 0) d.Fill(140, 10, 30, 30, {1, 1, 1, 0.5f});
       d.Sprite(Marked(), 200, 20 + static_cast<float>(f % 20) * 3, 30, 30);
     }},
    {"a counter's text changes every few frames",
     [](int f, Frame& d) {
       d.Still();
       d.Text("Saved " + std::to_string(f / 3), 12, 12, {1, 0.9f, 0.3f, 1});
       d.Text("still", 200, 60, Color::White());
     }},
    {"turned, flipped and clipped",
     [](int f, Frame& d) {
       d.Still();
       d.Clip(40, 30, 200, 100);
       DrawCommand& c = d.Sprite(Marked(), 60 + static_cast<float>(f) * 2, 50, 60, 40);
       c.angle = 7.5f * static_cast<float>(f);
       c.flipX = f % 10 < 5;
       c.flipY = f % 14 < 7;
       d.Clip(0, 0, 0, 0);
       d.Sprite(Marked(), 280, 10, 30, 30).angle = f < 20 ? 0 : 33;
     }},
    {"triangles, textured and plain",
     [](int f, Frame& d) {
       d.Still();
       d.Triangle(Marked(), 20 + static_cast<float>(f) * 2, 40, 50, Color::White());
       d.Triangle(nullptr, 200, 30 + static_cast<float>(f % 15) * 4, 40, {0.9f, 0.1f, 0.1f, 0.5f});
     }},
    {"a sprite far larger than the output slides",
     [](int f, Frame& d) {
       d.Still();
       d.Sprite(Marked(), -900 + static_cast<float>(f), -400, 1000, 1000, {1, 1, 1, 0.3f});
     }},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IncrementalDraw : public testing::TestWithParam<Case> {};

TEST_P(IncrementalDraw, EveryFrameIsTheWholeRedrawsPicture) {
  const Case& c = GetParam();
  OffscreenRenderBackend incremental(kW, kH), whole(kW, kH);
  ASSERT_TRUE(incremental.ok()) << incremental.error();
  incremental.SetIncremental(true);
  int partial = 0, skipped = 0, layers = 0;
  for (int f = 0; f < 60; ++f) {
    Frame d;
    c.make(f, d);
    const bool changed = incremental.Draw(d.list);
    whole.Draw(d.list);
    const FrameDrawStats& s = incremental.lastFrame();
    partial += s.changed && !s.whole;
    skipped += !changed;
    layers += s.staticLayerBuilt;
    std::vector<uint32_t> a, b;
    ASSERT_TRUE(incremental.ReadPixels(a));
    ASSERT_TRUE(whole.ReadPixels(b));
    size_t differ = 0, first = a.size();
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) {
        ++differ;
        first = std::min(first, i);
      }
    ASSERT_EQ(differ, 0u) << "frame " << f << ": " << differ << " pixels differ, the first at (" << first % kW << ", "
                          << first / kW << ")";
  }
  // The cases would prove nothing if the incremental backend drew every frame whole.
  EXPECT_GT(layers, 0) << "no static layer was made";
  EXPECT_GT(partial + skipped, 10) << "almost every frame was drawn whole";
}

INSTANTIATE_TEST_SUITE_P(Animations, IncrementalDraw, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) {
                           std::string n;
                           for (const char* p = i.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST(IncrementalDrawing, AFrameLikeTheLastDrawsAndPresentsNothing) {
  OffscreenRenderBackend out(kW, kH);
  ASSERT_TRUE(out.ok()) << out.error();
  out.SetIncremental(true);
  Frame a, b;
  a.Still();
  a.Sprite(Marked(), 10, 10, 20, 20);
  b.Still();
  b.Sprite(Marked(), 11, 10, 20, 20);
  EXPECT_TRUE(out.Draw(a.list));
  EXPECT_FALSE(out.Draw(a.list));
  EXPECT_FALSE(out.lastFrame().changed);
  EXPECT_EQ(out.lastFrame().opsDrawn, 0);
  EXPECT_TRUE(out.Draw(b.list));
  // The output's content was lost: the same list is drawn again, whole.
  out.Invalidate();
  EXPECT_TRUE(out.Draw(b.list));
  EXPECT_TRUE(out.lastFrame().whole);
  // Drawn whole, every frame is drawn.
  OffscreenRenderBackend plain(kW, kH);
  EXPECT_TRUE(plain.Draw(a.list));
  EXPECT_TRUE(plain.Draw(a.list));
}

TEST(IncrementalDrawing, WhatAnOpaqueFillCoversIsNeitherDrawnNorRasterised) {
  OffscreenRenderBackend out(kW, kH);
  ASSERT_TRUE(out.ok()) << out.error();
  Frame closed;
  closed.Still();
  closed.Fill(0, 0, kW, kH, Color::Black());
  out.Draw(closed.list);
  EXPECT_EQ(out.lastFrame().rasterised, 0);
  EXPECT_EQ(out.cachedTextures(), 0u);
  Frame open;
  open.Still();
  out.Draw(open.list);
  EXPECT_EQ(out.lastFrame().rasterised, 3);  // the sky, and the marked square at 40 and at 50 pixels
}

TEST(IncrementalDrawing, ASpriteMadeWhereAFreedOneWasIsDrawnAsItself) {
  // The texture cache outlives the sprites it drew: one made later at a freed one's address (or a copy that was
  // changed) must not be shown with the other's raster.
  auto svgOf = [](const char* fill) {
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)") +
           R"(<rect width="20" height="20" fill=")" + fill + R"("/></svg>)";
  };
  auto centre = [](OffscreenRenderBackend& out) {
    std::vector<uint32_t> px;
    EXPECT_TRUE(out.ReadPixels(px));
    return px[static_cast<size_t>(20) * kW + 20] & 0xFFFFFF;
  };
  for (bool incremental : {false, true}) {
    SCOPED_TRACE(incremental ? "incremental" : "whole");
    OffscreenRenderBackend out(kW, kH);
    ASSERT_TRUE(out.ok()) << out.error();
    out.SetIncremental(incremental);
    // Drawn alone on the still scene: the colour at its centre.
    auto drawn = [&](const Sprite& sprite) {
      Frame f;
      f.Still();
      f.Sprite(&sprite, 10, 10, 20, 20);
      out.Draw(f.list);
      return centre(out);
    };
    std::optional<Sprite> slot;  // one place in memory for both sprites
    auto madeInTheSlot = [&](const char* path, const char* fill) -> const Sprite& {
      slot.reset();
      slot.emplace();
      slot->path = path;
      slot->svg = svgOf(fill);
      return *slot;
    };
    EXPECT_EQ(drawn(madeInTheSlot("test/red.svg", "#FF0000")), 0xFF0000u);
    EXPECT_EQ(drawn(madeInTheSlot("test/green.svg", "#00FF00")), 0x00FF00u);
    Sprite blue = *slot;  // a copy, then changed
    blue.svg = svgOf("#0000FF");
    EXPECT_EQ(drawn(blue), 0x0000FFu);
  }
}

}  // namespace

TEST(IncrementalDrawing, TextsMadeTogetherAreTheTextsMadeOneByOne) {
  // A frame that brings several new texts makes their pictures on several threads at once; one new text a frame is
  // made on its own. Both must show the same pixels, wrapping, outlines and weights included.
  struct Label {
    const char* text;
    float x, y, w;
    bool bold, wrap;
    int outline;
    TextAnchor align;
  } labels[] = {
      {"Play", 10, 4, 120, true, true, 2, TextAnchor::MiddleCenter},
      {"Ideas saved", 150, 4, 160, false, true, 0, TextAnchor::MiddleLeft},
      {"a longer label that wraps onto the next line", 10, 40, 110, true, true, 1, TextAnchor::UpperCenter},
      {"one line, unwrapped", 140, 40, 60, false, false, 0, TextAnchor::MiddleRight},
      {"Score 1200", 10, 100, 140, true, true, 3, TextAnchor::LowerLeft},
      {"Play", 170, 100, 120, true, true, 0, TextAnchor::MiddleCenter},  // the same words, no outline
      {"Ideas saved", 170, 130, 160, false, true, 0, TextAnchor::MiddleLeft},  // the same look again
  };
  auto frame = [&](size_t count) {
    Frame f;
    f.Still();
    for (size_t i = 0; i < count; ++i) {
      const Label& l = labels[i];
      f.Text(l.text, l.x, l.y, Color::White());
      DrawText& t = f.list.texts.back();
      t.bold = l.bold, t.wrap = l.wrap, t.outlineWidth = l.outline, t.alignment = l.align;
      t.fontSize = 14 + static_cast<int>(i % 3) * 5;
      if (i == 5) t.fontSize = 14;  // "Play" at the first one's size, without its outline
      if (i == 6) t.fontSize = 14 + 5;
      f.list.commands.back().w = l.w;
      f.list.commands.back().h = 40;
    }
    return f;
  };
  const size_t n = std::size(labels);
  OffscreenRenderBackend together(kW, kH), oneByOne(kW, kH);
  ASSERT_TRUE(together.ok()) << together.error();
  together.SetIncremental(true);
  oneByOne.SetIncremental(true);
  together.Draw(frame(n).list);
  for (size_t k = 1; k <= n; ++k) oneByOne.Draw(frame(k).list);
  std::vector<uint32_t> a, b;
  ASSERT_TRUE(together.ReadPixels(a));
  ASSERT_TRUE(oneByOne.ReadPixels(b));
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_EQ(differ, 0u);
  // And the texts are there at all: the labels' pixels differ from the still picture's.
  OffscreenRenderBackend bare(kW, kH);
  bare.Draw(frame(0).list);
  std::vector<uint32_t> c;
  ASSERT_TRUE(bare.ReadPixels(c));
  size_t text = 0;
  for (size_t i = 0; i < a.size(); ++i) text += a[i] != c[i];
  EXPECT_GT(text, 1000u);
}

// SDL's own blended fill of a rectangle on a surface, clipped to `clip` when given: what BlendFill must equal.
void SdlBlendFill(SDL_Surface* s, SDL_Rect rect, const SDL_Rect* clip, SDL_Color c) {
  SDL_Renderer* r = sdl.CreateSoftwareRenderer(s);
  ASSERT_NE(r, nullptr);
  sdl.SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  sdl.SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  if (clip) sdl.RenderSetClipRect(r, clip);
  const SDL_FRect f{static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
                    static_cast<float>(rect.h)};
  sdl.RenderFillRectF(r, &f);
  sdl.RenderPresent(r);
  sdl.DestroyRenderer(r);
}

TEST(Drawing, BlendedFillsAreSdlsToTheBit) {
  std::string error;
  ASSERT_TRUE(LoadSdlLibraries(error)) << error;
  std::mt19937 random(7);
  const SDL_Rect rects[] = {{0, 0, 64, 48}, {10, 5, 20, 30}, {-7, -3, 20, 20}, {50, 40, 40, 40}, {3, 3, 0, 5}};
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    for (const Uint8 alpha : {0, 1, 127, 128, 200, 254}) {
      SDL_Surface* ours = sdl.CreateRGBSurfaceWithFormat(0, 64, 48, 32, format);
      SDL_Surface* theirs = sdl.CreateRGBSurfaceWithFormat(0, 64, 48, 32, format);
      ASSERT_TRUE(ours && theirs);
      for (int i = 0; i < 64 * 48; ++i) static_cast<Uint32*>(ours->pixels)[i] = static_cast<Uint32>(random());
      std::memcpy(theirs->pixels, ours->pixels, static_cast<size_t>(64) * 48 * 4);
      for (const SDL_Rect& rect : rects) {
        const SDL_Color c{static_cast<Uint8>(random()), static_cast<Uint8>(random()), static_cast<Uint8>(random()), alpha};
        ASSERT_TRUE(BlendFill(ours, rect, c.r, c.g, c.b, c.a));
        if (rect.w > 0) SdlBlendFill(theirs, rect, nullptr, c);  // (SDL fills an empty box one pixel wide)
      }
      EXPECT_EQ(std::memcmp(ours->pixels, theirs->pixels, static_cast<size_t>(64) * 48 * 4), 0)
          << SDL_GetPixelFormatName(format) << " at alpha " << int(alpha);
      sdl.FreeSurface(ours);
      sdl.FreeSurface(theirs);
    }
  }
  SDL_Surface* other = sdl.CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ABGR8888);
  EXPECT_FALSE(BlendFill(other, {0, 0, 8, 8}, 1, 2, 3, 4));  // a format it does not know is left to SDL
  sdl.FreeSurface(other);
}

TEST(Drawing, TranslucentFillsInAFrameAreSdlsFills) {
  // The backend blends translucent fills into the software renderer's pixels itself: clipped, off the output, at
  // fractions of pixels and one pixel small, they must come out as SDL draws them on the same picture.
  struct Fill {
    float x, y, w, h;
    Color c;
    bool clipped;
  } fills[] = {
      {0, 0, kW, kH, {0, 0, 0, 0.37f}, false},          // a fade's cover
      {-20.7f, 30.2f, 90.9f, 40.5f, {1, 0.5f, 0, 0.5f}, false},
      {100.6f, 60.3f, 0.4f, 0.2f, {0.2f, 0.9f, 0.3f, 0.8f}, false},  // less than a pixel: one pixel
      {280, 150, 100, 100, {0.1f, 0.1f, 0.9f, 0.25f}, false},       // partly off the output
      {40, 20, 200, 120, {1, 1, 1, 0.6f}, true},                    // cut by a clip
  };
  const SDL_Rect clip{60, 30, 100, 50};
  Frame still, filled;
  still.Still();
  filled.Still();
  for (const Fill& f : fills) {
    if (f.clipped) filled.Clip(static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
                               static_cast<float>(clip.h));
    filled.Fill(f.x, f.y, f.w, f.h, f.c);
    if (f.clipped) filled.Clip(0, 0, 0, 0);
  }
  OffscreenRenderBackend a(kW, kH), b(kW, kH);
  ASSERT_TRUE(a.ok()) << a.error();
  a.Draw(filled.list);
  b.Draw(still.list);
  std::vector<uint32_t> got, below;
  ASSERT_TRUE(a.ReadPixels(got));
  ASSERT_TRUE(b.ReadPixels(below));
  SDL_Surface* want = sdl.CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(want, nullptr);
  for (int y = 0; y < kH; ++y)
    std::memcpy(static_cast<Uint8*>(want->pixels) + static_cast<size_t>(y) * want->pitch,
                below.data() + static_cast<size_t>(y) * kW, static_cast<size_t>(kW) * 4);
  for (const Fill& f : fills) {
    const SDL_Rect box{static_cast<int>(f.x), static_cast<int>(f.y), std::max(static_cast<int>(f.w), 1),
                       std::max(static_cast<int>(f.h), 1)};
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(v * 255)); };
    SdlBlendFill(want, box, f.clipped ? &clip : nullptr, {byte(f.c.r), byte(f.c.g), byte(f.c.b), byte(f.c.a)});
  }
  size_t differ = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      differ += got[static_cast<size_t>(y) * kW + x] !=
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(want->pixels) + static_cast<size_t>(y) * want->pitch)[x];
  sdl.FreeSurface(want);
  EXPECT_EQ(differ, 0u);
}
