#pragma once

#include "runtime/physics/Collider2D.h"

namespace qr {

// An axis-aligned box in the object's local space (rotated and scaled with the object). Size in world units before
// scaling, default 1 x 1.
class BoxCollider2D final : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);
  ColliderGeometry Geometry() const override;

 private:
  Vector2 size_{1, 1};
};

}  // namespace qr
