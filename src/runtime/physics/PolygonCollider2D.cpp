/*
 * Keeps the outline as given and adds the offset each time geometry is built; under three points,
 * a default-constructed geometry comes back.
 */
#include "runtime/physics/PolygonCollider2D.h"

namespace qr {

void PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

ColliderGeometry PolygonCollider2D::Geometry() const {
  ColliderGeometry g;
  if (points_.size() < 3) return g;
  g.kind = ColliderGeometry::Kind::Polygon;
  for (Vector2 p : points_) g.points.push_back(p + offset());
  return g;
}

}  // namespace qr
