#pragma once

#include <vector>

#include "runtime/physics/Collider2D.h"

namespace qr {

// An open line of at least two points in local space; it has no inside, so bodies touch it from either side.
// Default: a line from (-0.5, 0) to (0.5, 0).
class EdgeCollider2D final : public Collider2D {
 public:
  const std::vector<Vector2>& points() const { return points_; }
  void SetPoints(std::vector<Vector2> points);
  ColliderGeometry Geometry() const override;

 private:
  std::vector<Vector2> points_{{-0.5f, 0}, {0.5f, 0}};
};

}  // namespace qr
