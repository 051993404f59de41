/*
 * Decides where a stopper may stand and keeps its colliders off until it is placed. IsPlaceable
 * can refuse at several points, and PlacingSprite is shown only after all of them have passed.
 */
#include "placement/StopperBehavior.h"

#include "elements/PlatformBase.h"
#include "runtime/Engine.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"

namespace quill {

void StopperBehavior::Start() {
  // Taken before SetColliders, which would otherwise skip this collider and leave it on.
  collider2d = GetComponent<qr::Collider2D>();
  SetColliders(false);
  StartLook();
}

void StopperBehavior::SetColliders(bool on) {
  for (qr::Collider2D* c : {collider2d.Get(), blockingCollider.Get(), ladderCollider.Get()})
    if (c) c->SetEnabled(on);
}

bool StopperBehavior::IsPlaceable() {
  qr::Transform* bottom = bottomCheck.Get();
  if (!bottom) return false;
  qr::PhysicsWorld* world = World();
  if (!world) return false;
  auto refuse = [&] {
    Show(NotPlaceableSprite);
    return false;
  };

  const qr::Vector3 at = transform()->position();
  const qr::Vector2 box = HalfSpriteSize();
  if (ForeignInBox(*world, {at.x, at.y}, box, PlacingCheckLayerMask)) return refuse();

  const qr::Vector3 foot = bottom->position();
  world->OverlapCircle({foot.x, foot.y}, checkRadius, PlacementLayerMask, hits_);
  bool supported = false;
  for (qr::Collider2D* c : hits_) {
    // A hidden platform ends in this branch without giving support, so its solid collider cannot
    // pass as plain ground below.
    if (const PlatformBase* p = FindInParents<PlatformBase>(c->gameObject())) {
      if (p->IsActivated()) supported = true;
    } else if (IsForeign(c) && !c->isTrigger()) {
      supported = true;
    }
  }

  // Comes after the support loop because it overrules it: ground and a solid ladder under the same
  // foot still mean refusal. The query also replaces the contents of hits_.
  world->OverlapCircle({foot.x, foot.y}, checkRadius, LadderLayerMask, hits_);
  for (qr::Collider2D* c : hits_)
    if (IsForeign(c) && !c->isTrigger()) supported = false;
  if (!supported) return refuse();

  // The placing offset is zero, so the clearance box is the snapped grid cell itself.
  if (ForeignInBox(*world, {at.x, at.y}, box, PlacementLayerMask)) return refuse();

  Show(PlacingSprite);
  return true;
}

void StopperBehavior::OnPlaced() {
  Show(NormalSprite);
  SetColliders(true);
}

}  // namespace quill
