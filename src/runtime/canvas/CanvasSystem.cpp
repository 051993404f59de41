#include "runtime/canvas/CanvasSystem.h"

#include <algorithm>
#include <cmath>

#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasGroup.h"
#include "runtime/canvas/Graphic.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/LayoutGroup.h"
#include "runtime/canvas/RectMask2D.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Selectable.h"
#include "runtime/render/Camera.h"

namespace qr {
namespace {

bool HasReceiver(const GameObject* go) {
  for (auto* r : go->GetComponents<GraphicRaycaster>())
    if (r->isActiveAndEnabled()) return true;
  return false;
}

// The part both rectangles cover; empty (zero width or height) when they do not meet.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A root canvas is one with no enabled canvas above it.
bool IsRoot(const Canvas* c) {
  for (GameObject* g = c->gameObject()->parentObject(); g; g = g->parentObject())
    if (auto* p = g->GetComponent<Canvas>(); p && p->isActiveAndEnabled()) return false;
  return true;
}

}  // namespace

CanvasSystem::CanvasSystem(Engine& engine) : engine_(engine) {}

CanvasSystem::~CanvasSystem() = default;

void CanvasSystem::Register(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void CanvasSystem::Unregister(Canvas* c) { std::erase(canvases_, c); }

void CanvasSystem::Layout(int w, int h) {
  screenW_ = w;
  screenH_ = h;
  ++layoutCount_;
  batches_.clear();
  seq_ = 0;
  Camera* mainCam = Camera::main(engine_);
  for (Canvas* c : canvases_) {
    if (!c->isActiveAndEnabled() || !IsRoot(c)) continue;
    Batch b;
    b.canvas = c;
    b.overlay = c->renderMode == RenderMode::ScreenSpaceOverlay;
    b.world = c->renderMode == RenderMode::WorldSpace;
    b.camera = nullptr;
    b.clip = {};
    Rect area{0, 0, static_cast<float>(w), static_cast<float>(h)};
    if (!b.overlay) {
      const Camera* cam = c->worldCamera.Get();
      if (!cam || !cam->isActiveAndEnabled()) cam = mainCam;
      b.camera = cam;
      if (cam) area = b.clip = cam->PixelRectFor(w, h);
    } else if (mainCam) {
      // An overlay covers the picture, not the window: with a letterboxed main camera the HUD sits over the level,
      // never in the bars beside or above it.
      area = b.clip = mainCam->PixelRectFor(w, h);
    }
    b.layer = c->sortingLayer.id;
    b.order = c->sortingOrder;
    b.seq = ++seq_;
    if (b.world) {
      LayoutWorldCanvas(c, std::move(b));
      continue;
    }
    float scale = c->constantScaleFactor;
    if (c->uiScaleMode == ScaleMode::ScaleWithScreenSize && c->referenceResolution.x > 0 &&
        c->referenceResolution.y > 0 && area.width > 0 && area.height > 0) {
      // Matching in log space: a screen twice as wide and half as high scales by 1 at match 0.5.
      float lw = std::log2(area.width / c->referenceResolution.x);
      float lh = std::log2(area.height / c->referenceResolution.y);
      scale = std::exp2(mathf::Lerp(lw, lh, std::clamp(c->matchWidthOrHeight, 0.0f, 1.0f)));
    }
    if (scale <= 0) scale = 1;
    c->scaleFactor_ = scale;
    Transform* t = c->transform();
    Vector3 centre{area.x + area.width * 0.5f, area.y + area.height * 0.5f, t->position().z};
    if (t->position() != centre) t->SetPosition(centre);
    if (t->localScale() != Vector3{scale, scale, 1}) t->SetLocalScale({scale, scale, 1});
    Vector2 size{area.width / scale, area.height / scale};
    if (auto* rt = c->GetComponent<RectTransform>()) {
      rt->rect_ = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
      rt->screenRect_ = area;
      rt->pivot = {0.5f, 0.5f};
      rt->written_ = t->localPosition();
      rt->laidOut_ = true;
    }
    WalkRoot(c, std::move(b), size, {0.5f, 0.5f});
  }
  // Nested canvases with their own sorting were added as the walk met them; every batch sorts by its keys.
}

void CanvasSystem::LayoutWorldCanvas(Canvas* c, Batch b) {
  // The canvas keeps the place and scale its Transform gives it; its children are laid out inside its rectangle
  // as on any canvas, so their rectangles come out in world units, and each is projected to pixels as it is met.
  Transform* t = c->transform();
  const Vector3 s = t->lossyScale();
  Vector2 size{100, 100};
  Vector2 pivot{0.5f, 0.5f};
  if (auto* rt = c->GetComponent<RectTransform>()) {
    size = rt->sizeDelta;
    pivot = rt->pivot;
    const Vector3 pos = t->position();
    rt->rect_ = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    const float sx = std::abs(s.x), sy = std::abs(s.y);  // a mirrored idea does not mirror its label's box
    rt->screenRect_ = Project(b.camera, {pos.x - size.x * pivot.x * sx, pos.y - size.y * pivot.y * sy, size.x * sx,
                                         size.y * sy});
    rt->written_ = t->localPosition();
    rt->laidOut_ = true;
  }
  float pixelsPerUnit = 0;
  if (b.camera) {
    Rect view = b.camera->WorldRectFor(screenW_, screenH_);
    Rect pixels = b.camera->PixelRectFor(screenW_, screenH_);
    if (view.height > 0) pixelsPerUnit = pixels.height / view.height;
  }
  c->scaleFactor_ = std::abs(s.y) * pixelsPerUnit;  // pixels per canvas unit, for nested canvases and tools
  WalkRoot(c, std::move(b), size, pivot);
}

void CanvasSystem::WalkRoot(Canvas* c, Batch b, Vector2 size, Vector2 pivot) {
  int index = static_cast<int>(batches_.size());
  batches_.push_back(std::move(b));
  float alpha = 1;
  bool blocks = true;
  if (auto* g = c->GetComponent<CanvasGroup>(); g && g->isActiveAndEnabled()) {
    alpha = g->alpha;
    blocks = g->blocksRaycasts;
  }
  Walk(c->gameObject(), size, pivot, index, alpha, blocks, HasReceiver(c->gameObject()), nullptr);
}

Rect CanvasSystem::Project(const Camera* camera, Rect world) const {
  if (!camera) return {};
  Vector3 lo = camera->WorldToScreenPoint({world.x, world.y, 0}, screenW_, screenH_);
  Vector3 hi = camera->WorldToScreenPoint({world.x + world.width, world.y + world.height, 0}, screenW_, screenH_);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void CanvasSystem::Walk(GameObject* go, Vector2 parentSize, Vector2 parentPivot, int batch, float alpha,
                        bool blocks, bool receiver, const Rect* mask) {
  for (Transform* child : go->transform()->children()) {
    GameObject* cgo = child->gameObject();
    if (!cgo->activeSelf() || cgo->IsDestroyed()) continue;
    int b = batch;
    bool recv = receiver;
    if (auto* cv = cgo->GetComponent<Canvas>()) {
      if (!cv->enabled()) continue;
      recv = HasReceiver(cgo);
      cv->scaleFactor_ = batches_[static_cast<size_t>(batch)].canvas->scaleFactor_;
      if (cv->overrideSorting) {
        Batch nb;
        const Batch& parent = batches_[static_cast<size_t>(batch)];
        nb.canvas = cv;
        nb.overlay = parent.overlay;
        nb.world = parent.world;
        nb.camera = parent.camera;
        nb.clip = parent.clip;
        nb.layer = cv->sortingLayer.id;
        nb.order = cv->sortingOrder;
        nb.seq = ++seq_;
        b = static_cast<int>(batches_.size());
        batches_.push_back(std::move(nb));
      }
    }
    float a = alpha;
    bool bl = blocks;
    if (auto* g = cgo->GetComponent<CanvasGroup>(); g && g->isActiveAndEnabled()) {
      if (g->ignoreParentGroups) {
        a = g->alpha;
        bl = g->blocksRaycasts;
      } else {
        a *= g->alpha;
        bl = bl && g->blocksRaycasts;
      }
    }
    Vector2 size = parentSize, pivot = parentPivot;
    RectTransform* rt = cgo->GetComponent<RectTransform>();
    Rect childMask;
    const Rect* below = mask;
    if (rt) {
      if (rt->fitter_) rt->fitter_->Fit(*rt);
      rt->Layout(parentSize, parentPivot);
      if (const Batch& in = batches_[static_cast<size_t>(b)]; in.world)
        rt->screenRect_ = Project(in.camera, rt->screenRect_);
      size = {rt->rect_.width, rt->rect_.height};
      pivot = rt->pivot;
      // Wholly outside a mask: neither drawn nor hit, and neither is anything inside it (the rows of a long list
      // out of view), so it is not worth walking further; it is laid out again when it comes into view.
      const bool outside = mask && !(Intersect(*mask, rt->screenRect_).width > 0 &&
                                     Intersect(*mask, rt->screenRect_).height > 0);
      if (outside) continue;
      Graphic* gr = cgo->GetComponent<Graphic>();
      if (gr && gr->isActiveAndEnabled()) {
        Color tint{1, 1, 1, a};
        const Sprite* swap = nullptr;
        if (Selectable* s = gr->driver_.Get(); s && s->isActiveAndEnabled()) {
          tint = tint * s->CurrentTint();
          swap = s->CurrentSprite();
        }
        batches_[static_cast<size_t>(b)].elements.push_back({gr, rt->screenRect_, tint, swap,
                                                              gr->raycastTarget && bl && recv, mask != nullptr,
                                                              mask ? *mask : Rect{}});
      }
      if (rt->mask_) {
        childMask = mask ? Intersect(*mask, rt->screenRect_) : rt->screenRect_;
        below = &childMask;
      }
      if (rt->group_) rt->group_->Arrange();
    }
    Walk(cgo, size, pivot, b, a, bl, recv, below);
  }
}

void CanvasSystem::Collect(const CameraView& view, std::vector<SortItem>& items) {
  for (size_t i = 0; i < batches_.size(); ++i) {
    const Batch& b = batches_[i];
    bool here = view.camera ? (!b.overlay && b.camera == view.camera) : (b.overlay || !b.camera);
    if (!here) continue;
    SortItem it;
    it.layer = b.layer;
    it.order = b.order;
    it.depth = -1e30f;  // in front of sprites of the same layer and order
    it.seq = b.seq;
    it.index = static_cast<int>(i);
    items.push_back(it);
  }
}

void CanvasSystem::Emit(const CameraView& view, int index, DrawList& out) {
  const Batch& b = batches_[static_cast<size_t>(index)];
  // A camera's pass is already clipped to its viewport; the pass over the whole screen clips each overlay to the
  // picture it covers, so an element that reaches past its canvas never draws into the bars.
  const bool clip = !view.camera && b.clip.width > 0 && b.clip.height > 0;
  auto clipTo = [&](const Rect* r) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Clip;  // a zero-sized clip lifts the restriction
    if (r) {
      c.x = r->x;
      c.y = static_cast<float>(view.screenH) - r->y - r->height;
      c.w = r->width;
      c.h = r->height;
    }
    out.commands.push_back(c);
  };
  // What the pass allows: its camera's viewport, or the picture an overlay covers, or the whole screen.
  const Rect* base = view.camera ? &view.pixelRect : (clip ? &b.clip : nullptr);
  if (clip) clipTo(base);
  bool masked = false;
  Rect current;
  for (const Element& e : b.elements) {
    if (e.clipped) {
      Rect want = base ? Intersect(*base, e.clip) : e.clip;
      if (want.width <= 0 || want.height <= 0) continue;
      if (!masked || !(want == current)) {
        clipTo(&want);
        current = want;
        masked = true;
      }
    } else if (masked) {
      clipTo(base);
      masked = false;
    }
    e.graphic->Emit(out, e.screen, view.screenH, e.tint, e.swap);
  }
  // The next item of the pass draws under the pass's own clip again.
  if (masked || clip) clipTo(view.camera ? base : nullptr);
}

bool CanvasSystem::InClip(const Batch& b, Vector2 screen) const {
  return b.clip.width <= 0 || b.clip.height <= 0 || Camera::PixelsContain(b.clip, screen);
}

std::vector<Graphic*> CanvasSystem::DrawOrder() const {
  std::vector<const Batch*> order;
  for (auto& b : batches_) order.push_back(&b);
  // Overlay canvases draw after every camera; within a group, by layer, order and sequence.
  std::stable_sort(order.begin(), order.end(), [](const Batch* a, const Batch* b) {
    if (a->overlay != b->overlay) return !a->overlay;
    if (a->layer != b->layer) return a->layer < b->layer;
    if (a->order != b->order) return a->order < b->order;
    return a->seq < b->seq;
  });
  std::vector<Graphic*> out;
  for (const Batch* b : order)
    for (auto& e : b->elements) out.push_back(e.graphic);
  return out;
}

std::vector<Graphic*> CanvasSystem::RaycastAll(Vector2 screen) const {
  std::vector<const Batch*> order;
  for (auto& b : batches_) order.push_back(&b);
  std::stable_sort(order.begin(), order.end(), [](const Batch* a, const Batch* b) {
    if (a->overlay != b->overlay) return a->overlay;
    if (a->layer != b->layer) return a->layer > b->layer;
    if (a->order != b->order) return a->order > b->order;
    return a->seq > b->seq;
  });
  std::vector<Graphic*> out;
  for (const Batch* b : order) {
    if (!InClip(*b, screen)) continue;  // what lies in the bars is not there to be hit
    for (auto it = b->elements.rbegin(); it != b->elements.rend(); ++it)
      if (it->hittable && Alive(it->graphic) && it->screen.Contains(screen) && (!it->clipped || it->clip.Contains(screen)))
        out.push_back(it->graphic);
  }
  return out;
}

Graphic* CanvasSystem::Raycast(Vector2 screen) const {
  auto all = RaycastAll(screen);
  return all.empty() ? nullptr : all.front();
}

}  // namespace qr
