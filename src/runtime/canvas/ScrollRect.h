#pragma once

#include "runtime/Event.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/canvas/InputHandlers.h"
#include "runtime/canvas/RectTransform.h"

namespace qr {

// A scroll view: `content` (a RectTransform inside `viewport`) is moved by dragging anywhere over the view and by
// the mouse wheel, and kept within the viewport: content larger than the viewport can be moved until its edge
// meets the viewport's edge, content smaller than it stays at its top left. Put a RectMask2D on the viewport so
// that only what is inside it shows and takes hits; a VerticalLayoutGroup with a ContentSizeFitter on the content
// stacks the rows and sizes it.
//
// A drag moves the content with the pointer, one pixel per pixel; let go with `inertia`, it glides on and slows by
// `decelerationRate` per second (the fraction of its speed left after one second). A wheel notch moves it
// `scrollSensitivity` canvas units (away from the player shows what lies above). Positions follow real time, so a
// paused game still scrolls. Moves raise onValueChanged with the normalized position.
class ScrollRect : public Component, public IScrollHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // none = its own object's
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 40;
  Event<Vector2> onValueChanged;

  // 0 at the left / bottom end, 1 at the right / top end; 1 (top) and 0 (left) when the content fits.
  Vector2 normalizedPosition() const;
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  // Moves the content to that place (clamped to 0..1), from the last layout's rectangles.
  void SetVerticalNormalizedPosition(float v);
  void SetHorizontalNormalizedPosition(float v);
  Vector2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e, Vector2 scroll) override;

 private:
  RectTransform* view() const;
  // The content's and the view's rectangles on screen, counting moves made since the last layout pass.
  bool Rects(Rect& contentRect, Rect& viewRect, float& pixelsPerUnit) const;
  // Moves the content by `pixels`, as far as the bounds allow; returns the part that was refused.
  Vector2 MoveBy(Vector2 pixels);
  Vector2 Allowed(Vector2 pixels, const Rect& c, const Rect& v) const;
  void Clamp();
  bool dragging_ = false;
  Vector2 lastDragPosition_;
  double lastDragTime_ = 0;
  Vector2 velocity_;  // pixels per second
  long long movedAtLayout_ = -1;
  Vector2 movedSince_;  // pixels moved since that layout
};

}  // namespace qr
