#include "runtime/physics/BoxCollider2D.h"

#include "runtime/GameObject.h"
#include "runtime/render/SpriteRenderer.h"

namespace qr {

void BoxCollider2D::SetSize(Vector2 size) {
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::SetAutoTiling(bool value) {
  autoTiling_ = value;
  if (!value || !gameObject()) return;
  if (auto* r = GetComponent<SpriteRenderer>()) FollowRenderer(*r);
}

void BoxCollider2D::FollowRenderer(const SpriteRenderer& renderer) {
  if (!autoTiling_ || renderer.drawMode() == SpriteDrawMode::Simple) return;
  Vector2 size = renderer.drawnSize();
  if (!(size.x > 0 && size.y > 0)) return;
  Vector2 pivot = renderer.sprite ? renderer.sprite->pivot : Vector2{0.5f, 0.5f};
  Vector2 offset{(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y};
  // Exact comparisons: an unchanged box is not rebuilt, which would wake what rests on it.
  if (size.x != size_.x || size.y != size_.y) SetSize(size);
  if (offset.x != this->offset().x || offset.y != this->offset().y) SetOffset(offset);
}

void BoxCollider2D::OnEnable() {
  // The renderer's fields are all set by now, whichever component the data listed first.
  if (autoTiling_)
    if (auto* r = GetComponent<SpriteRenderer>()) FollowRenderer(*r);
  Collider2D::OnEnable();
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
