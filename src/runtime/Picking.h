#pragma once

#include <vector>

#include "runtime/Math.h"

namespace qr {

class GameObject;

// Finds the scene objects under a world point, nearest to the viewer first. The physics module provides it (from
// collider shapes); the event system uses it when no UI element takes the pointer.
class IPointPicker {
 public:
  virtual ~IPointPicker() = default;
  virtual std::vector<GameObject*> PickAt(Vector2 worldPoint) = 0;
};

}  // namespace qr
