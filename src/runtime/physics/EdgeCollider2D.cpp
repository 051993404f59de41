/*
 * Stores a line's points and describes them as a chain shifted by the offset; fewer than two
 * points give no shape.
 */
#include "runtime/physics/EdgeCollider2D.h"

namespace qr {

void EdgeCollider2D::SetPoints(std::vector<Vector2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

ColliderGeometry EdgeCollider2D::Geometry() const {
  ColliderGeometry g;
  if (points_.size() < 2) return g;
  g.kind = ColliderGeometry::Kind::Chain;
  for (Vector2 p : points_) g.points.push_back(p + offset());
  return g;
}

}  // namespace qr
