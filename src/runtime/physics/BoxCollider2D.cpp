#include "runtime/physics/BoxCollider2D.h"

namespace qr {

void BoxCollider2D::SetSize(Vector2 size) {
  size_ = size;
  ShapeChanged();
}

ColliderGeometry BoxCollider2D::Geometry() const {
  ColliderGeometry g;
  if (!(size_.x > 0 && size_.y > 0)) return g;
  g.kind = ColliderGeometry::Kind::Polygon;
  Vector2 h = size_ * 0.5f, o = offset();
  g.points = {o + Vector2{-h.x, -h.y}, o + Vector2{h.x, -h.y}, o + Vector2{h.x, h.y}, o + Vector2{-h.x, h.y}};
  return g;
}

}  // namespace qr
