/*
 * Holds a radius and describes the collider as a circle centred on its offset.
 */
#include "runtime/physics/CircleCollider2D.h"

namespace qr {

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

ColliderGeometry CircleCollider2D::Geometry() const {
  ColliderGeometry g;
  // Zero, negative and NaN radii leave the kind None.
  if (!(radius_ > 0)) return g;
  g.kind = ColliderGeometry::Kind::Circle;
  g.center = offset();
  g.radius = radius_;
  return g;
}

}  // namespace qr
