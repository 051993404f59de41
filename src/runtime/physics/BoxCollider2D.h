#pragma once

#include "runtime/physics/Collider2D.h"

namespace qr {

class SpriteRenderer;

// An axis-aligned box in the object's local space (rotated and scaled with the object). Size in world units before
// scaling, default 1 x 1.
//
// With autoTiling, the box is the rectangle drawn by the SpriteRenderer on the same object while that renderer is
// Sliced or Tiled: size = the renderer's drawn size, offset = where the sprite's pivot puts that rectangle's
// centre. It follows the renderer's size, draw mode and sprite whenever they change (in data or at run time) and
// overrides the box's own size and offset meanwhile; next to a Simple renderer, or none, the box keeps its own.
class BoxCollider2D final : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);
  bool autoTiling() const { return autoTiling_; }
  void SetAutoTiling(bool value);
  ColliderGeometry Geometry() const override;

  // Called by the renderer when its drawn rectangle may have changed.
  void FollowRenderer(const SpriteRenderer& renderer);

  void OnEnable() override;

 private:
  Vector2 size_{1, 1};
  bool autoTiling_ = false;
};

}  // namespace qr
