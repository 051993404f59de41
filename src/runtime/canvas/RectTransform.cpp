/*
 * Resolves anchors, pivot and size into a canvas rectangle, a Transform position and a screen
 * rectangle. Layout has to run on parents before children, because the world position and scale it
 * reads include the ancestors. written_ keeps the position of the last pass, so the next one can
 * tell outside moves from its own.
 */
#include "runtime/canvas/RectTransform.h"

#include "runtime/Transform.h"

namespace qr {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

Vector2 RectTransform::offsetMin() const {
  Vector2 size = sizeDelta;  // what the anchors span is added by the parent; offsets are relative to the anchors
  return anchoredPosition - Mul(size, pivot);
}

Vector2 RectTransform::offsetMax() const { return anchoredPosition + Mul(sizeDelta, Vector2{1, 1} - pivot); }

void RectTransform::SetOffsetMin(Vector2 v) {
  // Read before sizeDelta changes, since the opposite corner has to stay where it is.
  Vector2 max = offsetMax();
  sizeDelta = max - v;
  anchoredPosition = v + Mul(sizeDelta, pivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 min = offsetMin();
  sizeDelta = v - min;
  anchoredPosition = min + Mul(sizeDelta, pivot);
}

void RectTransform::Layout(Vector2 parentSize, Vector2 parentPivot) {
  Transform* t = transform();
  Vector3 cur = t->localPosition();
  // Code moved the Transform since the last pass: the element follows it.
  if (laidOut_ && (cur.x != written_.x || cur.y != written_.y))
    anchoredPosition += Vector2{cur.x - written_.x, cur.y - written_.y};
  Vector2 amin = Mul(parentSize, anchorMin), amax = Mul(parentSize, anchorMax);
  // A parent 200 wide with anchors 0 to 1, sizeDelta -40, pivot 0.5 and position -10 gives width
  // 160, the pivot at 90 and the left edge at 10.
  Vector2 size = (amax - amin) + sizeDelta;
  Vector2 pivotPos = amin + Mul(amax - amin, pivot) + anchoredPosition;
  rect_ = {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
  Vector2 local = pivotPos - Mul(parentPivot, parentSize);
  Vector3 want{local.x, local.y, cur.z};
  if (want.x != cur.x || want.y != cur.y) t->SetLocalPosition(want);
  written_ = want;
  laidOut_ = true;
  Vector3 pos = t->position();
  Vector3 s = t->lossyScale();
  screenRect_ = {pos.x - size.x * pivot.x * s.x, pos.y - size.y * pivot.y * s.y, size.x * s.x, size.y * s.y};
  // A negative scale mirrors the element: x 50 with width -20 becomes x 30 with width 20.
  if (screenRect_.width < 0) {
    screenRect_.x += screenRect_.width;
    screenRect_.width = -screenRect_.width;
  }
  if (screenRect_.height < 0) {
    screenRect_.y += screenRect_.height;
    screenRect_.height = -screenRect_.height;
  }
}

}  // namespace qr
