#pragma once

#include "runtime/Handle.h"
#include "runtime/Math.h"

namespace qr {

class GameObject;

// One pointer's state as the event system hands it to the pointer calls of components. Positions are screen
// pixels with the origin at the bottom left (the cameras' screen points); worldPosition is the main camera's
// world point under the pointer (z 0).
struct PointerEventData {
  int pointerId = 0;  // 0 = primary (left button or the single touch), 1 = right, 2 = middle, 16+ = extra touches
  int button = 0;     // the same as pointerId for the mouse
  Vector2 position;
  Vector2 delta;          // since the previous event of this pointer
  Vector2 pressPosition;  // where it went down
  Vector3 worldPosition;
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;

  Ref<GameObject> pointerEnter;          // the object under the pointer that took the enter call
  Ref<GameObject> pointerPress;          // the object that took the down call (or will take the click)
  Ref<GameObject> rawPointerPress;       // what was hit when it went down, handler or not
  Ref<GameObject> pointerDrag;           // the object that takes the drag calls
  Ref<GameObject> pointerCurrentRaycast; // what is hit now (a UI element or a scene object)
  bool overUI = false;                   // pointerCurrentRaycast is a UI element

  // A handler may mark the event used; the event system does not read it, game code may.
  bool used = false;
  void Use() { used = true; }
};

}  // namespace qr
