#pragma once

#include "placement/PlaceableTool.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Transform.h"

namespace qr {
class Collider2D;
}

namespace quill {

// The stopper: a grid-based tool ideas cannot walk through. Once placed its blocking collider stands in the
// level and the ideas' obstacle probe turns them round at it; it has no behaviour of its own after that.
//
// Placement rule (IsPlaceable), where foreign means "not the stopper's own object or below it" and solid "not a
// trigger": bottomCheck must be set; the box half the size of the sprite must be clear of foreign colliders in
// PlacingCheckLayerMask; the circle at bottomCheck must find, in PlacementLayerMask, a revealed PlatformBase or a
// foreign solid collider that is no part of any platform (a hidden platform holds nothing); no foreign solid
// collider in LadderLayerMask may be under it (a stopper never stands on a ladder); and its own cell must be free
// of foreign colliders in PlacementLayerMask.
class StopperBehavior final : public PlaceableTool {
 public:
  // ---- settings ----
  qr::Ref<qr::Collider2D> blockingCollider;  // the solid collider ideas run into
  qr::Ref<qr::Collider2D> ladderCollider;    // reaches into the support below, so a ladder's top test finds it
  qr::LayerMask PlacingCheckLayerMask;
  qr::Ref<qr::Transform> bottomCheck;
  float checkRadius = 0.1f;  // world units
  qr::LayerMask PlacementLayerMask;
  qr::LayerMask LadderLayerMask;

  // ---- state ----
  qr::Ref<qr::Collider2D> collider2d;  // the collider of its own object, taken when it starts

  // ---- IPlaceable ----
  bool IsGridBased() const override { return true; }
  bool IsPlaceable() override;
  void OnPlaced() override;
  void OnRemove() override {}
  qr::Vector2 GetPlacingOffset() const override { return {0, 0}; }

  void Start() override;

 private:
  void SetColliders(bool on);
};

}  // namespace quill
