#pragma once

#include <vector>

#include "runtime/physics/Collider2D.h"

namespace qr {

// A closed outline of at least three points in local space, in either winding. Convex outlines of up to eight points
// become one shape; larger or concave ones are split into triangles (the outline must not cross itself).
// Default: a unit square around the origin.
class PolygonCollider2D final : public Collider2D {
 public:
  const std::vector<Vector2>& points() const { return points_; }
  void SetPoints(std::vector<Vector2> points);
  ColliderGeometry Geometry() const override;

 private:
  std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace qr
