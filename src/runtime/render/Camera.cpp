#include "runtime/render/Camera.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/render/RenderSystem.h"

namespace qr {

namespace {
// Game code asks for the main camera several times a step per idea: the list is walked in place, and the project's
// tag list searched only when a camera carries the tag.
Camera* MainAmong(Engine& engine, const std::vector<Camera*>& cameras) {
  Camera* first = nullptr;
  int tagged = -1;  // not looked up yet
  for (Camera* c : cameras) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->gameObject()->CompareTag("MainCamera")) {
      if (tagged < 0) {
        const auto& tags = engine.project().tags;
        tagged = std::find(tags.begin(), tags.end(), "MainCamera") != tags.end() ? 1 : 0;
      }
      if (tagged == 1) return c;
    }
    if (!first) first = c;
  }
  return first;
}
}  // namespace

Camera* Camera::main(Engine& engine) {
  if (RenderSystem* rs = RenderSystem::Of(engine)) return MainAmong(engine, rs->cameras());
  return MainAmong(engine, engine.FindObjectsOfType<Camera>());
}

void Camera::OnEnable() {
  if (auto* rs = RenderSystem::Of(engine())) rs->RegisterCamera(this);
}

void Camera::OnDisable() {
  if (auto* rs = RenderSystem::Of(engine())) rs->UnregisterCamera(this);
}

Rect Camera::PixelRectFor(int w, int h) const {
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

Rect Camera::pixelRect() const { return PixelRectFor(engine().screenWidth(), engine().screenHeight()); }

bool Camera::PixelsContain(Rect p, Vector2 s) {
  // FromWindow puts a pixel's top-left corner at (x, y); its centre is half a pixel right and down. Drawing clips
  // to edges rounded half up in window rows and columns, which keeps exactly the centres with
  // left < x <= right and, counted from the bottom, bottom <= y < top.
  const float cx = s.x + 0.5f, cy = s.y - 0.5f;
  return cx > p.x && cx <= p.x + p.width && cy >= p.y && cy < p.y + p.height;
}

bool Camera::ViewportContains(Vector2 s, int w, int h) const { return PixelsContain(PixelRectFor(w, h), s); }

bool Camera::ViewportContains(Vector2 s) const {
  return ViewportContains(s, engine().screenWidth(), engine().screenHeight());
}

float Camera::aspect() const {
  if (fixedAspect_ > 0) return fixedAspect_;
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Rect Camera::WorldRectFor(int w, int h) const {
  float halfH = orthographicSize, halfW = orthographicSize;
  if (fixedAspect_ > 0) {
    halfW = orthographicSize * fixedAspect_;
  } else if (Rect p = PixelRectFor(w, h); p.height > 0) {
    halfW = orthographicSize * p.width / p.height;
  }
  Vector3 c = transform()->position();
  return {c.x - halfW, c.y - halfH, 2 * halfW, 2 * halfH};
}

Rect Camera::WorldRect() const { return WorldRectFor(engine().screenWidth(), engine().screenHeight()); }

std::optional<Rect> Camera::MainWorldRect(Engine& engine) {
  if (Camera* cam = main(engine)) return cam->WorldRect();
  return std::nullopt;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s, int w, int h) const {
  Rect p = PixelRectFor(w, h);
  Rect world = WorldRectFor(w, h);
  float u = p.width > 0 ? (s.x - p.x) / p.width : 0.5f;
  float v = p.height > 0 ? (s.y - p.y) / p.height : 0.5f;
  return {world.x + u * world.width, world.y + v * world.height, transform()->position().z + s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world, int w, int h) const {
  Rect p = PixelRectFor(w, h);
  Rect r = WorldRectFor(w, h);
  float u = r.width > 0 ? (world.x - r.x) / r.width : 0.5f;
  float v = r.height > 0 ? (world.y - r.y) / r.height : 0.5f;
  return {p.x + u * p.width, p.y + v * p.height, world.z - transform()->position().z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
  return ScreenToWorldPoint(s, engine().screenWidth(), engine().screenHeight());
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  return WorldToScreenPoint(world, engine().screenWidth(), engine().screenHeight());
}

}  // namespace qr
