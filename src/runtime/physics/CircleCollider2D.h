#pragma once

#include "runtime/physics/Collider2D.h"

namespace qr {

// A circle around the offset. Radius in world units before scaling (default 0.5); a non-uniform scale uses the
// larger of its x and y factors, so the circle stays a circle.
class CircleCollider2D final : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);
  ColliderGeometry Geometry() const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace qr
