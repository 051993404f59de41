/*
 * Sets up a small scene whose drawing can be checked pixel by pixel. Stage builds an engine with
 * one camera, AddSprite puts one-unit squares in front of it, and Shoot draws the scene offscreen
 * and hands back packed pixels, which At unpacks and Near compares within a tolerance. At has to
 * be given the same width that Shoot drew with, and that screen size stays set on the engine
 * afterwards.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/Sprite.h"
#include "runtime/render/Camera.h"
#include "runtime/render/RenderBackend.h"
#include "runtime/render/RenderSystem.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"

namespace render_test {

// A plain square picture of one world unit (100 SVG units at the default 100 per unit), white so tints show as is.
inline qr::Asset<qr::Sprite> Square(float units = 1) {
  auto s = std::make_shared<qr::Sprite>();
  s->path = "test/square.svg";
  s->svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill="#FFFFFF"/></svg>)";
  s->width = s->height = units;
  return qr::Asset<qr::Sprite>(s);
}

struct Rgb {
  int r, g, b;
};
inline Rgb At(const std::vector<uint32_t>& px, int w, int x, int y) {
  // Row 0 is the top of the picture; red sits in bits 16 to 23 and the top byte is ignored.
  uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}
inline bool Near(Rgb a, Rgb b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// An engine over the shipped data (for its sorting layers) with a camera of half-height 5 at the origin.
struct Stage {
  std::unique_ptr<qr::Engine> engine = testing_support::MakeEngine();
  qr::Camera* camera = nullptr;
  Stage() {
    engine->LoadSceneNow(testing_support::CompileScene(*engine, R"({"format":1,"objects":[]})"));
    qr::GameObject* go = engine->CreateObject("Camera");
    go->transform()->SetPosition({0, 0, -10});
    camera = go->AddComponent<qr::Camera>();
    camera->orthographicSize = 5;
    // Opaque blue, so background inside the viewport can be told from the black outside it.
    camera->backgroundColor = {0, 0, 1, 1};
  }
  qr::SpriteRenderer* AddSprite(const char* name, qr::Vector3 at, qr::Color c, int order = 0) {
    qr::GameObject* go = engine->CreateObject(name);
    go->transform()->SetPosition(at);
    auto* sr = go->AddComponent<qr::SpriteRenderer>();
    // A new asset for each call, so no two renderers share a sprite; the raster count in
    // RenderTest.cpp relies on it.
    sr->sprite = Square();
    sr->color = c;
    sr->sortingOrder = order;
    return sr;
  }
  std::vector<uint32_t> Shoot(int w = 1280, int h = 720) {
    // Set before drawing so that the camera's aspect matches the target.
    engine->SetScreenSize(w, h);
    qr::OffscreenRenderBackend out(w, h);
    EXPECT_TRUE(out.ok()) << out.error();
    qr::RenderSystem::Of(*engine)->Render(out);
    std::vector<uint32_t> px;
    EXPECT_TRUE(out.ReadPixels(px));
    return px;
  }
};

}  // namespace render_test
