#pragma once

#include "runtime/Component.h"
#include "runtime/Math.h"

namespace qr {

class Canvas;
class ContentSizeFitter;
class RectMask2D;
class VerticalLayoutGroup;

// Rectangle layout of a UI element inside its parent's rectangle. The object's Transform stays the one truth for
// drawing: each layout pass writes the Transform's local position (the pivot relative to the parent's pivot, in
// canvas units), so world positions of UI objects are screen pixels (origin bottom left) and scaling a Transform
// scales the element with its children. A Transform moved by code between passes (an icon following the pointer)
// moves the anchoredPosition with it.
//
// Canvas units are screen pixels divided by the canvas's scale factor.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;     // pivot relative to the anchors' reference point
  Vector2 sizeDelta{100, 100};  // size minus the anchors' span

  // offsetMin = lower-left corner relative to anchorMin's point, offsetMax = upper right relative to anchorMax's.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  void SetAnchoredPosition(Vector2 v) { anchoredPosition = v; }
  void SetSizeDelta(Vector2 v) { sizeDelta = v; }

  // From the last layout pass: the rectangle in the parent's canvas units, relative to the parent's lower-left.
  Rect rect() const { return rect_; }
  // From the last layout pass: the rectangle on screen, pixels, origin bottom left (includes Transform scales).
  Rect screenRect() const { return screenRect_; }
  bool ContainsScreenPoint(Vector2 screen) const { return screenRect_.Contains(screen); }

  // Lays out this element under a parent rectangle of the given size (canvas units).
  void Layout(Vector2 parentSize, Vector2 parentPivot);

 private:
  friend class CanvasSystem;
  friend class RectMask2D;
  friend class VerticalLayoutGroup;
  friend class ContentSizeFitter;
  // Set by those components while they are enabled, so the layout pass finds them without a lookup per object.
  RectMask2D* mask_ = nullptr;
  VerticalLayoutGroup* group_ = nullptr;
  ContentSizeFitter* fitter_ = nullptr;
  Rect rect_;
  Rect screenRect_;
  Vector3 written_;  // local position the last pass wrote
  bool laidOut_ = false;
};

}  // namespace qr
