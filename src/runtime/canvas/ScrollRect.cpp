#include "runtime/canvas/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/PointerEventData.h"

namespace qr {

RectTransform* ScrollRect::view() const {
  if (RectTransform* v = viewport.Get()) return v;
  return GetComponent<RectTransform>();
}

void ScrollRect::Awake() {
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

bool ScrollRect::Rects(Rect& c, Rect& v, float& pixelsPerUnit) const {
  RectTransform* ct = content.Get();
  RectTransform* vt = view();
  if (!ct || !vt || vt->rect().height <= 0) return false;
  c = ct->screenRect();
  v = vt->screenRect();
  if (v.height <= 0 || v.width <= 0) return false;
  pixelsPerUnit = v.height / vt->rect().height;
  // Moves since the last pass are not in its rectangles yet.
  auto* cs = CanvasSystem::Of(engine());
  if (cs && cs->layoutCount() == movedAtLayout_) {
    c.x += movedSince_.x;
    c.y += movedSince_.y;
  }
  return pixelsPerUnit > 0;
}

Vector2 ScrollRect::Allowed(Vector2 d, const Rect& c, const Rect& v) const {
  // Vertically the content hangs from the view's top; horizontally it starts at the view's left. A direction the
  // view does not scroll in is left alone.
  Vector2 out;
  if (vertical) {
    const float vTop = v.y + v.height, cTop = c.y + c.height;
    if (c.height <= v.height) {
      out.y = vTop - cTop;
    } else {
      const float lo = vTop - cTop;  // content top at the view's top
      const float hi = v.y - c.y;    // content bottom at the view's bottom
      out.y = std::clamp(d.y, std::min(lo, hi), std::max(lo, hi));
    }
  }
  if (horizontal) {
    if (c.width <= v.width) {
      out.x = v.x - c.x;
    } else {
      const float lo = v.x + v.width - (c.x + c.width);  // content right at the view's right
      const float hi = v.x - c.x;                        // content left at the view's left
      out.x = std::clamp(d.x, std::min(lo, hi), std::max(lo, hi));
    }
  }
  return out;
}

Vector2 ScrollRect::MoveBy(Vector2 pixels) {
  Rect c, v;
  float ppu = 0;
  if (!Rects(c, v, ppu)) return pixels;
  const Vector2 d = Allowed(pixels, c, v);
  if (std::abs(d.x) < 1e-4f && std::abs(d.y) < 1e-4f) return pixels - d;
  RectTransform* ct = content.Get();
  ct->anchoredPosition += d * (1.0f / ppu);
  auto* cs = CanvasSystem::Of(engine());
  const long long now = cs ? cs->layoutCount() : 0;
  if (movedAtLayout_ != now) {
    movedAtLayout_ = now;
    movedSince_ = {};
  }
  movedSince_ += d;
  onValueChanged.Invoke(normalizedPosition());
  return pixels - d;
}

void ScrollRect::Clamp() { MoveBy({0, 0}); }

Vector2 ScrollRect::normalizedPosition() const {
  Rect c, v;
  float ppu = 0;
  if (!Rects(c, v, ppu)) return {0, 1};
  Vector2 n{0, 1};
  if (c.width > v.width) n.x = std::clamp((v.x - c.x) / (c.width - v.width), 0.0f, 1.0f);
  if (c.height > v.height) n.y = std::clamp((v.y - c.y) / (c.height - v.height), 0.0f, 1.0f);
  return n;
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
  Rect c, v;
  float ppu = 0;
  if (!Rects(c, v, ppu) || c.height <= v.height) return;
  t = std::clamp(t, 0.0f, 1.0f);
  // At t the content's bottom lies t of the overhang below the view's bottom.
  const float wantY = v.y - t * (c.height - v.height);
  const bool was = vertical;
  vertical = true;
  MoveBy({0, wantY - c.y});
  vertical = was;
}

void ScrollRect::SetHorizontalNormalizedPosition(float t) {
  Rect c, v;
  float ppu = 0;
  if (!Rects(c, v, ppu) || c.width <= v.width) return;
  t = std::clamp(t, 0.0f, 1.0f);
  const float wantX = v.x - t * (c.width - v.width);
  const bool was = horizontal;
  horizontal = true;
  MoveBy({wantX - c.x, 0});
  horizontal = was;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != 0) return;
  dragging_ = true;
  velocity_ = {};
  // From where the pointer went down: the few pixels it took to tell a drag from a click count too.
  lastDragPosition_ = e.pressPosition;
  lastDragTime_ = engine().time().RealTime();
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != 0) return;
  const Vector2 step = e.position - lastDragPosition_;
  lastDragPosition_ = e.position;
  MoveBy(step);
  // The speed of the last moves decides the glide after letting go.
  const double now = engine().time().RealTime();
  const float dt = static_cast<float>(now - lastDragTime_);
  lastDragTime_ = now;
  if (dt > 0) velocity_ = velocity_ * 0.5f + step * (0.5f / dt);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != 0) return;
  dragging_ = false;
  if (!inertia) velocity_ = {};
}

void ScrollRect::OnScroll(PointerEventData&, Vector2 scroll) {
  Rect c, v;
  float ppu = 0;
  if (!Rects(c, v, ppu)) return;
  // A view that scrolls one way only takes either wheel direction for it.
  Vector2 d = scroll;
  if (vertical && !horizontal && std::abs(d.x) > std::abs(d.y)) d = {0, d.x};
  if (horizontal && !vertical && std::abs(d.y) > std::abs(d.x)) d = {d.y, 0};
  // Away from the player shows what lies above, to the right what lies right: the content moves the other way.
  velocity_ = {};
  MoveBy(d * (-scrollSensitivity * ppu));
}

void ScrollRect::LateUpdate() {
  if (dragging_) return;
  const float dt = engine().time().UnscaledDeltaTime();
  if (inertia && (std::abs(velocity_.x) > 1 || std::abs(velocity_.y) > 1) && dt > 0) {
    velocity_ = velocity_ * std::pow(decelerationRate, dt);
    const Vector2 refused = MoveBy(velocity_ * dt);
    // A glide stops at the end it runs into.
    if (std::abs(refused.x) > 1e-3f) velocity_.x = 0;
    if (std::abs(refused.y) > 1e-3f) velocity_.y = 0;
  } else {
    velocity_ = {};
    // Content that changed size (rows added, hidden) is brought back within the bounds.
    Clamp();
  }
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

}  // namespace qr
